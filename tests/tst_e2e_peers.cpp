// The tool against Modbus programs that are not ours: a pymodbus slave in
// place of the sensor, and mbpoll (libmodbus) sharing the simulator with it.
#include "real_window.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <signal.h>
#include "needs.h"
#include "pymodbus_slave.h"

namespace {

struct Run {
    int exitCode = -1;
    QString out;
};

Run run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        r.out = QStringLiteral("timed out");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAll());
    return r;
}

// One request to the simulator, 8N1, with 0-based register numbers.
QStringList mbpollArgs(const QString &device, int address, int reg, int baud = 9600)
{
    return {"-m", "rtu", "-b", QString::number(baud), "-d", "8", "-s", "1", "-P", "none", "-a",
            QString::number(address), "-t", "4", "-0", "-r", QString::number(reg), "-1", "-o",
            "1", device};
}

} // namespace

class TestE2ePeers : public QObject
{
    Q_OBJECT
private slots:
    void pymodbusSlaveAnswersARead_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QStringList>("fields");

        // Holding registers 0 to 4: -5.36 ℃, 327.68 %Rh, -1.00, 0xFFFF, 19200.
        QTest::newRow("station 1 from 0") << 1 << "0" << "5"
                                          << QStringList{"-5.36", "327.68", "-1.00", "0.00", "19200"};
        QTest::newRow("station 9 from 2") << 9 << "2" << "3"
                                          << QStringList{"0", "0", "-1.00", "0.00", "19200"};
    }

    void pymodbusSlaveAnswersARead()
    {
        QFETCH(int, address);
        QFETCH(QString, start);
        QFETCH(QString, count);
        QFETCH(QStringList, fields);

        if (const QString missing = PymodbusSlave::missing(); !missing.isEmpty())
            HT_MISSING(qPrintable(missing));

        PymodbusSlave slave;
        QVERIFY2(slave.start(address, {65000, 32768, 65436, 65535, 19200}), qPrintable(slave.errors()));
        RealWindow rw(slave.link());
        QVERIFY(rw.comm->portOpen());
        rw.ui().txtStationID->setText(QString::number(address));
        rw.ui().txtStartID->setText(start);
        rw.ui().txtDataLength->setText(count);
        rw.click(rw.ui().comDoOnce);
        QTRY_COMPARE(rw.w->lamp(), frmMain::Lamp::Green);
        QCOMPARE(rw.values().mid(0, 5), fields);
        QCOMPARE(rw.ui().lblErrCounter->text(), QStringLiteral("1"));
    }

    // What one master writes, the other reads back, at the simulator's own address.
    void mbpollAndTheToolAgree()
    {
        const QString mbpoll = QStandardPaths::findExecutable(QStringLiteral("mbpoll"));
        if (mbpoll.isEmpty())
            HT_MISSING("mbpoll is not installed (Debian package mbpoll)");

        SimProcess sim;
        QVERIFY2(sim.start({"--address", "7"}), qPrintable(sim.errorString()));
        // 0x0A00 and 0x0A02, the two offsets: -1.00 and 2.50.
        Run r = run(mbpoll, mbpollArgs(sim.linkPath(), 7, 0x0A00) << "65436");
        QVERIFY2(r.exitCode == 0, qPrintable(r.out));
        r = run(mbpoll, mbpollArgs(sim.linkPath(), 7, 0x0A02) << "250");
        QVERIFY2(r.exitCode == 0, qPrintable(r.out));

        RealWindow rw(sim.linkPath());
        rw.ui().txtStationID->setText(QStringLiteral("7"));
        rw.click(rw.ui().comDoOnce);
        QTRY_COMPARE(rw.values().mid(0, 5), (QStringList{"24.34", "57.80", "-1.00", "2.50", "9600"}));

        rw.ui().txtValue[4]->setText(QStringLiteral("4800"));
        rw.click(rw.ui().cmdSet[2]);
        QTRY_VERIFY2(rw.ui().txtState->toPlainText().startsWith(" 07 06 0A 04 12 C0"),
                     qPrintable(rw.ui().txtState->toPlainText()));
        rw.click(rw.ui().Command1); // the line is mbpoll's now, at the new rate

        r = run(mbpoll, mbpollArgs(sim.linkPath(), 7, 2, 4800) << "-c" << "3");
        QVERIFY2(r.exitCode == 0, qPrintable(r.out));
        QVERIFY2(r.out.contains(QRegularExpression("\\[2\\]:\\s+65436 \\(-100\\)")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QRegularExpression("\\[3\\]:\\s+250\\s")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QRegularExpression("\\[4\\]:\\s+4800\\s")), qPrintable(r.out));
    }
};

QTEST_MAIN(TestE2ePeers)
#include "tst_e2e_peers.moc"
