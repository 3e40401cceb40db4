#include "output_queue.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace sim {

void OutputQueue::push(Bytes bytes, Clock::duration gap, Clock::time_point now, Clock::duration pace)
{
    if (chunks_.empty())
        headSince_ = now;
    chunks_.push_back({std::move(bytes), gap, pace});
}

std::optional<OutputQueue::Clock::time_point> OutputQueue::due() const
{
    if (chunks_.empty())
        return std::nullopt;
    const Chunk &head = chunks_.front();
    // A paced byte has come once its last bit is on the line.
    if (head.pace > Clock::duration::zero())
        return headSince_ + head.gap + head.pace * std::ptrdiff_t(written_ + 1) + late_;
    // A chunk started already has waited its gap.
    if (written_ > 0)
        return headSince_;
    return headSince_ + head.gap;
}

bool OutputQueue::flush(int fd, Clock::time_point now)
{
    while (!chunks_.empty() && *due() <= now) {
        const Chunk &head = chunks_.front();
        const Clock::time_point due = *this->due();
        // A paced chunk a byte at a time. Woken late by more than half a
        // character, the bytes after it keep their spacing from this one,
        // as a line would: a busy machine must not make the line faster.
        const std::size_t n = head.pace > Clock::duration::zero() ? 1 : head.bytes.size() - written_;
        const ssize_t wrote = ::write(fd, head.bytes.data() + written_, n);
        if (wrote < 0)
            return errno == EAGAIN || errno == EINTR;
        if (head.pace > Clock::duration::zero() && now - due > head.pace / 2)
            late_ += now - due;
        written_ += static_cast<std::size_t>(wrote);
        if (written_ < head.bytes.size()) {
            if (head.pace == Clock::duration::zero())
                return true;
            continue;
        }
        chunks_.pop_front();
        written_ = 0;
        late_ = {};
        headSince_ = now;
    }
    return true;
}

void OutputQueue::clear()
{
    chunks_.clear();
    written_ = 0;
    late_ = {};
}

} // namespace sim
