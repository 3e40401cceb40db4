#pragma once
#include "framing.h"

#include <chrono>
#include <deque>
#include <optional>

namespace sim {

// What is to be written to the pty, in order. Each chunk waits its gap after
// the one before it has gone out whole, so noise never lands inside a reply
// and the gaps of a split reply stay real behind a slow reader.
class OutputQueue
{
public:
    using Clock = std::chrono::steady_clock;

    void push(Bytes bytes, std::chrono::milliseconds gap, Clock::time_point now);
    // Writes what is due to a non-blocking fd; false on a write error.
    bool flush(int fd, Clock::time_point now);
    void clear();

    bool empty() const { return chunks_.empty(); }
    // When the first chunk may go, if there is one.
    std::optional<Clock::time_point> due() const;

private:
    struct Chunk
    {
        Bytes bytes;
        std::chrono::milliseconds gap;
    };
    std::deque<Chunk> chunks_;
    std::size_t written_ = 0;       // of the first chunk
    Clock::time_point headSince_;   // when the first chunk became first
};

} // namespace sim
