#include "stop_signals.h"

#ifdef _WIN32
void quitOnStopSignals() {}
#else
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int wakePipe[2] = {-1, -1};

void onSignal(int)
{
    // Only the write is safe here; the event loop does the rest.
    const char c = 0;
    [[maybe_unused]] const ssize_t n = ::write(wakePipe[1], &c, 1);
}

} // namespace

void quitOnStopSignals()
{
    if (wakePipe[0] >= 0 || ::pipe(wakePipe) != 0)
        return;
    for (int fd : wakePipe)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(wakePipe[1], F_SETFL, O_NONBLOCK);
    auto *notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(wakePipe[0], &c, 1);
        // exit(), not quit(): a message box's own loop ends as well.
        QCoreApplication::exit(0);
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sa.sa_flags = SA_RESTART; // a signal costs no system call its result
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM})
        ::sigaction(sig, &sa, nullptr);
}
#endif
