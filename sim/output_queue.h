#pragma once
#include "framing.h"

#include <chrono>
#include <deque>
#include <optional>

namespace sim {

// What is to be written to the pty, in order. Each chunk waits its gap after
// the one before it has gone out whole, so noise never lands inside a reply
// and the gaps of a split reply stay real behind a slow reader. A paced
// chunk goes out a byte at a time, each once a further `pace` has passed
// after the gap, as a line delivers it, and never faster.
class OutputQueue
{
public:
    using Clock = std::chrono::steady_clock;

    void push(Bytes bytes, Clock::duration gap, Clock::time_point now, Clock::duration pace = {});
    // Writes what is due to a non-blocking fd; false on a write error.
    bool flush(int fd, Clock::time_point now);
    void clear();

    bool empty() const { return chunks_.empty(); }
    // When the next byte may go, if there is one.
    std::optional<Clock::time_point> due() const;

private:
    struct Chunk
    {
        Bytes bytes;
        Clock::duration gap;
        Clock::duration pace;
    };
    std::deque<Chunk> chunks_;
    std::size_t written_ = 0;       // of the first chunk
    Clock::time_point headSince_;   // when the first chunk became first
    Clock::duration late_{};        // how far a paced first chunk has slipped
};

} // namespace sim
