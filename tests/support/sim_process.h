#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>

// One ht7250-sim (the program named by HT7250_SIM) on a symlink of its own
// in a fresh temporary directory. Waits for its ready line instead of
// sleeping, and stops it by its own pid: on destruction too, where it also
// fails the running test if the symlink outlives the simulator.
class SimProcess
{
public:
    SimProcess();
    ~SimProcess();
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    // Starts the simulator with --link and the extra arguments; true once it
    // has printed its ready line. errorString() says why not.
    bool start(const QStringList &extraArgs = {}, int timeoutMs = 10000);

    // The symlink the simulator serves on, and the pty it points to.
    QString linkPath() const { return linkPath_; }
    QString devicePath() const { return devicePath_; }
    QString errorString() const { return error_; }
    qint64 pid() const { return process_.processId(); }

    // The next line on its stdout that starts with prefix ("ready", "gone"),
    // or an empty string after timeoutMs. A new ready line updates devicePath().
    QString waitForLine(const QString &prefix, int timeoutMs = 10000);

    // Sends the signal and waits for the exit; true when the simulator exited
    // with code 0 and its symlink is gone.
    bool stop(int signal = SIGTERM);

    // What it wrote to stderr so far (its --log lines).
    QString standardError();

    static QString program();

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString linkPath_;
    QString devicePath_;
    QString error_;
    QByteArray stderr_;
};
