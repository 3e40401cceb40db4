// ht7250 find and ports against ht7250-sim: a sensor at any rate and
// address, two sensors sharing one line, and lines with nothing sound on them.
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QMap>
#include <QSet>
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

        r = runCli({"find", "--port", sim.linkPath(), "--bus", "--json"});
        QVERIFY2(r.code == 0, r.said());
        const QStringList found = outLines(r);
        QCOMPARE(found.size(), 2);
        QCOMPARE(json(found[0]).value("station").toInt(), 3);
        QCOMPARE(json(found[1]).value("station").toInt(), second);
        for (const QString &line : found)
            QCOMPARE(json(line).value("rate").toInt(), 19200);
        // Not a terminal: no progress line.
        QVERIFY2(!r.err.contains(QStringLiteral("of 250")), r.said());

        // With --rate, that rate only, without asking 250 first: every
        // address once, and 250 as the address read.
        r = runCli({"find", "--port", sim.linkPath(), "--bus", "--rate", "19200", "--retries", "0", "--trace"});
        QVERIFY2(r.code == 0 && outLines(r).size() == 2, r.said());
        const QStringList sent = r.err.split('\n').filter(QStringLiteral(" tx "));
        QCOMPARE(sent.size(), 250);
        QCOMPARE(sent.filter(QStringLiteral("tx FA")), QStringList{sent.last()});
        QVERIFY2(sent.last().endsWith(QLatin1String(" tx FA 03 00 00 00 01 91 81")), qPrintable(sent.last()));
    }

    // This sensor's addresses run to 250: the scan finds them all, and at
    // 250 takes only the address read's word for it, not any reply.
    void busReachesTheTopAddresses_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QList<int>>("found");
        QTest::newRow("248") << QStringList{"--address", "248"} << QList<int>{248};
        QTest::newRow("249") << QStringList{"--address", "249"} << QList<int>{249};
        QTest::newRow("250") << QStringList{"--address", "250"} << QList<int>{250};
        QTest::newRow("3 and 249 on one line") << QStringList{"--address", "3", "--second-address", "249"} << QList<int>{3, 249};
    }
    void busReachesTheTopAddresses()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QList<int>, found);
        SimProcess sim;
        QVERIFY2(sim.start(simArgs), qPrintable(sim.errorString()));
        const CliRun r = runCli({"find", "--port", sim.linkPath(), "--bus", "--rate", "9600", "--json"});
        QVERIFY2(r.code == 0, r.said());
        QList<int> stations;
        for (const QString &line : outLines(r))
            stations << json(line).value("station").toInt();
        QCOMPARE(stations, found);
    }

    // A scan waits for a first byte as long as the line and a turn-around
    // need, not the whole reply's time-out: 1 to 250 at 9600 in seconds, on
    // a simulator that paces its replies as the line would. An address
    // where bytes came but no sound frame (noise) is asked once more, a
    // silent one is not.
    void busScanAtSpeed()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--address", "7", "--line-timing", "--fault", "idle-noise"}), qPrintable(sim.errorString()));
        QElapsedTimer t;
        t.start();
        const CliRun r = runCli({"find", "--port", sim.linkPath(), "--bus", "--rate", "9600", "--trace"});
        const qint64 ms = t.elapsed();
        QVERIFY2(r.code == 0 && r.out.contains(QStringLiteral("9600 baud, station 7: 25.34")), r.said());
        // 250 waits of 32 ms (the request, 3.5 characters, 20 ms of turn-around)
        // and some asked twice: about 8 s, with room for a busy machine.
        QVERIFY2(ms < 15000, qPrintable(QString::number(ms)));
        const QStringList lines = r.err.split('\n');
        QVERIFY2(lines.filter(QStringLiteral("no answer in 32 ms")).size() > 150, r.said());
        QMap<QString, int> asked;   // station byte -> requests
        QSet<QString> gotBytes;     // stations whose first request brought bytes
        QString last;
        for (const QString &l : lines) {
            const int tx = int(l.indexOf(QStringLiteral(" tx ")));
            if (tx > 0 && l.mid(tx + 7, 2) == QLatin1String("03")) {
                last = l.mid(tx + 4, 2);
                ++asked[last];
            } else if (l.contains(QStringLiteral(" rx ")) && asked.value(last) == 1) {
                gotBytes << last;
            }
        }
        QCOMPARE(asked.size(), 250);
        int twice = 0;
        for (auto it = asked.cbegin(); it != asked.cend(); ++it) {
            QVERIFY2(it.value() <= 2, qPrintable(it.key()));
            if (it.value() == 2) {
                ++twice;
                QVERIFY2(gotBytes.contains(it.key()), qPrintable("asked again after silence: " + it.key()));
            }
        }
        QVERIFY2(twice > 0, "noise every 100 ms: some address must have got bytes");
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
