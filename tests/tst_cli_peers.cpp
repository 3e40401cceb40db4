// ht7250 against a slave that is not ours: pymodbus holding the sensor's
// registers, for read and set.
#include <QJsonDocument>
#include <QJsonObject>

#include "cli_run.h"
#include "needs.h"
#include "pymodbus_slave.h"

class TestCliPeers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (const QString missing = PymodbusSlave::missing(); !missing.isEmpty())
            HT_MISSING(qPrintable(missing));
    }

    // -5.36 ℃, 327.68 %Rh, -1.00, 0xFFFF (no reading: 0.00), 19200.
    void read()
    {
        PymodbusSlave slave;
        QVERIFY2(slave.start(4, {65000, 32768, 65436, 65535, 19200}), qPrintable(slave.errors()));
        const CliRun r = runCli({"read", "--port", slave.link(), "--station", "4", "--json"});
        QVERIFY2(r.code == 0, r.said());
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        QCOMPARE(o.value("station").toInt(), 4);
        QCOMPARE(o.value("temperature").toDouble(), -5.36);
        QCOMPARE(o.value("humidity").toDouble(), 327.68);
        QCOMPARE(o.value("temp_offset").toDouble(), -1.0);
        QCOMPARE(o.value("hum_offset").toDouble(), 0.0);
        QCOMPARE(o.value("baud_rate").toInt(), 19200);
    }

    // The write to 250, pymodbus's echo, and the read-back at the station.
    // Its slave answers 250 as itself, so 250 is the one address the
    // address read gives.
    void set_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("temp offset -2.5") << "temp-offset" << "-2.5" << "read back from station 250: -2.50";
        QTest::newRow("hum offset 10") << "hum-offset" << "10" << "read back from station 250: 10.00";
    }
    void set()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, readBack);
        PymodbusSlave slave;
        QVERIFY2(slave.start(1, {2534, 5530, 0, 0, 9600}, /*sensor=*/true), qPrintable(slave.errors()));
        const CliRun r = runCli({"set", "--port", slave.link(), name, value});
        QVERIFY2(r.code == 0 && r.out.contains(readBack), r.said());
    }

    // A slave that does not answer 250 gets no write: the address read
    // before it has no answer, exit 1.
    void setWithoutTheServiceStation()
    {
        PymodbusSlave slave;
        QVERIFY2(slave.start(1, {2534, 5530, 0, 0, 9600}), qPrintable(slave.errors()));
        const CliRun r = runCli({"set", "--port", slave.link(), "--timeout", "200", "temp-offset", "1"});
        QVERIFY2(r.code == 1 && r.err.contains(QStringLiteral("the address read to station 250: no answer; nothing written")), r.said());
    }
};

QTEST_GUILESS_MAIN(TestCliPeers)
#include "tst_cli_peers.moc"
