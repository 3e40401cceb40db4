// One holder for one device, whatever name each program opens it by: the
// window and the companion against ht7250-sim, through its symlink and
// through the pty behind it; lock files left behind by a killed program or
// by another user; and the window's port closed on SIGTERM and SIGINT.
#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli_run.h"
#include "device_lock.h"
#include "real_window.h"

namespace {

QString nameFor(SimProcess &sim, const QString &which)
{
    return which == QLatin1String("link") ? sim.linkPath() : sim.devicePath();
}

QString otherName(SimProcess &sim, const QString &which)
{
    return nameFor(sim, which == QLatin1String("link") ? QStringLiteral("pty") : QStringLiteral("link"));
}

// `watch` in the background, once it has answered twice.
bool startWatch(QProcess &watch, const QString &port)
{
    startCli(watch, {"watch", "--port", port, "--interval", "100", "--json"},
             QProcessEnvironment::systemEnvironment());
    if (!watch.waitForStarted())
        return false;
    QDeadlineTimer deadline(10000);
    int answered = 0;
    while (answered < 2 && !deadline.hasExpired() && watch.state() == QProcess::Running)
        if (watch.waitForReadyRead(200))
            while (watch.canReadLine())
                answered += watch.readLine().contains("temperature");
    return answered >= 2;
}

// Answered lines `watch` printed until it ended on SIGINT, and none lost.
void watchKeptAnswering(QProcess &watch)
{
    QTest::qWait(300); // a few more reads after the other program's try
    ::kill(pid_t(watch.processId()), SIGINT);
    const CliRun r = finishCli(watch, 10000);
    QVERIFY2(r.code == 0, r.said());
    const QStringList lines = outLines(r);
    QVERIFY2(!lines.isEmpty(), r.said());
    for (const QString &l : lines)
        QVERIFY2(l.contains(QLatin1String("\"temperature\":25.34")), r.said());
}

// A lock file in Qt's form ("pid\napp\nhost\n"), owned by another user.
bool plantLockFile(const QString &path, qint64 pid, const char *program, uid_t owner)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(QByteArray::number(pid) + '\n' + program + '\n' + QSysInfo::machineHostName().toUtf8() + '\n');
    f.close();
    return ::chown(QFile::encodeName(path).constData(), owner, owner) == 0;
}

qint64 pidOfEndedProcess()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

constexpr uid_t Nobody = 65534;
constexpr uid_t SomeoneElse = 65533;

} // namespace

class TestDeviceLock : public QObject
{
    Q_OBJECT
private slots:
    // The window holds the device: the companion is told who holds it and
    // sends nothing, and the window keeps its port and its readings.
    void windowHolds_data()
    {
        QTest::addColumn<QString>("windowBy");
        QTest::newRow("window by the link, companion by the pty") << "link";
        QTest::newRow("window by the pty, companion by the link") << "pty";
    }
    void windowHolds()
    {
        QFETCH(QString, windowBy);
        SimProcess sim;
        QVERIFY2(sim.start({"--log"}), qPrintable(sim.errorString()));
        RealWindow rw(nameFor(sim, windowBy));
        QVERIFY(rw.comm->portOpen());
        const CliRun r = runCli({"read", "--port", otherName(sim, windowBy)});
        QVERIFY2(r.code == 3, r.said());
        QVERIFY2(r.err.contains(QStringLiteral("port busy, held by")), r.said());
        QVERIFY2(r.err.contains(QStringLiteral("pid %1").arg(QCoreApplication::applicationPid())), r.said());
        QVERIFY(!sim.standardError().contains(QLatin1String("rx ")));

        QVERIFY(rw.comm->portOpen());
        rw.click(rw.ui().comDoOnce);
        QTRY_COMPARE(rw.ui().txtValue[0]->text(), QStringLiteral("25.34"));
        QCOMPARE(rw.w->lamp(), frmMain::Lamp::Green);
        QVERIFY(rw.boxes.shown.isEmpty());
    }

    // The companion holds the device: the window's open is refused with its
    // message, the cause names the companion, and the companion reads on.
    void companionHolds_data()
    {
        QTest::addColumn<QString>("companionBy");
        QTest::newRow("companion by the link, window by the pty") << "link";
        QTest::newRow("companion by the pty, window by the link") << "pty";
    }
    void companionHolds()
    {
        QFETCH(QString, companionBy);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QProcess watch;
        QVERIFY(startWatch(watch, nameFor(sim, companionBy)));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^COM1 .*: port busy, held by ")));
        RealWindow rw(otherName(sim, companionBy)); // start-up's open passes over the failure
        QVERIFY(!rw.comm->portOpen());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^COM1 .*: port busy, held by ")));
        rw.click(rw.ui().cmdCom);
        QCOMPARE(rw.boxes.texts(), QStringList{QStringLiteral("串口已打开或被占用！")});
        QCOMPARE(rw.w->lamp(), frmMain::Lamp::Red);
        const OpenFailure &why = rw.comm->openFailure();
        QCOMPARE(why.cause, OpenFailure::Cause::Busy);
        QCOMPARE(why.holder.pid, watch.processId());
        QCOMPARE(why.holder.program, QStringLiteral("ht7250"));
        QVERIFY2(!why.holder.user.isEmpty(), qPrintable(why.text));

        watchKeptAnswering(watch);
        rw.click(rw.ui().cmdCom); // free again
        QVERIFY(rw.comm->portOpen());
        QCOMPARE(rw.boxes.shown.size(), 1);
    }

    // Two companions, each by its own name.
    void twoCompanions_data()
    {
        QTest::addColumn<QString>("firstBy");
        QTest::newRow("first by the link, second by the pty") << "link";
        QTest::newRow("first by the pty, second by the link") << "pty";
    }
    void twoCompanions()
    {
        QFETCH(QString, firstBy);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QProcess watch;
        QVERIFY(startWatch(watch, nameFor(sim, firstBy)));
        const CliRun r = runCli({"set", "--port", otherName(sim, firstBy), "baud", "4800"});
        QVERIFY2(r.code == 3, r.said());
        QVERIFY2(r.err.contains(QStringLiteral("held by ht7250 (pid %1").arg(watch.processId())), r.said());
        watchKeptAnswering(watch);
    }

    // A lock file whose holder is gone does not keep the port: the killed
    // program's own, or another user's, which this user may not remove.
    // One whose holder still runs does, and names it.
    void lockFileLeftBehind_data()
    {
        QTest::addColumn<QString>("left");
        QTest::newRow("by a killed companion") << "killed";
        QTest::newRow("by another user, gone") << "other user, gone";
        QTest::newRow("by another user, still running") << "other user, running";
    }
    void lockFileLeftBehind()
    {
        QFETCH(QString, left);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        if (left == QLatin1String("killed")) {
            QProcess watch;
            QVERIFY(startWatch(watch, sim.linkPath()));
            ::kill(pid_t(watch.processId()), SIGKILL);
            QVERIFY(watch.waitForFinished());
            const auto named = nameLockOf(sim.linkPath());
            QVERIFY2(named && named->holderGone, "the lock file stays after SIGKILL");
            RealWindow rw(sim.linkPath());
            QVERIFY2(rw.comm->portOpen(), qPrintable(rw.comm->lastOpenFailure()));
            rw.click(rw.ui().comDoOnce);
            QTRY_COMPARE(rw.ui().txtValue[0]->text(), QStringLiteral("25.34"));
            QCOMPARE(nameLockOf(sim.linkPath())->holder.pid, QCoreApplication::applicationPid());
            return;
        }
        // Two users other than this one: the owner of the file, and the
        // companion's; root plays them.
        if (::geteuid() != 0)
            QSKIP("playing two other users takes root");
        const QString device = sim.devicePath();
        QVERIFY(::chmod(QFile::encodeName(device).constData(), 0666) == 0);
        const QString path = QStringLiteral("/var/lock/LCK..") + device.mid(5).replace(QLatin1Char('/'), QLatin1Char('_'));
        QProcess sleeper;
        const bool running = left.endsWith(QLatin1String("running"));
        if (running) {
            sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
            QVERIFY(sleeper.waitForStarted());
        }
        const qint64 pid = running ? sleeper.processId() : pidOfEndedProcess();
        QVERIFY(plantLockFile(path, pid, "ht7250-tool", Nobody));
        QProcess companion;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), QDir::tempPath());
        companion.setProcessEnvironment(env);
        companion.start(QStringLiteral("setpriv"),
                        {QStringLiteral("--reuid=%1").arg(SomeoneElse), QStringLiteral("--regid=%1").arg(SomeoneElse),
                         QStringLiteral("--clear-groups"), QStringLiteral(HT_CLI), QStringLiteral("read"),
                         QStringLiteral("--port"), device});
        const CliRun r = finishCli(companion, 30000);
        QFile::remove(path);
        if (running) {
            sleeper.kill();
            sleeper.waitForFinished();
            QVERIFY2(r.code == 3, r.said());
            QVERIFY2(r.err.contains(QStringLiteral("held by sleep (pid %1, user root) through its lock file %2").arg(pid).arg(path)),
                     r.said());
        } else {
            QVERIFY2(r.code == 0, r.said());
            QVERIFY2(r.out.contains(QStringLiteral("25.34")), r.said());
        }
    }

    // Ended by a signal as by its close button, the window leaves neither
    // its lock file nor its lock behind.
    void stopSignalClosesPort_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void stopSignalClosesPort()
    {
        QFETCH(int, signal);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HT7250_COM1"), sim.linkPath());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(HT_TOOL), {});
        QVERIFY(tool.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(nameLockOf(sim.linkPath()) && nameLockOf(sim.linkPath())->holder.pid == tool.processId(),
                                 10000);
        QVERIFY(runCli({"read", "--port", sim.devicePath()}).code == 3);
        ::kill(pid_t(tool.processId()), signal);
        QVERIFY(tool.waitForFinished(10000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
        QVERIFY2(!nameLockOf(sim.linkPath()), "the lock file went with the port");
        const CliRun r = runCli({"read", "--port", sim.devicePath()});
        QVERIFY2(r.code == 0, r.said());
    }
};

QTEST_MAIN(TestDeviceLock)
#include "tst_device_lock.moc"
