// ht7250 calibrate against ht7250-sim through the real serial layer: what
// it wrote to the sensor (the simulator's log), what it says, and its
// record. Windows of 1 or 2 s keep each run to a few seconds.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <csignal>

#include "cli_record.h"
#include "cli_run.h"
#include "sim_process.h"

namespace {

const QString CsvHeader =
    QStringLiteral("time,port,station,temperature_c,humidity_rh,temp_offset,hum_offset,baud_rate,error,temp_ref,hum_ref,"
                   "phase,outcome");

// The writes to station 250 the sensor took, without their CRC: "FA 06 0A 00 00 46".
QStringList writesSeen(SimProcess &sim)
{
    QStringList writes;
    for (const QString &line : simLog(sim).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("rx FA 06")))
            writes << line.mid(3, 17);
    return writes;
}

QJsonObject jsonOf(const CliRun &r) { return QJsonDocument::fromJson(r.out.toUtf8()).object(); }

// A number as the JSON has it, as text: "0.70", or "null".
QString field(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    const int decimals = QLatin1String(key).contains(QLatin1String("mean")) ? 3 : 2;
    return v.isNull() ? QStringLiteral("null") : QString::number(v.toDouble(), 'f', decimals);
}

// A calibration going on in the background against the simulator, with
// its record, for a test that acts on it meanwhile.
struct Background {
    SimProcess sim;
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("calibration.csv"));
    QProcess run;

    bool start(const QStringList &simArgs, const QStringList &args)
    {
        if (!sim.start(simArgs + QStringList{"--log"}))
            return false;
        startCli(run, QStringList{"calibrate", "--port", sim.linkPath(), "--csv", csv} + args,
                 QProcessEnvironment::systemEnvironment());
        return true;
    }
};

} // namespace

class TestCliCalibrate : public QObject
{
    Q_OBJECT
private slots:
    // Settles, writes what makes the mean read the reference, and the
    // readings after it confirm.
    void calibrates_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("refs");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QStringList>("temp"); // mean before, old offset, new offset, mean after
        QTest::addColumn<QStringList>("hum");

        // Moving at first: it waits until the readings hold.
        QTest::newRow("0.70 ℃ and 2.00 %Rh low, settling")
            << QStringList{"--temp", "22", "--humidity", "50", "--settle-to", "24.30,53.30", "--settle-s", "0.3"}
            << QStringList{"--temp-ref", "25", "--hum-ref", "55.3"}
            << QStringList{"FA 06 0A 00 00 46", "FA 06 0A 02 00 C8"}
            << QStringList{"24.300", "0.00", "0.70", "25.000"} << QStringList{"53.300", "0.00", "2.00", "55.300"};
        // 24.30 measured reads 24.80 with 0.50 in it: 0.70 is written, not 0.20.
        QTest::newRow("an offset already in it")
            << QStringList{"--temp", "24.30", "--temp-offset", "0.5", "--humidity", "53.30", "--hum-offset", "-1"}
            << QStringList{"--temp-ref", "25", "--hum-ref", "55.3"}
            << QStringList{"FA 06 0A 00 00 46", "FA 06 0A 02 00 C8"}
            << QStringList{"24.800", "0.50", "0.70", "25.000"} << QStringList{"52.300", "-1.00", "2.00", "55.300"};
        // -0.80 goes out as 65456; the temperature is read, not written.
        QTest::newRow("humidity alone, reading high") << QStringList{"--humidity", "56.10"} << QStringList{"--hum-ref", "55.3"}
                                                      << QStringList{"FA 06 0A 02 FF B0"}
                                                      << QStringList{"25.340", "0.00", "null", "25.340"}
                                                      << QStringList{"56.100", "0.00", "-0.80", "55.300"};
    }
    void calibrates()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, refs);
        QFETCH(QStringList, writes);
        QFETCH(QStringList, temp);
        QFETCH(QStringList, hum);
        SimProcess sim;
        QVERIFY2(sim.start(simArgs << "--log"), qPrintable(sim.errorString()));
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("calibration.csv"));
        const CliRun r =
            runCli(QStringList{"calibrate", "--port", sim.linkPath(), "--window", "2", "--csv", csv, "--json"} + refs);
        QVERIFY2(r.code == 0, r.said());
        QCOMPARE(writesSeen(sim), writes);

        const QJsonObject o = jsonOf(r);
        QCOMPARE(o.value("outcome").toString(), QStringLiteral("confirmed"));
        QCOMPARE(o.value("port").toString(), sim.linkPath());
        QCOMPARE(o.value("station").toInt(), 1);
        QCOMPARE(o.value("window_s").toDouble(), 2.0);
        const QStringList keys{"mean_before", "offset_old", "offset_new", "mean_after"};
        for (int i = 0; i < keys.size(); ++i) {
            QCOMPARE(field(o, qPrintable("temp_" + keys[i])), temp[i]);
            QCOMPARE(field(o, qPrintable("hum_" + keys[i])), hum[i]);
        }
        QCOMPARE(o.value("temp_write").toString(), temp[2] == "null" ? QStringLiteral("not written") : QStringLiteral("written and read back"));
        QVERIFY2(o.value("settled_after_s").toDouble() >= 2 && !o.value("started").toString().isEmpty(), r.said());
        QVERIFY(o.value("error").isNull());
        QCOMPARE(o.value("exit").toInt(), 0);

        // Every read of the run, the settling ones first, then one window's
        // check, each with the references as typed; the outcome last.
        const QStringList rows = csvRows(csv);
        QCOMPARE(rows.value(0), CsvHeader);
        QStringList phases;
        const QString tempRef = refs.contains("--temp-ref") ? refs[refs.indexOf("--temp-ref") + 1] : QString();
        const QString humRef = refs.contains("--hum-ref") ? refs[refs.indexOf("--hum-ref") + 1] : QString();
        for (const QString &row : rows.mid(1)) {
            const QStringList f = row.split(QLatin1Char(','));
            QCOMPARE(f.size(), 13); // the outcome has no comma
            QCOMPARE(f[8], QString()); // no error
            QCOMPARE(f.mid(9, 2), (QStringList{tempRef, humRef}));
            if (phases.isEmpty() || phases.last() != f[11])
                phases << f[11];
            if (f[11] != QLatin1String("settle"))
                QCOMPARE(f.mid(5, 2), (QStringList{temp[2] == "null" ? temp[1] : temp[2], hum[2]}));
            QCOMPARE(f[12].startsWith(QLatin1String("confirmed")), f[11] == QLatin1String("summary"));
        }
        QCOMPARE(phases, (QStringList{"settle", "verify", "summary"}));
        QVERIFY2(rows.filter(QStringLiteral(",verify")).size() >= 3, qPrintable(rows.join('\n')));
        if (simArgs.contains(QStringLiteral("--settle-to")))
            QVERIFY2(rows[1].contains(QStringLiteral(",22.00,50.00,")), qPrintable(rows.join('\n')));
    }

    // Whatever ends it before the write, the sensor gets no write.
    void writesNothing_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");    // on stderr
        QTest::addColumn<QString>("summary"); // on stdout

        const QStringList t25{"--temp-ref", "25", "--window", "1"};
        QTest::newRow("drifting, never settles") << QStringList{"--drift"}
                                                 << QStringList{"--temp-ref", "25", "--window", "2", "--settle-timeout", "5"} << 1
                                                 << "did not settle within 0:05: spread 0.0" << "outcome:     did not settle";
        QTest::newRow("an offset beyond 10") << QStringList{} << QStringList{"--temp-ref", "40", "--window", "1"} << 2
                                             << "the new temperature offset would be 14.660 ℃, outside -10 to 10; nothing "
                                                "written. A sensor so far off may be faulty, or the reference misplaced."
                                             << "offset 0.00 -> 14.660 ℃, out of range, not written";
        QTest::newRow("beyond 10 with the old offset") << QStringList{"--humidity", "50", "--hum-offset", "9"}
                                                       << QStringList{"--hum-ref", "61", "--window", "1"} << 2
                                                       << "humidity offset would be 11.000 %Rh, outside -10 to 10"
                                                       << "outcome:     offset out of range";
        QTest::newRow("dry run") << QStringList{"--temp", "24.30"} << (t25 + QStringList{"--dry-run"}) << 0 << ""
                                 << "offset 0.00 -> 0.70 ℃, would be written";
        QTest::newRow("silent") << QStringList{"--fault", "silent"} << t25 << 1 << "station 1: no answer"
                                << "outcome:     no answer";
        QTest::newRow("another station") << QStringList{} << (t25 + QStringList{"--station", "7"}) << 1
                                         << "station 7: no answer" << "outcome:     no answer";
    }
    void writesNothing()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, says);
        QFETCH(QString, summary);
        SimProcess sim;
        QVERIFY2(sim.start(simArgs << "--log"), qPrintable(sim.errorString()));
        const CliRun r = runCli(QStringList{"calibrate", "--port", sim.linkPath()} + args);
        QVERIFY2(r.code == code, r.said());
        QVERIFY2(r.err.contains(says) && (code != 0 || r.err.isEmpty()), r.said());
        QVERIFY2(r.out.contains(summary), r.said());
        QVERIFY(requestsSeen(sim) > 0);
        QCOMPARE(writesSeen(sim), QStringList());
    }

    // The write took, but the sensor still creeps (0.02 ℃ a second within
    // the spread): the mean after it misses the reference, and it says so.
    void readingsDoNotConfirm()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--temp", "20", "--settle-to", "25,55.30", "--settle-s", "250", "--log"}), qPrintable(sim.errorString()));
        const CliRun r = runCli({"calibrate", "--port", sim.linkPath(), "--temp-ref", "24", "--window", "2"});
        QVERIFY2(r.code == 1, r.said());
        QCOMPARE(writesSeen(sim).size(), 1);
        QVERIFY2(r.err.contains(QStringLiteral("the offsets were written, but the readings do not confirm them: "
                                               "temperature mean 24.")),
                 r.said());
        QVERIFY2(r.out.contains(QStringLiteral(", written and read back\n")) && r.out.contains(QStringLiteral("more than 0.025 ℃ of the reference"))
                     && r.out.contains(QStringLiteral("outcome:     not confirmed")),
                 r.said());
    }

    // The word 0xFFFF: -0.01 near 0, where a reading of -0.01 is to be
    // expected, and no reading elsewhere, on which nothing is written.
    void noReadingWord_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("refs");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("key");  // temp or hum
        QTest::addColumn<QString>("taken"); // how the reads counted
        QTest::addColumn<QStringList>("writes");
        QTest::newRow("ice point, -0.01 ℃") << QStringList{"--temp", "-0.01"} << QStringList{"--temp-ref", "0"} << 0 << "temp"
                                           << "0.00" << QStringList{"FA 06 0A 00 00 00"};
        QTest::newRow("humidity stuck, against 5 %Rh") << QStringList{"--humidity", "655.35"} << QStringList{"--hum-ref", "5", "--settle-timeout", "3"}
                                                      << 1 << "hum" << "failed read" << QStringList{};
    }
    void noReadingWord()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, refs);
        QFETCH(int, code);
        QFETCH(QString, key);
        QFETCH(QString, taken);
        QFETCH(QStringList, writes);
        SimProcess sim;
        QVERIFY2(sim.start(simArgs << "--log"), qPrintable(sim.errorString()));
        const CliRun r = runCli(QStringList{"calibrate", "--port", sim.linkPath(), "--window", "1", "--json"} + refs);
        QVERIFY2(r.code == code, r.said());
        QCOMPARE(writesSeen(sim), writes);
        const QJsonObject o = jsonOf(r);
        QVERIFY2(o.value(key + "_ffff_reads").toInt() >= 2, r.said());
        QCOMPARE(o.value(key + "_ffff_as").toString(), taken);
        if (code != 0)
            QCOMPARE(o.value("outcome").toString(), QStringLiteral("did not settle"));
    }

    // Two sensors on one line: settling reads the one at --station, but
    // the write through 250 would reach both; refused, nothing written.
    void sharedLine()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--temp", "24.30", "--second-address", "12", "--log"}), qPrintable(sim.errorString()));
        const CliRun r = runCli({"calibrate", "--port", sim.linkPath(), "--temp-ref", "25", "--window", "1", "--json"});
        QVERIFY2(r.code == 1, r.said());
        QCOMPARE(writesSeen(sim), QStringList());
        const QJsonObject o = jsonOf(r);
        QCOMPARE(o.value("outcome").toString(), QStringLiteral("write refused"));
        QCOMPARE(o.value("exit").toInt(), 1);
        QVERIFY2(o.value("error").toString().contains(QStringLiteral("wire one sensor at a time; the temperature offset was not written")), r.said());
        QVERIFY2(r.err.contains(o.value("error").toString()), r.said());
    }

    // The adapter pulled out while it settles: the reads go on once a
    // second, and the window starts again when it is back; or, never
    // back, it gives up at the timeout with nothing written.
    void unplugDuringSettle_data()
    {
        QTest::addColumn<bool>("back");
        QTest::newRow("plugged in again") << true;
        QTest::newRow("not again") << false;
    }
    void unplugDuringSettle()
    {
        QFETCH(bool, back);
        Background b;
        QVERIFY2(b.start({"--temp", "20"}, {"--temp-ref", "25", "--window", "2", "--settle-timeout", back ? "20" : "5"}),
                 qPrintable(b.sim.errorString()));
        SimProcess &sim = b.sim;
        const QString &csv = b.csv;
        QTRY_VERIFY(csvRows(csv).size() >= 2);
        QVERIFY(sim.stop());
        QTRY_VERIFY_WITH_TIMEOUT(csvRows(csv).filter(QStringLiteral(",port lost,25,,settle,")).size() >= 2, 5000);
        // Another sensor on the same cable: only its readings may count.
        if (back)
            QVERIFY2(sim.start({"--temp", "24.30", "--log"}), qPrintable(sim.errorString()));
        const CliRun r = finishCli(b.run, 30000);
        QVERIFY2(r.err.contains(QStringLiteral("port lost; trying it again once a second")), r.said());
        const QStringList rows = csvRows(csv);
        QVERIFY2(rows.mid(1, 1).filter(QStringLiteral(",20.00,55.30,0.00,0.00,9600,,25,,settle,")).size() == 1, qPrintable(rows.join('\n')));
        if (back) {
            QVERIFY2(r.code == 0 && r.err.contains(QStringLiteral("is back")), r.said());
            QCOMPARE(writesSeen(sim), QStringList{"FA 06 0A 00 00 46"});
            QVERIFY2(r.out.contains(QStringLiteral("before: mean 24.300 ℃")), r.said());
        } else {
            QVERIFY2(r.code == 1 && r.err.contains(QStringLiteral("did not settle within 0:05")), r.said());
            QVERIFY2(rows.value(rows.size() - 2).endsWith(QLatin1String(",port lost,25,,settle,")), qPrintable(rows.join('\n')));
            QVERIFY2(rows.last().endsWith(QLatin1String(",25,,summary,did not settle")), qPrintable(rows.join('\n')));
            QVERIFY2(!simLog(sim).contains(QStringLiteral("rx FA 06")), qPrintable(simLog(sim)));
        }
    }

    // The adapter pulled out while the offsets are checked: the check
    // starts again once it is back; never back, it gives up after the
    // settle limit, the offsets written but not confirmed.
    void unplugDuringCheck_data()
    {
        QTest::addColumn<bool>("back");
        QTest::newRow("plugged in again") << true;
        QTest::newRow("not again") << false;
    }
    void unplugDuringCheck()
    {
        QFETCH(bool, back);
        Background b;
        QVERIFY2(b.start({"--temp", "24.30"}, {"--temp-ref", "25", "--window", "2", "--settle-timeout", back ? "30" : "6"}),
                 qPrintable(b.sim.errorString()));
        SimProcess &sim = b.sim;
        const QString &csv = b.csv;
        QTRY_VERIFY_WITH_TIMEOUT(csvRows(csv).filter(QStringLiteral(",verify")).size() >= 1, 15000);
        QVERIFY(sim.stop());
        QTRY_VERIFY_WITH_TIMEOUT(csvRows(csv).filter(QStringLiteral(",port lost,25,,verify,")).size() >= 2, 5000);
        if (back) // the same sensor, with the offset it took
            QVERIFY2(sim.start({"--temp", "24.30", "--temp-offset", "0.70", "--log"}), qPrintable(sim.errorString()));
        const CliRun r = finishCli(b.run, 30000);
        QVERIFY2(r.err.contains(QStringLiteral("port lost; trying it again once a second")), r.said());
        if (back) {
            QVERIFY2(r.code == 0 && r.err.contains(QStringLiteral("is back")) && r.out.contains(QStringLiteral("outcome:     confirmed")),
                     r.said());
            const QStringList rows = csvRows(csv);
            QVERIFY2(rows.value(rows.size() - 2).endsWith(QLatin1String(",,25,,verify,")), qPrintable(rows.join('\n')));
        } else {
            QVERIFY2(r.code == 1 && r.err.contains(QStringLiteral("the offsets were written, but could not be checked within 0:06: port lost")),
                     r.said());
            QVERIFY2(r.out.contains(QStringLiteral("offset 0.00 -> 0.70 ℃, written and read back"))
                         && r.out.contains(QStringLiteral("outcome:     not confirmed")),
                     r.said());
        }
    }

    // Ctrl-C before the write writes nothing; after it, the summary says
    // what was written.
    void interrupted_data()
    {
        QTest::addColumn<QString>("phase"); // the rows to wait for
        QTest::addColumn<QString>("says");
        QTest::newRow("while it settles") << "settle" << "interrupted; nothing written";
        QTest::newRow("while it checks") << "verify" << "interrupted while checking; the offsets written stay in the sensor";
    }
    void interrupted()
    {
        QFETCH(QString, phase);
        QFETCH(QString, says);
        Background b;
        QVERIFY2(b.start({"--temp", "24.30"}, {"--temp-ref", "25", "--window", "3"}), qPrintable(b.sim.errorString()));
        SimProcess &sim = b.sim;
        const QString &csv = b.csv;
        QTRY_VERIFY_WITH_TIMEOUT(csvRows(csv).filter("," + phase).size() >= 1, 10000);
        ::kill(pid_t(b.run.processId()), SIGINT);
        const CliRun r = finishCli(b.run, 10000);
        QVERIFY2(r.code == 1 && r.err.contains(says) && r.out.contains(QStringLiteral("outcome:     interrupted")), r.said());
        if (phase == QLatin1String("settle")) {
            QCOMPARE(writesSeen(sim), QStringList());
        } else {
            QCOMPARE(writesSeen(sim), QStringList{"FA 06 0A 00 00 46"});
            QVERIFY2(r.out.contains(QStringLiteral("offset 0.00 -> 0.70 ℃, written and read back")), r.said());
        }
    }
};

QTEST_GUILESS_MAIN(TestCliCalibrate)
#include "tst_cli_calibrate.moc"
