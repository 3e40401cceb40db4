// ht7250 find and ports against ht7250-sim: a sensor at any rate and
// address, two sensors sharing one line, and lines with nothing sound on them.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "cli_run.h"
#include "sim_process.h"

namespace {

QJsonObject json(const QString &line) { return QJsonDocument::fromJson(line.toUtf8()).object(); }

} // namespace

class TestCliFind : public QObject
{
    Q_OBJECT
private slots:
    // One request a rate to 250 until one answers, then the registers at
    // the address it gave.
    void findsEachRateAndAddress_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("addressReads"); // to 250, one a rate tried
        QTest::newRow("9600, address 1") << 9600 << 1 << 1;
        QTest::newRow("19200, address 17") << 19200 << 17 << 2;
        QTest::newRow("4800, address 247") << 4800 << 247 << 3;
        QTest::newRow("2400, address 250") << 2400 << 250 << 4;
        QTest::newRow("2400, address 2") << 2400 << 2 << 4;
    }
    void findsEachRateAndAddress()
    {
        QFETCH(int, rate);
        QFETCH(int, address);
        QFETCH(int, addressReads);
        SimProcess sim;
        QVERIFY2(sim.start({"--baud", QString::number(rate), "--address", QString::number(address), "--temp", "21.5"}),
                 qPrintable(sim.errorString()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HT7250_COM4"), sim.linkPath());
        const CliRun r = runCli({"find", "--port", "COM4", "--json", "--trace"}, env);
        QVERIFY2(r.code == 0, r.said());
        QCOMPARE(outLines(r).size(), 1);
        const QJsonObject o = json(outLines(r).first());
        QCOMPARE(o.value("port").toString(), QStringLiteral("COM4"));
        QCOMPARE(o.value("device").toString(), sim.linkPath());
        QCOMPARE(o.value("rate").toInt(), rate);
        QCOMPARE(o.value("station").toInt(), address);
        QCOMPARE(o.value("temperature").toDouble(), 21.5);
        QCOMPARE(o.value("baud_rate").toInt(), rate);
        const QStringList keys{"port", "device", "rate", "station", "temperature", "humidity", "temp_offset", "hum_offset", "baud_rate", "registers"};
        QCOMPARE(o.keys().size(), keys.size());
        for (const QString &k : keys)
            QVERIFY2(o.contains(k), qPrintable(k));
        // Each rate that stayed silent was asked twice (one retry).
        const QStringList sent = r.err.split('\n').filter(QStringLiteral(" tx "));
        QCOMPARE(sent.filter(QStringLiteral("tx FA 03 00 00 00 01 91 81")).size(), 2 * (addressReads - 1) + 1);
        QCOMPARE(sent.size(), 2 * (addressReads - 1) + 2);

        // The same, plainly, through the device path.
        const CliRun plain = runCli({"find", "--port", sim.linkPath()});
        QVERIFY2(plain.code == 0, plain.said());
        QCOMPARE(plain.out, QStringLiteral("%1, %2 baud, station %3: 21.50 ℃, 55.30 %Rh, offsets 0.00 ℃ and 0.00 %Rh, baud rate %2\n")
                                .arg(sim.linkPath()).arg(rate).arg(address));
    }

    // Without --port, every COM number with a device behind it.
    void triesEveryMappedPort()
    {
        SimProcess first, second;
        QVERIFY2(first.start({"--address", "5"}), qPrintable(first.errorString()));
        QVERIFY2(second.start({"--baud", "4800", "--address", "6"}), qPrintable(second.errorString()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HT7250_COM2"), first.linkPath());
        env.insert(QStringLiteral("HT7250_COM7"), second.linkPath());
        env.insert(QStringLiteral("HT7250_COM9"), QStringLiteral("/dev/ht7250-gone")); // names nothing
        const CliRun ports = runCli({"ports", "--json"}, env);
        QVERIFY2(ports.code == 0, ports.said());
        const QStringList listed = outLines(ports);
        const QString row = QStringLiteral("{\"port\":\"%1\",\"device\":\"%2\",\"description\":\"\",\"missing\":%3}");
        QVERIFY2(listed.contains(row.arg("COM2", first.linkPath(), "false")), ports.said());
        QVERIFY2(listed.contains(row.arg("COM7", second.linkPath(), "false")), ports.said());
        QVERIFY2(listed.contains(row.arg("COM9", "/dev/ht7250-gone", "true")), ports.said());
        const CliRun plain = runCli({"ports"}, env);
        QVERIFY2(plain.out.contains(QStringLiteral("COM7  %1\n").arg(second.linkPath())), plain.said());
        QVERIFY2(plain.out.contains(QStringLiteral("COM9  /dev/ht7250-gone  (missing: not there)\n")), plain.said());

        // Limited to the two simulators: the machine's own ports may be slow to time out.
        QStringList only;
        for (const QString &line : listed) {
            const QString port = json(line).value("port").toString();
            if (port != QLatin1String("COM2") && port != QLatin1String("COM7"))
                env.insert(QStringLiteral("HT7250_COM") + port.mid(3), QStringLiteral("/dev/ht7250-none"));
        }
        const CliRun r = runCli({"find", "--json"}, env);
        QVERIFY2(r.code == 0, r.said());
        const QStringList found = outLines(r);
        QCOMPARE(found.size(), 2);
        QCOMPARE(json(found[0]).value("port").toString(), QStringLiteral("COM2"));
        QCOMPARE(json(found[0]).value("station").toInt(), 5);
        QCOMPARE(json(found[1]).value("port").toString(), QStringLiteral("COM7"));
        QCOMPARE(json(found[1]).value("rate").toInt(), 4800);
        QCOMPARE(json(found[1]).value("station").toInt(), 6);
    }

    // Two sensors on one line: both answer 250, and their replies collide.
    // find says so; --bus reads every address and lists both.
    void busListsSensorsSharingALine_data()
    {
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("says");
        QTest::newRow("garbled") << 200 << "19200 baud: 7 bytes but no sound frame (bad CRC): more than one sensor on the line, or noise (--bus reads every address)";
        // 03 03 02 09 E6 46 5E AND 0C 03 02 09 E6 12 5F is 00 03 02 09 E6 02 5E, sound.
        QTest::newRow("a sound frame for address 0") << 12 << "19200 baud: station 250 answered for address 0, which no sensor has: more than one sensor on the line, or noise (--bus reads every address)";
    }
    void busListsSensorsSharingALine()
    {
        QFETCH(int, second);
        QFETCH(QString, says);
        SimProcess sim;
        QVERIFY2(sim.start({"--address", "3", "--second-address", QString::number(second), "--baud", "19200"}), qPrintable(sim.errorString()));
        CliRun r = runCli({"find", "--port", sim.linkPath()});
        QVERIFY2(r.code == 1 && r.out.isEmpty(), r.said());
        QVERIFY2(r.err.contains(sim.linkPath() + QStringLiteral(", ") + says), r.said());
        r = runCli({"address", "--port", sim.linkPath(), "--rate", "19200"});
        QVERIFY2(r.code == 1 && r.out.isEmpty() && r.err.contains(QStringLiteral("more than one sensor on the line")), r.said());

        r = runCli({"find", "--port", sim.linkPath(), "--bus", "--json", "--timeout", "15", "--retries", "0"});
        QVERIFY2(r.code == 0, r.said());
        const QStringList found = outLines(r);
        QCOMPARE(found.size(), 2);
        QCOMPARE(json(found[0]).value("station").toInt(), 3);
        QCOMPARE(json(found[1]).value("station").toInt(), second);
        for (const QString &line : found)
            QCOMPARE(json(line).value("rate").toInt(), 19200);
        // Not a terminal: no progress line.
        QVERIFY2(!r.err.contains(QStringLiteral("of 247")), r.said());

        // With --rate, that rate only, without asking 250 first.
        r = runCli({"find", "--port", sim.linkPath(), "--bus", "--rate", "19200", "--timeout", "15", "--retries", "0", "--trace"});
        QVERIFY2(r.code == 0 && outLines(r).size() == 2, r.said());
        QVERIFY2(!r.err.contains(QStringLiteral("tx FA")), r.said());
        QCOMPARE(r.err.split('\n').filter(QStringLiteral(" tx ")).size(), 247);
    }

    // Nothing behind the port, or nothing sound: exit 1, and what came is named.
    void nothingSound_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QString>("says");
        QTest::newRow("silent") << QStringList{"--fault", "silent"} << ": no sensor answered at 9600, 19200, 4800, 2400 baud";
        QTest::newRow("short replies") << QStringList{"--fault", "short"} << "9600 baud: 3 bytes but no sound frame (short reply)";
        QTest::newRow("refused") << QStringList{"--fault", "exception"} << "the address read to station 250: exception 4";
    }
    void nothingSound()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QString, says);
        SimProcess sim;
        QVERIFY2(sim.start(simArgs), qPrintable(sim.errorString()));
        const CliRun r = runCli({"find", "--port", sim.linkPath()});
        QVERIFY2(r.code == 1 && r.out.isEmpty(), r.said());
        QVERIFY2(r.err.contains(says), r.said());
    }
};

QTEST_GUILESS_MAIN(TestCliFind)
#include "tst_cli_find.moc"
