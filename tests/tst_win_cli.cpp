// ht7250.exe, the companion's Windows build (HT7250_CLI), under Wine
// through COM1, behind which tests/windows/cli_harness.sh puts ht7250-sim:
// find, read and set as a technician runs them on Windows.
#include <QJsonDocument>
#include <QJsonObject>

#include "cli_run.h"

class TestWinCli : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("HT7250_CLI"), "run by tests/windows/cli_harness.sh"); }

    void findReadAndSet()
    {
        CliRun r = runCli({"find", "--port", "COM1", "--json"});
        QVERIFY2(r.code == 0, r.said());
        QJsonObject o = QJsonDocument::fromJson(outLines(r).value(0).toUtf8()).object();
        QCOMPARE(o.value("port").toString(), QStringLiteral("COM1"));
        QCOMPARE(o.value("rate").toInt(), 9600);
        QCOMPARE(o.value("station").toInt(), 1);

        r = runCli({"read", "--port", "COM1"});
        QVERIFY2(r.code == 0, r.said());
        // UTF-8 on the console: ℃ whole.
        QCOMPARE(r.out, QStringLiteral("COM1, 9600 baud, station 1: 25.34 ℃, 55.30 %Rh, offsets 0.00 ℃ and 0.00 %Rh, baud rate 9600\n"));

        r = runCli({"set", "--port", "COM1", "temp-offset", "-1.25"});
        QVERIFY2(r.code == 0 && r.out.contains(QStringLiteral("read back from station 1: -1.25")), r.said());

        // The line's rate through SetCommState: the sensor then answers at 2400 only.
        r = runCli({"set", "--port", "COM1", "baud", "2400"});
        QVERIFY2(r.code == 0 && r.out.contains(QStringLiteral("COM1, 2400 baud, station 1:")), r.said());
        r = runCli({"find", "--port", "\\\\.\\COM1", "--json"});
        QVERIFY2(r.code == 0, r.said());
        o = QJsonDocument::fromJson(outLines(r).value(0).toUtf8()).object();
        QCOMPARE(o.value("rate").toInt(), 2400);
        QCOMPARE(o.value("temp_offset").toDouble(), -1.25);
        r = runCli({"set", "--port", "COM1", "--rate", "2400", "baud", "9600"});
        QVERIFY2(r.code == 0, r.said());
        r = runCli({"read", "--port", "COM1", "--rate", "2400"});
        QVERIFY2(r.code == 1 && r.err.contains(QStringLiteral("no answer")), r.said());
    }

    void exitCodes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        QTest::newRow("station not there") << QStringList{"read", "--port", "COM1", "--station", "9"} << 1 << "station 9: no answer";
        QTest::newRow("offset out of range") << QStringList{"set", "--port", "COM1", "hum-offset", "11"} << 2 << "an offset is -10 to 10";
        QTest::newRow("station 1.5") << QStringList{"read", "--port", "COM1", "--station", "1.5"} << 2 << "--station wants a whole number";
        QTest::newRow("device not there") << QStringList{"read", "--port", "COM2"} << 3 << "cannot open COM2";
        QTest::newRow("no such port") << QStringList{"read", "--port", "COM23"} << 3 << "cannot open COM23";
    }
    void exitCodes()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, says);
        const CliRun r = runCli(args);
        QVERIFY2(r.code == code && r.err.contains(says), r.said());
        // With --json the failure is one object on stdout too.
        const CliRun j = runCli(args << QStringLiteral("--json"));
        QVERIFY2(j.code == code, j.said());
        const QJsonObject o = QJsonDocument::fromJson(outLines(j).value(0).toUtf8()).object();
        QCOMPARE(outLines(j).size(), 1);
        QCOMPARE(o.value("exit").toInt(), code);
        QVERIFY2(o.value("error").toString().contains(says) && j.err.contains(o.value("error").toString()), j.said());
    }

    // A stdout that cannot be written, here Wine's way to the host's
    // /dev/full: exit 4 with the system's reason, not 0.
    void stdoutFull()
    {
        QProcess p;
        p.setStandardOutputFile(QStringLiteral("Z:/dev/full"));
        startCli(p, {"read", "--port", "COM1"}, QProcessEnvironment::systemEnvironment());
        const CliRun r = finishCli(p, 30000);
        QVERIFY2(r.code == 4 && r.err.contains(QStringLiteral("ht7250 read: cannot write to stdout: No space left on device")), r.said());
    }

    // The port list names what stands behind the numbers, and find tries
    // those without being told.
    void portsAndFindWithoutPort()
    {
        CliRun r = runCli({"ports"});
        QVERIFY2(r.code == 0 && r.out.contains(QStringLiteral("COM1  COM1")), r.said());
        r = runCli({"find"});
        QVERIFY2(r.code == 0 && r.out.startsWith(QStringLiteral("COM1, 9600 baud, station 1:")), r.said());
    }
};

QTEST_GUILESS_MAIN(TestWinCli)
#include "tst_win_cli.moc"
