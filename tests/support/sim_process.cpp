#include "sim_process.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTest>

#include <signal.h>

SimProcess::SimProcess()
{
    linkPath_ = dir_.filePath(QStringLiteral("com1"));
}

SimProcess::~SimProcess()
{
    if (process_.state() != QProcess::NotRunning && !stop())
        QTest::qFail(qPrintable("ht7250-sim did not stop cleanly: " + error_), __FILE__, __LINE__);
}

QString SimProcess::program()
{
    return qEnvironmentVariable("HT7250_SIM");
}

bool SimProcess::start(const QStringList &extraArgs, int timeoutMs)
{
    if (program().isEmpty()) {
        error_ = QStringLiteral("HT7250_SIM is not set");
        return false;
    }
    if (!dir_.isValid()) {
        error_ = dir_.errorString();
        return false;
    }
    process_.start(program(), QStringList{QStringLiteral("--link"), linkPath_} + extraArgs);
    if (!process_.waitForStarted(timeoutMs)) {
        error_ = process_.errorString();
        return false;
    }
    if (waitForLine(QStringLiteral("ready"), timeoutMs).isEmpty()) {
        error_ = QStringLiteral("no ready line; stderr: ") + standardError();
        return false;
    }
    return true;
}

QString SimProcess::waitForLine(const QString &prefix, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        while (process_.canReadLine()) {
            const QString line = QString::fromLocal8Bit(process_.readLine()).trimmed();
            if (!line.startsWith(prefix))
                continue;
            // "ready LINK -> DEVICE"
            if (line.startsWith(QLatin1String("ready ")))
                devicePath_ = line.section(QLatin1String(" -> "), 1);
            return line;
        }
        if (process_.state() != QProcess::Running || deadline.hasExpired()
            || !process_.waitForReadyRead(int(deadline.remainingTime()))) {
            if (!process_.canReadLine())
                return {};
        }
    }
}

bool SimProcess::stop(int signal)
{
    if (process_.state() == QProcess::NotRunning) {
        error_ = QStringLiteral("not running");
        return false;
    }
    ::kill(pid_t(process_.processId()), signal);
    if (!process_.waitForFinished(10000)) {
        error_ = QStringLiteral("no exit within 10 s after the signal");
        process_.kill();
        process_.waitForFinished();
        return false;
    }
    if (process_.exitStatus() != QProcess::NormalExit || process_.exitCode() != 0) {
        error_ = QStringLiteral("exit code %1; stderr: %2").arg(process_.exitCode()).arg(standardError());
        return false;
    }
    // exists() follows the link, so ask about the link itself.
    if (QFileInfo(linkPath_).isSymLink()) {
        error_ = linkPath_ + QStringLiteral(" left behind");
        return false;
    }
    return true;
}

QString SimProcess::standardError()
{
    stderr_ += process_.readAllStandardError();
    return QString::fromLocal8Bit(stderr_);
}
