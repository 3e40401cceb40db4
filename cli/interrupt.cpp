#include "interrupt.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#ifdef _WIN32
#include <windows.h>
#else
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace cli {

namespace {
#ifdef _WIN32
BOOL WINAPI onConsoleEvent(DWORD)
{
    // This runs on a thread of its own: hand the event to the main one.
    QMetaObject::invokeMethod(&Interrupt::instance(), "raised", Qt::QueuedConnection);
    return TRUE;
}
#else
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 0;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}
#endif
} // namespace

Interrupt &Interrupt::instance()
{
    static Interrupt interrupt;
    return interrupt;
}

void Interrupt::install()
{
    if (installed_)
        return;
    installed_ = true;
    // The flag is set first, so whoever the signal wakes sees it.
    connect(this, &Interrupt::raised, this, [this] { requested_ = true; }, Qt::DirectConnection);
#ifdef _WIN32
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
    if (::pipe(signalPipe) != 0)
        return;
    for (int fd : signalPipe)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &c, 1);
        raise();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    // A write to a slow stdout under way goes on after the signal.
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM})
        ::sigaction(sig, &sa, nullptr);
#endif
}

void Interrupt::raise() { emit raised(); }

void LoopWait::run()
{
#ifdef _WIN32
    if (!ended_)
        loop_.exec();
#else
    while (!ended_)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::EventLoopExec);
#endif
    ended_ = false;
}

void LoopWait::end()
{
    ended_ = true;
#ifdef _WIN32
    loop_.quit();
#endif
}

void LoopWait::endFromElsewhere()
{
    end();
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->interrupt();
}

void pauseUnlessInterrupted(int ms)
{
    if (ms <= 0 || Interrupt::instance().requested())
        return;
    // One timer for the run: a single-shot timer made for each pause, and
    // its connections, cost more than the read before it.
    static QPointer<QTimer> timer;
    static LoopWait *pause = nullptr;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setTimerType(Qt::PreciseTimer);
        timer->setSingleShot(true);
        const auto end = [] {
            if (pause)
                pause->end();
        };
        QObject::connect(timer, &QTimer::timeout, end);
        QObject::connect(&Interrupt::instance(), &Interrupt::raised, timer, end);
    }
    LoopWait wait;
    pause = &wait;
    timer->start(ms);
    wait.run();
    timer->stop();
    pause = nullptr;
}

} // namespace cli
