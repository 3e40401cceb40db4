#include "interrupt.h"

#include <type_traits>

#ifdef _WIN32
#include <QWinEventNotifier>
#include <windows.h>
#else
#include <QSocketNotifier>
#include <csignal>
#endif

namespace cli {

namespace {
#ifdef _WIN32
BOOL WINAPI onConsoleEvent(DWORD)
{
    // On a thread of its own, which Qt does not know: the event alone.
    Interrupt::instance().stop().raise();
    return TRUE;
}
#else
void onSignal(int) { Interrupt::instance().stop().raise(); }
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
    // The stop stays signalled once raised: the notifier tells once.
#ifdef _WIN32
    auto *notifier = new QWinEventNotifier(stop_.event(), this);
#else
    auto *notifier = new QSocketNotifier(stop_.fd(), QSocketNotifier::Read, this);
#endif
    connect(notifier, &std::remove_pointer_t<decltype(notifier)>::activated, this, [this, notifier] {
        notifier->setEnabled(false);
        emit raised();
    });
#ifdef _WIN32
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    // A write to a slow stdout under way goes on after the signal.
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM})
        ::sigaction(sig, &sa, nullptr);
#endif
}

} // namespace cli
