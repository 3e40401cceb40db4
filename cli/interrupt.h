#pragma once
#include <QObject>
#include <atomic>
#ifdef _WIN32
#include <QEventLoop>
#endif

namespace cli {

// Ctrl-C and SIGTERM (on Windows Ctrl-C, Ctrl-Break and closing the
// console) as an event on the main thread, so a run ends cleanly: the last
// row written, the summary printed. Until install() they end the process.
class Interrupt : public QObject
{
    Q_OBJECT
public:
    static Interrupt &instance();
    void install();
    // From any thread: the pollers of publish look at it.
    bool requested() const { return requested_; }

signals:
    void raised();

private:
    Interrupt() = default;
    void raise();

    std::atomic<bool> requested_{false};
    bool installed_ = false;
};

// A wait in the event loop until end(), which an event handler calls; an
// end() before run() makes run() return at once. Elsewhere than on Windows
// it is the loop's turns alone: a QEventLoop's quit() wakes the dispatcher
// through a write, a read and one more turn, twice a read. Windows' takes
// every message waiting before it looks at a loop's end, so there it is a
// QEventLoop.
class LoopWait
{
public:
    void run();
    void end();
    // end() from an event another thread posted (its signal, queued): the
    // dispatcher, which delivers such events before it sleeps, would
    // otherwise sleep on until its next event.
    void endFromElsewhere();

private:
    bool ended_ = false;
#ifdef _WIN32
    QEventLoop loop_;
#endif
};

// Waits for the time, or until Ctrl-C or SIGTERM.
void pauseUnlessInterrupted(int ms);

} // namespace cli
