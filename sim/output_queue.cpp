#include "output_queue.h"

#include <cerrno>
#include <unistd.h>

namespace sim {

void OutputQueue::push(Bytes bytes, std::chrono::milliseconds gap, Clock::time_point now)
{
    if (chunks_.empty())
        headSince_ = now;
    chunks_.push_back({std::move(bytes), gap});
}

std::optional<OutputQueue::Clock::time_point> OutputQueue::due() const
{
    if (chunks_.empty())
        return std::nullopt;
    // A chunk started already has waited its gap.
    if (written_ > 0)
        return headSince_;
    return headSince_ + chunks_.front().gap;
}

bool OutputQueue::flush(int fd, Clock::time_point now)
{
    while (!chunks_.empty() && *due() <= now) {
        const Bytes &head = chunks_.front().bytes;
        const ssize_t n = ::write(fd, head.data() + written_, head.size() - written_);
        if (n < 0)
            return errno == EAGAIN || errno == EINTR;
        written_ += static_cast<std::size_t>(n);
        if (written_ < head.size())
            return true;
        chunks_.pop_front();
        written_ = 0;
        headSince_ = now;
    }
    return true;
}

void OutputQueue::clear()
{
    chunks_.clear();
    written_ = 0;
}

} // namespace sim
