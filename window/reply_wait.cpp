#include "reply_wait.h"

#include <utility>

void ReplyWait::arm(int threshold)
{
    gathered_.clear();
    armed_ = threshold;
}

ReplyWait::Taken ReplyWait::take(const QByteArray &input, bool awaiting)
{
    // An earlier event armed the receive side for the rest of these.
    const bool rearmed = gathering();
    Taken t{std::exchange(gathered_, {}) + input, {}, true, {}};
    const auto *b = reinterpret_cast<const std::uint8_t *>(t.bytes.constData());
    const std::size_t n = std::size_t(t.bytes.size());
    if (awaiting) {
        t.replyAt = modbus::findAwaitedReply(awaited_, b, n);
        // A reply's bytes come close together: the event at six of seven or
        // eight, or a stale frame in front, leaves the rest on its way.
        if (!t.replyAt) {
            if (const auto missing = modbus::awaitedMissing(awaited_, b, n)) {
                gathered_ = t.bytes.right(int(awaited_.length() - *missing));
                t.emptyBuffer = false;
                t.threshold = int(*missing);
                return t;
            }
        }
    }
    // Later bytes raise their event at the threshold the request armed.
    if (rearmed)
        t.threshold = armed_;
    return t;
}
