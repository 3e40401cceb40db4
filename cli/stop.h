#pragma once
#include <atomic>

namespace cli {

// What ends a wait on the line, or a pause, before its time: Ctrl-C or
// SIGTERM for a run, a poller told to stop. Once raised it stays raised,
// so every wait after it ends at once too.
class Stop
{
public:
    Stop();
    ~Stop();
    Stop(const Stop &) = delete;
    Stop &operator=(const Stop &) = delete;

    // From any thread; on POSIX also from a signal handler.
    void raise();
    bool raised() const { return raised_.load(std::memory_order_acquire); }
    // Waits for the time or until raised; false once raised.
    bool pause(int ms) const;

    // What a wait on the line waits on besides the line: readable, or
    // signalled, once raised.
#ifdef _WIN32
    void *event() const { return event_; }
#else
    int fd() const { return pipe_[0]; }
#endif

private:
    std::atomic<bool> raised_{false};
#ifdef _WIN32
    void *event_ = nullptr;
#else
    int pipe_[2] = {-1, -1};
#endif
};

} // namespace cli
