#pragma once
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

// tests/peers/pymodbus_slave.py (HT_PYMODBUS_SLAVE) on a link of its own;
// stopped by its pid.
class PymodbusSlave
{
public:
    static QString python() { return QStringLiteral("/usr/bin/python3"); }

    // What the machine lacks for it, or nothing.
    static QString missing()
    {
        QProcess p;
        p.start(python(), {"-c", "import pymodbus.server, serial_asyncio"});
        if (!QFileInfo(python()).isExecutable() || !p.waitForFinished(20000) || p.exitCode() != 0)
            return QStringLiteral("pymodbus with its serial transport is not installed "
                                  "(Debian packages python3-pymodbus, python3-serial-asyncio)");
        if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
            return QStringLiteral("socat is not installed (Debian package socat)");
        return {};
    }

    ~PymodbusSlave()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process_.processId()), SIGTERM);
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished();
        }
        if (process_.exitCode() != 0 || QFileInfo(link()).isSymLink())
            QTest::qFail("the pymodbus slave did not stop cleanly", __FILE__, __LINE__);
    }
    // sensor: it answers 250 too, and takes the sensor's writes (see the script).
    bool start(int address, const QList<int> &registers, bool sensor = false)
    {
        QStringList args{HT_PYMODBUS_SLAVE};
        if (sensor)
            args << QStringLiteral("--sensor");
        args << link() << QString::number(address);
        for (int r : registers)
            args << QString::number(r);
        process_.start(python(), args);
        while (process_.waitForReadyRead(10000)) {
            while (process_.canReadLine()) {
                if (process_.readLine().startsWith("ready"))
                    return true;
            }
        }
        return false;
    }
    QString link() const { return dir_.filePath(QStringLiteral("com1")); }
    QString errors() { return QString::fromLocal8Bit(process_.readAllStandardError()); }

private:
    QTemporaryDir dir_;
    QProcess process_;
};
