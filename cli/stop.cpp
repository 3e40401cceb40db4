/*
 * Ends a wait early through two things raised together: an atomic flag, set first, and a kernel
 * object that a waiting thread sleeps on, a manual-reset event on Windows and a pipe elsewhere. A
 * pause tests the flag, sleeps on the object with a timeout and tests the flag again, so its
 * result comes from the flag and not from why the sleep ended.
 */
#include "stop.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

namespace cli {

#ifdef _WIN32

Stop::Stop() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

Stop::~Stop() { CloseHandle(event_); }

void Stop::raise()
{
    raised_.store(true, std::memory_order_release);
    SetEvent(event_);
}

bool Stop::pause(int ms) const
{
    if (raised())
        return false;
    if (ms > 0)
        WaitForSingleObject(event_, DWORD(ms));
    return !raised();
}

#else

Stop::Stop()
{
    // Written once and never read: it stays readable for every wait after.
    if (::pipe2(pipe_, O_CLOEXEC) == 0)
        ::fcntl(pipe_[1], F_SETFL, O_NONBLOCK);
}

Stop::~Stop()
{
    for (int fd : pipe_)
        if (fd >= 0)
            ::close(fd);
}

void Stop::raise()
{
    // Only the first raise gets past the exchange, so repeated signals leave a single byte in the
    // pipe.
    if (raised_.exchange(true, std::memory_order_acq_rel))
        return;
    const char c = 0;
    [[maybe_unused]] const ssize_t n = ::write(pipe_[1], &c, 1);
}

bool Stop::pause(int ms) const
{
    if (raised())
        return false;
    // A signal that is no stop (SIGWINCH, ...) does not cut the pause short.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    pollfd p{pipe_[0], POLLIN, 0};
    for (long left = ms; left > 0 && !raised();) {
        if (::poll(&p, 1, int(left)) >= 0 || errno != EINTR)
            break;
        // Rounded up: with 0.4 ms left it polls 1 ms more rather than ending early.
        left = long(std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    }
    return !raised();
}

#endif

} // namespace cli
