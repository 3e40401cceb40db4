// ht7250 read, set, address and watch against ht7250-sim through the real
// serial layer: what a script sees (exit code, stdout, stderr, the CSV
// record) and what reached the sensor (its log).
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>

#include "cli_record.h"
#include "cli_run.h"
#include "needs.h"
#include "qt_serial_control.h"
#include "sim_process.h"

namespace {

const QString CsvHeader = QStringLiteral("time,port,station,temperature_c,humidity_rh,temp_offset,hum_offset,baud_rate,error");
// Local time, milliseconds, offset from UTC.
const QRegularExpression IsoTime(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"));

QProcessEnvironment env() { return QProcessEnvironment::systemEnvironment(); }

} // namespace

class TestCli : public QObject
{
    Q_OBJECT
private slots:
    // The codes a script relies on, and that a refused command line sends
    // nothing. "%P" stands for the simulator's port.
    void exitCodes_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says"); // on stderr, or stdout for 0

        const QStringList plain;
        const QStringList read{"read", "--port", "%P"};
        QTest::newRow("read") << plain << read << 0 << "25.34 ℃, 55.30 %Rh";
        QTest::newRow("read at 250") << plain << (read + QStringList{"--station", "250"}) << 0 << "station 1:";
        QTest::newRow("noise after each reply") << QStringList{"--fault", "noise"} << read << 0 << "25.34";
        QTest::newRow("split reply") << QStringList{"--fault", "split"} << read << 0 << "25.34";
        QTest::newRow("set") << plain << QStringList{"set", "--port", "%P", "temp-offset", "1.5"} << 0 << "read back from station 1: 1.50";
        // No answer, or a wrong or refused one.
        QTest::newRow("silent") << QStringList{"--fault", "silent"} << read << 1 << "station 1: no answer";
        QTest::newRow("other station") << plain << (read + QStringList{"--station", "2"}) << 1 << "no answer";
        QTest::newRow("other rate") << plain << (read + QStringList{"--rate", "4800"}) << 1 << "4800 baud, station 1: no answer";
        QTest::newRow("exception") << QStringList{"--fault", "exception"} << read << 1 << "exception 4";
        QTest::newRow("bad crc") << QStringList{"--fault", "bad-crc"} << read << 1 << "bad CRC";
        QTest::newRow("short") << QStringList{"--fault", "short"} << read << 1 << "short reply";
        QTest::newRow("set refused") << QStringList{"--fault", "exception"}
                                     << QStringList{"set", "--port", "%P", "baud", "4800"} << 1 << "the write to station 250: exception 4";
        QTest::newRow("set, no echo") << QStringList{"--fault", "silent"}
                                      << QStringList{"set", "--port", "%P", "hum-offset", "1"} << 1 << "the write to station 250: no answer";
        QTest::newRow("set, read-back at a station not there") << plain
            << QStringList{"set", "--port", "%P", "--station", "9", "temp-offset", "2"} << 1 << "its read-back at station 9";
        QTest::newRow("address, no answer") << QStringList{"--fault", "silent"} << QStringList{"address", "--port", "%P"} << 1 << "no answer";
        // Bad usage and values out of range: nothing goes out.
        QTest::newRow("offset 10.01") << plain << QStringList{"set", "--port", "%P", "temp-offset", "10.01"} << 2 << "an offset is -10 to 10";
        QTest::newRow("offset -10.01") << plain << QStringList{"set", "--port", "%P", "hum-offset", "-10.01"} << 2 << "an offset is -10 to 10";
        QTest::newRow("offset 12a") << plain << QStringList{"set", "--port", "%P", "temp-offset", "12a"} << 2 << "'12a' is not a number";
        QTest::newRow("baud 9601") << plain << QStringList{"set", "--port", "%P", "baud", "9601"} << 2 << "2400, 4800, 9600 or 19200";
        QTest::newRow("offset -0.004 rounds to 0") << plain << QStringList{"set", "--port", "%P", "temp-offset", "-0.004"} << 0 << "read back from station 1: 0.00";
        QTest::newRow("no such setting") << plain << QStringList{"set", "--port", "%P", "humidity", "5"} << 2 << "none of temp-offset";
        QTest::newRow("set without a value") << plain << QStringList{"set", "--port", "%P", "baud"} << 2 << "too few arguments";
        QTest::newRow("rate 1200") << plain << (read + QStringList{"--rate", "1200"}) << 2 << "--rate '1200' is not a rate";
        QTest::newRow("station 0") << plain << (read + QStringList{"--station", "0"}) << 2 << "an address is 1 to 250";
        QTest::newRow("station 251") << plain << (read + QStringList{"--station", "251"}) << 2 << "an address is 1 to 250";
        QTest::newRow("new address 251") << plain << QStringList{"address", "--port", "%P", "--set", "251"} << 2 << "--set '251'";
        QTest::newRow("old address abc") << plain << QStringList{"address", "--port", "%P", "--set", "5", "--station", "abc"} << 2 << "--station 'abc' is not a number";
        QTest::newRow("timeout 0") << plain << (read + QStringList{"--timeout", "0"}) << 2 << "--timeout wants a whole number";
        QTest::newRow("unknown option") << plain << (read + QStringList{"--baud", "9600"}) << 2 << "unknown option '--baud'";
        const QStringList calibrate{"calibrate", "--port", "%P"};
        QTest::newRow("calibrate without a reference") << plain << calibrate << 2 << "give --temp-ref, --hum-ref or both";
        QTest::newRow("calibrate, reference abc") << plain << (calibrate + QStringList{"--temp-ref", "abc"}) << 2
                                                  << "--temp-ref 'abc' is not a number";
        QTest::newRow("calibrate, window 0") << plain << (calibrate + QStringList{"--hum-ref", "50", "--window", "0"}) << 2
                                             << "--window wants a number above 0";
        QTest::newRow("calibrate, spread -0.1") << plain << (calibrate + QStringList{"--temp-ref", "25", "--temp-spread", "-0.1"})
                                                << 2 << "--temp-spread wants a number above 0";
        QTest::newRow("calibrate, window beyond the timeout")
            << plain << (calibrate + QStringList{"--temp-ref", "25", "--window", "120", "--timeout", "60"}) << 2 << "it could never settle";
        QTest::newRow("no port") << plain << QStringList{"read"} << 2 << "--port is required";
        QTest::newRow("port twice") << plain << (read + QStringList{"--port", "%P"}) << 2 << "--port is given twice";
        QTest::newRow("unknown command") << plain << QStringList{"reed", "--port", "%P"} << 2 << "unknown command 'reed'";
        QTest::newRow("nothing") << plain << QStringList{} << 2 << "Usage: ht7250 COMMAND";
        // The port.
        QTest::newRow("no such device") << plain << QStringList{"read", "--port", "/dev/ht7250-none"} << 3 << "cannot open /dev/ht7250-none: port absent, no such device: No such file";
        QTest::newRow("nothing behind COM25") << plain << QStringList{"set", "--port", "COM25", "baud", "2400"} << 3 << "cannot open COM25: no serial device stands behind it";
    }
    void exitCodes()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, says);
        SimProcess sim;
        QVERIFY2(sim.start(simArgs << "--log"), qPrintable(sim.errorString()));
        args.replaceInStrings(QStringLiteral("%P"), sim.linkPath());
        QProcessEnvironment e = env();
        e.remove(QStringLiteral("HT7250_COM25"));
        const CliRun r = runCli(args, e);
        QVERIFY2(r.code == code, r.said());
        QVERIFY2((code == 0 ? r.out : r.err).contains(says), r.said());
        if (code == 0)
            QVERIFY2(r.err.isEmpty(), r.said());
        // Whatever goes out, the sensor's log shows.
        if (code == 2 || code == 3)
            QCOMPARE(requestsSeen(sim), 0);
        else if (!args.contains(QStringLiteral("4800")))
            QVERIFY(requestsSeen(sim) > 0);
    }

    // Two's complement and the window's sign rules, plain and as JSON.
    void readDecodes()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--address", "7", "--temp", "-5.5", "--humidity", "40", "--temp-offset", "-1.25",
                            "--hum-offset", "2", "--baud", "19200"}),
                 qPrintable(sim.errorString()));
        const QStringList args{"read", "--port", sim.linkPath(), "--station", "7", "--rate", "19200"};
        CliRun r = runCli(args);
        QVERIFY2(r.code == 0, r.said());
        QCOMPARE(r.out, sim.linkPath()
                            + QStringLiteral(", 19200 baud, station 7: -6.75 ℃, 42.00 %Rh, offsets -1.25 ℃ and 2.00 %Rh, "
                                             "baud rate 19200\n"));
        r = runCli(args + QStringList{"--json"});
        QVERIFY2(r.code == 0, r.said());
        QCOMPARE(r.out, QStringLiteral("{\"port\":\"%1\",\"device\":\"%1\",\"rate\":19200,\"station\":7,\"temperature\":-6.75,"
                                       "\"humidity\":42.00,\"temp_offset\":-1.25,\"hum_offset\":2.00,\"baud_rate\":19200}\n")
                            .arg(sim.linkPath()));
        QVERIFY(QJsonDocument::fromJson(r.out.toUtf8()).isObject());
    }

    // The write as 设置 sends it, to 250, then the read-back at --station.
    void setWritesAndReadsBack_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("written"); // the frame on the line
        QTest::addColumn<int>("rate");        // of the read-back
        QTest::addColumn<QString>("readBack"); // the request of the read-back
        QTest::newRow("temp offset -1") << QStringList{"temp-offset", "-1"} << "FA 06 0A 00 FF 9C DE 00" << 9600 << "01 03 00 00 00 05 85 C9";
        QTest::newRow("hum offset 0.375 -> 38") << QStringList{"hum-offset", "0.375"} << "FA 06 0A 02 00 26 BF 83" << 9600 << "01 03 00 00 00 05 85 C9";
        QTest::newRow("baud 2400, read back at 2400") << QStringList{"baud", "2400"} << "FA 06 0A 04 09 60 D8 20" << 2400 << "01 03 00 00 00 05 85 C9";
        QTest::newRow("baud 19200 from 4800") << QStringList{"--rate", "4800", "baud", "19200"} << "FA 06 0A 04 4B 00 E8 A8" << 19200 << "01 03 00 00 00 05 85 C9";
        QTest::newRow("station 12") << QStringList{"--station", "12", "temp-offset", "10"} << "FA 06 0A 00 03 E8 9F 27" << 9600 << "0C 03 00 00 00 05 84 D4";
    }
    void setWritesAndReadsBack()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, written);
        QFETCH(int, rate);
        QFETCH(QString, readBack);
        const int from = args.contains(QStringLiteral("--rate")) ? args[args.indexOf(QStringLiteral("--rate")) + 1].toInt() : 9600;
        const QString station = args.contains(QStringLiteral("--station")) ? args[args.indexOf(QStringLiteral("--station")) + 1] : QStringLiteral("1");
        SimProcess sim;
        QVERIFY2(sim.start({"--log", "--baud", QString::number(from), "--address", station}), qPrintable(sim.errorString()));
        const CliRun r = runCli(QStringList{"set", "--port", sim.linkPath(), "--trace"} + args);
        QVERIFY2(r.code == 0, r.said());
        const QStringList log = simLog(sim).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(log.value(0), QStringLiteral("rx ") + written);
        QCOMPARE(log.filter(QStringLiteral("rx ")).value(1), QStringLiteral("rx ") + readBack);
        QVERIFY2(r.out.contains(QStringLiteral(", %1 baud, station %2:").arg(rate).arg(station)), r.said());
        // The sensor holds it: an independent read at the new rate says so.
        const CliRun check = runCli({"read", "--port", sim.linkPath(), "--station", station, "--rate", QString::number(rate), "--json"});
        QVERIFY2(check.code == 0, check.said());
        const QJsonObject o = QJsonDocument::fromJson(check.out.toUtf8()).object();
        const QString name = args[args.size() - 2];
        const QString key = name == QLatin1String("baud") ? "baud_rate" : name == QLatin1String("temp-offset") ? "temp_offset" : "hum_offset";
        const double value = args.last().toDouble();
        QCOMPARE(o.value(key).toDouble(), name == QLatin1String("baud") ? value : std::round(value * 100) / 100);
    }

    // The address read through 250, the change to the address read or to
    // --station, and the confirming read at the new one.
    void addressChange()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--address", "3", "--log"}), qPrintable(sim.errorString()));
        CliRun r = runCli({"address", "--port", sim.linkPath()});
        QVERIFY2(r.code == 0, r.said());
        QCOMPARE(r.out, sim.linkPath() + QStringLiteral(", 9600 baud: address 3\n"));

        r = runCli({"address", "--port", sim.linkPath(), "--set", "200.9"});
        QVERIFY2(r.code == 0, r.said());
        QVERIFY2(r.out.contains(QStringLiteral("address changed from 3 to 200\n")), r.said());
        QVERIFY2(simLog(sim).contains(QStringLiteral("rx 03 06 0B 00 00 C8")), qPrintable(sim.standardError()));
        QVERIFY2(r.out.contains(QStringLiteral("station 200: 25.34")), r.said());

        r = runCli({"address", "--port", sim.linkPath(), "--station", "200", "--set", "4"});
        QVERIFY2(r.code == 0, r.said());
        QVERIFY2(r.out.startsWith(QStringLiteral("address changed from 200 to 4\n")), r.said()); // no address read first
        r = runCli({"read", "--port", sim.linkPath(), "--station", "4"});
        QVERIFY2(r.code == 0, r.said());

        // Sent to an address nobody has: no echo, exit 1, the sensor keeps its own.
        r = runCli({"address", "--port", sim.linkPath(), "--station", "9", "--set", "5"});
        QVERIFY2(r.code == 1 && r.err.contains(QStringLiteral("the address change at station 9: no answer")), r.said());
        r = runCli({"address", "--port", sim.linkPath()});
        QCOMPARE(r.out, sim.linkPath() + QStringLiteral(", 9600 baud: address 4\n"));
    }

    // The record row by row: header, time, '.' whatever the locale, a failed
    // read with empty values and its cause; --append adds no second header.
    void watchRecordsCsv()
    {
        QTemporaryDir locales;
        const QString make = QStringLiteral("localedef -i de_DE -f UTF-8 '%1/de_DE.UTF-8' >/dev/null 2>&1").arg(locales.path());
        if (std::system(make.toLocal8Bit().constData()) != 0)
            HT_MISSING("localedef cannot build a locale with a decimal comma here (Debian package locales)");
        QProcessEnvironment e = env();
        e.insert(QStringLiteral("LOCPATH"), locales.path());
        e.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
        e.insert(QStringLiteral("TZ"), QStringLiteral("XYZ-05:30")); // half an hour ahead of a whole one

        SimProcess sim;
        QVERIFY2(sim.start({"--temp", "-3.2", "--hum-offset", "-0.5"}), qPrintable(sim.errorString()));
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("settle, day 1.csv"));
        CliRun r = runCli({"watch", "--port", sim.linkPath(), "--interval", "50", "--count", "3", "--csv", csv}, e);
        QVERIFY2(r.code == 0, r.said());
        QCOMPARE(outLines(r).last(), QStringLiteral("3 reads sent, 3 answered, 0 failed (0.0% lost)"));
        r = runCli({"watch", "--port", sim.linkPath(), "--station", "2", "--count", "1", "--csv", csv, "--append"}, e);
        QVERIFY2(r.code == 1, r.said());
        QCOMPARE(outLines(r).last(), QStringLiteral("1 reads sent, 0 answered, 1 failed (100.0% lost)"));

        const QStringList rows = csvRows(csv);
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows[0], CsvHeader);
        QDateTime previous;
        for (int i = 1; i < rows.size(); ++i) {
            const QStringList f = rows[i].split(QLatin1Char(','));
            QCOMPARE(f.size(), 9);
            QVERIFY2(IsoTime.match(f[0]).hasMatch() && f[0].endsWith(QLatin1String("+05:30")), qPrintable(rows[i]));
            const QDateTime t = QDateTime::fromString(f[0], Qt::ISODateWithMs);
            QVERIFY2(t.isValid() && (!previous.isValid() || t >= previous), qPrintable(rows[i]));
            previous = t;
            QCOMPARE(f[1], sim.linkPath());
            if (i < 4) {
                QCOMPARE(f.mid(2), (QStringList{"1", "-3.20", "54.80", "0.00", "-0.50", "9600", ""}));
            } else {
                QCOMPARE(f.mid(2), (QStringList{"2", "", "", "", "", "", "no answer"}));
            }
        }
        // Between two reads, the interval.
        const QDateTime t1 = QDateTime::fromString(rows[1].section(',', 0, 0), Qt::ISODateWithMs);
        const QDateTime t3 = QDateTime::fromString(rows[3].section(',', 0, 0), Qt::ISODateWithMs);
        QVERIFY2(t1.msecsTo(t3) >= 100, qPrintable(rows.join('\n')));

        // An existing file is not touched without --append.
        r = runCli({"watch", "--port", sim.linkPath(), "--count", "1", "--csv", csv}, e);
        QVERIFY2(r.code == 2 && r.err.contains(QStringLiteral("exists; give --append")), r.said());
        QCOMPARE(csvRows(csv).size(), 5);
    }

    // The adapter pulled out mid-watch: rows of 'port lost', about one a
    // second, the reads back once it is; the rows before are kept.
    void watchOutlivesPulledAdapter()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--vanish-after", "3", "--come-back-ms", "2500"}), qPrintable(sim.errorString()));
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("rec.csv"));
        QProcess watch;
        startCli(watch, {"watch", "--port", sim.linkPath(), "--interval", "200", "--csv", csv}, env());
        QVERIFY(!sim.waitForLine(QStringLiteral("gone")).isEmpty());
        QVERIFY(!sim.waitForLine(QStringLiteral("ready")).isEmpty());
        // Three answers after it came back.
        QTRY_VERIFY_WITH_TIMEOUT(csvRows(csv).filter(QStringLiteral("port lost")).size() >= 1
                                     && csvRows(csv).mid(1).last().endsWith(QLatin1String(",9600,"))
                                     && csvRows(csv).size() >= 7,
                                 10000);
        ::kill(pid_t(watch.processId()), SIGTERM);
        const CliRun r = finishCli(watch, 10000);
        QVERIFY2(r.code == 1, r.said());
        QVERIFY2(r.err.contains(QStringLiteral("port lost; trying it again once a second")) && r.err.contains(QStringLiteral("is back")), r.said());

        const QStringList rows = csvRows(csv).mid(1);
        const QStringList lost = rows.filter(QStringLiteral(",,,,,,port lost"));
        QVERIFY2(rows.mid(0, 3).filter(QStringLiteral(",25.34,55.30,0.00,0.00,9600,")).size() == 3, qPrintable(rows.join('\n')));
        // Gone for 2.5 s: two to four lost reads, a second apart, not one each 200 ms.
        QVERIFY2(lost.size() >= 2 && lost.size() <= 4, qPrintable(rows.join('\n')));
        const QStringList summary = outLines(r).filter(QStringLiteral("reads sent"));
        QCOMPARE(summary.size(), 1);
        QCOMPARE(summary[0], QStringLiteral("%1 reads sent, %2 answered, %3 failed (%4% lost)")
                                 .arg(rows.size()).arg(rows.size() - lost.size()).arg(lost.size())
                                 .arg(100.0 * lost.size() / rows.size(), 0, 'f', 1));
    }

    // Ctrl-C and SIGTERM end it cleanly: the summary, every row whole.
    void watchEndsOnSignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void watchEndsOnSignal()
    {
        QFETCH(int, signal);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("rec.csv"));
        QProcess watch;
        startCli(watch, {"watch", "--port", sim.linkPath(), "--interval", "0", "--csv", csv, "--json"}, env());
        QTRY_VERIFY(csvRows(csv).size() > 100);
        ::kill(pid_t(watch.processId()), signal);
        const CliRun r = finishCli(watch, 10000);
        QVERIFY2(r.code == 0, r.said());
        const QStringList rows = csvRows(csv);
        const QStringList lines = outLines(r);
        QCOMPARE(lines.size(), rows.size() - 1);
        for (const QString &l : lines)
            QVERIFY2(QJsonDocument::fromJson(l.toUtf8()).object().value("temperature").toDouble() == 25.34, qPrintable(l));
        QCOMPARE(r.err, QStringLiteral("%1 reads sent, %1 answered, 0 failed (0.0% lost)\n").arg(lines.size()));
    }

    // A port the window holds: refused with the reason, exit 3, nothing sent.
    void busyPort()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--log"}), qPrintable(sim.errorString()));
        const QString link = sim.linkPath();
        QtSerialControl window([link](int) { return link; }); // the window's own control
        QVERIFY(window.setPortOpen(true));
        const CliRun r = runCli({"set", "--port", sim.linkPath(), "baud", "4800"});
        QVERIFY2(r.code == 3, r.said());
        QVERIFY2(r.err.contains(QStringLiteral("cannot open ") + sim.linkPath()) && r.err.contains(QStringLiteral("Another program may hold it")),
                 r.said());
        QCOMPARE(requestsSeen(sim), 0);
        window.setPortOpen(false);
        QVERIFY2(runCli({"read", "--port", sim.linkPath()}).code == 0, "free again");
    }

    // --trace: each frame out and in, with a millisecond time stamp, on stderr.
    void trace()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--fault", "silent"}), qPrintable(sim.errorString()));
        const CliRun r = runCli({"read", "--port", sim.linkPath(), "--trace", "--retries", "2", "--timeout", "40"});
        QVERIFY2(r.code == 1, r.said());
        const QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QRegularExpression stamped(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} ") + QRegularExpression::escape(sim.linkPath()) + ' ');
        QCOMPARE(lines.filter(QStringLiteral("tx 01 03 00 00 00 05 85 C9")).size(), 3); // two retries
        QCOMPARE(lines.filter(QStringLiteral("no answer in 40 ms")).size(), 3);
        for (const QString &l : lines.mid(0, 6))
            QVERIFY2(stamped.match(l).hasMatch(), qPrintable(l));

        SimProcess sound;
        QVERIFY2(sound.start(), qPrintable(sound.errorString()));
        const CliRun ok = runCli({"read", "--port", sound.linkPath(), "--trace"});
        QVERIFY2(ok.err.contains(QStringLiteral(" rx 01 03 0A 09 E6 15 9A 00 00 00 00 25 80 F6 F7\n")), ok.said());
    }

    void helpAndVersion()
    {
        for (const char *command : {"find", "ports", "read", "watch", "set", "address", "calibrate"}) {
            const CliRun r = runCli({command, "--help"});
            QVERIFY2(r.code == 0 && r.out.startsWith(QStringLiteral("Usage: ht7250 %1 ").arg(command)) && r.err.isEmpty(), r.said());
            QVERIFY2(r.out.contains(QStringLiteral("Exit status:")), r.said());
        }
        const CliRun r = runCli({"--version"});
        QCOMPARE(r.out, QStringLiteral("ht7250 " HT_VERSION "\n"));
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
