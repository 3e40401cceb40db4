#pragma once
#include <QObject>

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
    bool requested() const { return requested_; }

signals:
    void raised();

private:
    Interrupt() = default;
    void raise();

    bool requested_ = false;
    bool installed_ = false;
};

// Waits for the time, or until Ctrl-C or SIGTERM.
void pauseUnlessInterrupted(int ms);

} // namespace cli
