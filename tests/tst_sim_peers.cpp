// Independent Modbus masters against ht7250-sim: libmodbus (through mbpoll)
// and pymodbus, so the simulator is checked against more than our own code.
#include "sim_process.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include "needs.h"

namespace {

struct Run
{
    int exitCode = -1;
    QString out, err;
};

Run run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        r.err = "timed out";
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// One-shot RTU master, 8N1, with 0-based register numbers.
QStringList mbpollArgs(const QString &device, int baud, int address, int start)
{
    return {"-m", "rtu", "-b", QString::number(baud), "-d", "8", "-s", "1", "-P", "none", "-a",
            QString::number(address), "-t", "4", "-0", "-r", QString::number(start), "-1", "-o",
            "1", device};
}

QStringList mbpollRead(const QString &device, int baud, int address, int start, int count)
{
    return mbpollArgs(device, baud, address, start) << "-c" << QString::number(count);
}

QStringList mbpollWrite(const QString &device, int baud, int address, int reg, int value)
{
    return mbpollArgs(device, baud, address, reg) << QString::number(value);
}

// mbpoll prints each register as "[n]: \tvalue" and negative ones as "65436 (-100)".
QStringList mbpollValues(const QString &out)
{
    QStringList values;
    for (const QString &l : out.split('\n')) {
        const QString line = l.trimmed();
        if (line.startsWith('['))
            values << line.section(':', 1).trimmed();
    }
    return values;
}

} // namespace

class TstSimPeers : public QObject
{
    Q_OBJECT

private slots:
    void mbpollReadsAndWrites();
    void pymodbusReadsAndWrites();
};

void TstSimPeers::mbpollReadsAndWrites()
{
    const QString mbpoll = QStandardPaths::findExecutable("mbpoll");
    if (mbpoll.isEmpty())
        HT_MISSING("mbpoll is not installed (Debian package mbpoll)");

    SimProcess sim;
    QVERIFY2(sim.start({"--address", "7", "--temp", "-1.50", "--hum-offset", "0.50"}),
             qPrintable(sim.errorString()));
    const QString dev = sim.linkPath();

    Run r = run(mbpoll, mbpollRead(dev, 9600, 7, 0, 8));
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    // Humidity 55.30 read with its offset of 0.50.
    QCOMPARE(mbpollValues(r.out),
             QStringList({"65386 (-150)", "5580", "0", "50", "9600", "1", "4095", "750"}));

    // 0x0A00 = 2560 (temperature offset), 0x0A04 = 2564 (baud rate); from
    // the baud rate write on, the sensor hears 4800 only.
    r = run(mbpoll, mbpollWrite(dev, 9600, 7, 2560, 65336));
    QVERIFY2(r.exitCode == 0 && r.out.contains("Written 1 references"), qPrintable(r.out + r.err));
    r = run(mbpoll, mbpollWrite(dev, 9600, 7, 2564, 4800));
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    r = run(mbpoll, mbpollRead(dev, 9600, 7, 2, 3));
    QVERIFY(r.exitCode != 0);
    QVERIFY(mbpollValues(r.out).isEmpty());
    r = run(mbpoll, mbpollRead(dev, 4800, 7, 0, 5));
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QCOMPARE(mbpollValues(r.out), QStringList({"65186 (-350)", "5580", "65336 (-200)", "50", "4800"}));

    // libmodbus decodes our exception replies as standard ones.
    r = run(mbpoll, mbpollWrite(dev, 4800, 7, 2564, 9601));
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("Illegal data value"), qPrintable(r.err));
    r = run(mbpoll, mbpollRead(dev, 4800, 7, 6, 3));
    QVERIFY2(r.err.contains("Illegal data address"), qPrintable(r.err));

    // The address change, then mbpoll finds the sensor at its new address only.
    r = run(mbpoll, mbpollWrite(dev, 4800, 7, 0x0B00, 9));
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    r = run(mbpoll, mbpollRead(dev, 4800, 9, 4, 1));
    QCOMPARE(mbpollValues(r.out), QStringList({"4800"}));
    r = run(mbpoll, mbpollRead(dev, 4800, 7, 4, 1));
    QVERIFY(r.exitCode != 0);
    QVERIFY(mbpollValues(r.out).isEmpty());
}

void TstSimPeers::pymodbusReadsAndWrites()
{
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo(python).isExecutable()
        || run(python, {"-c", "import pymodbus.client, serial_asyncio"}).exitCode != 0)
        HT_MISSING("pymodbus with its serial transport is not installed "
                   "(Debian packages python3-pymodbus, python3-serial-asyncio)");

    SimProcess sim;
    QVERIFY2(sim.start({"--humidity", "61.25", "--baud", "2400"}), qPrintable(sim.errorString()));

    const Run r = run(python, {HT_PYMODBUS_MASTER, sim.linkPath(), "1", "rate:2400",
                               "read:0:5", "write:2560:65436", "write:2562:1000",
                               "write:2564:19200", "rate:19200", "read:2:3", "write:2562:1001",
                               "read:7:2", "read:0:8"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QCOMPARE(r.out.trimmed().split('\n'),
             QStringList({"rate 2400",
                          "read 2534 6125 0 0 2400",
                          "write 2560 65436",
                          "write 2562 1000",
                          "write 2564 19200",
                          "rate 19200",
                          "read 65436 1000 19200",
                          "exception 3",
                          "exception 2",
                          "read 2434 7125 65436 1000 19200 1 4095 750"}));
}

QTEST_GUILESS_MAIN(TstSimPeers)
#include "tst_sim_peers.moc"
