#pragma once
#include <QObject>

#include "stop.h"

namespace cli {

// Ctrl-C and SIGTERM (on Windows Ctrl-C, Ctrl-Break and closing the
// console) as the run's stop, which ends every wait on the line and every
// pause at once, so a run ends cleanly: the last row written, the summary
// printed. An event loop learns of it by raised(). Until install() they
// end the process.
class Interrupt : public QObject
{
    Q_OBJECT
public:
    static Interrupt &instance();
    void install();
    bool requested() const { return stop_.raised(); }
    Stop &stop() { return stop_; }

signals:
    void raised();

private:
    Interrupt() = default;

    Stop stop_;
    bool installed_ = false;
};

// Waits for the time, or until Ctrl-C or SIGTERM.
inline void pauseUnlessInterrupted(int ms) { Interrupt::instance().stop().pause(ms); }

} // namespace cli
