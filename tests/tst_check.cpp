// ht7250 check and calibrate --record against ht7250-sim through the real
// serial layer, as a lab files a calibration: points appended run by run,
// as found and as left, judged by the lab's tolerances and rule, and the
// certificate of the record they build; and what is refused before
// anything is sent.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "cli_record.h"
#include "cli_run.h"
#include "needs.h"
#include "sim_process.h"

namespace {

// The lab settings that initTestCase writes to disk. Later expectations lean on these values:
// tolerances of 0.3 ℃ and 3 %Rh, uncertainties of 0.10 and 1.0 behind the expected 0.101 and
// 1.001, and the names REF-07 and CAL-2026-0193. The due date lies far ahead so that only a test
// that overrides it meets an expired reference.
const QByteArray LabIni = "[lab]\n"
                          "name = Calibration lab 3\n"
                          "address = \"Building 2, Room 114\"\n"
                          "[reference]\n"
                          "id = REF-07\n"
                          "serial = 4471-22\n"
                          "certificate = CAL-2026-0193\n"
                          "due = 2099-06-30\n"
                          "temp_uncertainty = 0.10\n"
                          "hum_uncertainty = 1.0\n"
                          "[decision]\n"
                          "rule = simple\n"
                          "temp_tolerance = 0.3\n"
                          "hum_tolerance = 3\n";

// Reads a record as one JSON object per line and skips empty lines, such as the one after the last
// newline. A file that cannot be opened gives an empty list, and a line that does not parse gives
// an empty object that still counts, so a size check sees it.
QList<QJsonObject> points(const QString &path)
{
    QList<QJsonObject> list;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return list;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.isEmpty())
            list << QJsonDocument::fromJson(line).object();
    return list;
}

// A file that cannot be opened gives an empty array, which compares equal to the content of an
// empty file. A caller that must tell the two apart has to ask for the file's existence as well.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fixes the number of decimals so that figures can be compared as text, without floating-point
// noise. A missing key, a string or a JSON null comes out as "null", so it cannot pass for 0.000.
QString num(const QJsonObject &o, const char *key, int decimals)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? QString::number(v.toDouble(), 'f', decimals) : QStringLiteral("null");
}

// Looks for a function 06 write sent to address 250 (FA). A write to the sensor's own address
// would not match, and the simulator has to run with --log for its requests to be there to search.
bool wrote(SimProcess &sim) { return simLog(sim).contains(QStringLiteral("rx FA 06")); }

} // namespace

// The tests share one folder and one lab file, and each starts simulators of its own. Records are
// appended to, so two tests that used the same file name here would see each other's points.
class TestCheck : public QObject
{
    Q_OBJECT
private:
    // Lives as long as the test object, and its content is removed with it. The names used in it
    // differ from test to test and, in noReadingWordCounted, from row to row.
    QTemporaryDir dir;
    QString lab;

    QString path(const QString &name) const { return dir.filePath(name); }
    // The options common to the recording runs, put after a test's own. The window of one second
    // keeps a run short, and the operator's name is not ASCII so that its way through the command
    // line and the record is tested too.
    QStringList labArgs(const QString &record) const
    {
        return {"--lab", lab, "--record", record, "--sensor-id", "SN-0042", "--operator", "王芳", "--window", "1"};
    }

private slots:
    void initTestCase()
    {
        lab = path(QStringLiteral("lab.ini"));
        QFile f(lab);
        // A short write fails here as well as a failed open. When initTestCase fails, Qt Test does
        // not run the test functions, so none of them meets half a lab file.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(LabIni) == LabIni.size());
    }

    // Three salts and a temperature point, one run each, build one record;
    // check writes nothing. Then one certificate of all four.
    void threeSaltsAndATemperature()
    {
        // The four runs append to this one file, which does not exist before the first of them.
        // The checks below depend on that: four lines, in the order of the runs.
        const QString record = path(QStringLiteral("SN-0042.jsonl"));
        // The simulator's and the command's arguments for one run, with the figures expected of
        // it. The error is the mean less the reference: 75.900 - 75.30 = 0.600.
        struct Point {
            QStringList sim, ref;
            const char *key, *mean, *error;
        };
        // The order matters: the checks below take indexes 0 to 2 for humidity and 3 for
        // temperature. A new humidity point has to go before the last entry, and the limits with
        // it.
        const Point runs[] = {
            {{"--humidity", "11.50"}, {"--hum-ref", "11.30"}, "hum", "11.500", "0.200"},
            {{"--humidity", "33.20"}, {"--hum-ref", "33.00"}, "hum", "33.200", "0.200"},
            {{"--humidity", "75.90"}, {"--hum-ref", "75.30"}, "hum", "75.900", "0.600"},
            {{"--temp", "25.05"}, {"--temp-ref", "25.00"}, "temp", "25.050", "0.050"},
        };
        for (const Point &p : runs) {
            // A new simulator for each point, so that nothing is carried from run to run except
            // the record file.
            SimProcess sim;
            QVERIFY2(sim.start(p.sim + QStringList{"--log"}), qPrintable(sim.errorString()));
            const CliRun r = runCli(QStringList{"check", "--port", sim.linkPath(), "--json"} + p.ref + labArgs(record));
            QVERIFY2(r.code == 0, r.said());
            QVERIFY2(!wrote(sim), qPrintable(simLog(sim)));
            const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
            const QString k = QLatin1String(p.key);
            QCOMPARE(o.value(k + "_as_found_conformity").toString(), QStringLiteral("pass"));
            QCOMPARE(num(o, qPrintable(k + "_as_found_error"), 3), QLatin1String(p.error));
        }
        const QList<QJsonObject> list = points(record);
        QCOMPARE(list.size(), 4);
        for (int i = 0; i < 4; ++i) {
            const QJsonObject &o = list[i];
            const QString k = QLatin1String(runs[i].key) + QLatin1Char('_');
            QCOMPARE(o.value("phase").toString(), QStringLiteral("as-found"));
            QCOMPARE(o.value("command").toString(), QStringLiteral("check"));
            QCOMPARE(o.value("sensor_id").toString(), QStringLiteral("SN-0042"));
            QCOMPARE(o.value("operator").toString(), QStringLiteral("王芳"));
            QCOMPARE(o.value("ref_certificate").toString(), QStringLiteral("CAL-2026-0193"));
            // toString() gives an empty string for a JSON number, so this holds only if the record
            // keeps the reference as text. As a number, 11.30 would have lost its last zero.
            QCOMPARE(o.value(k + "ref").toString(), runs[i].ref[1]); // as typed
            QCOMPARE(num(o, qPrintable(k + "mean"), 3), QLatin1String(runs[i].mean));
            // Still readings: the reference and the resolution alone.
            QCOMPARE(num(o, qPrintable(k + "uncertainty"), 3), i < 3 ? QStringLiteral("1.001") : QStringLiteral("0.101"));
            QCOMPARE(o.value(k + "conformity").toString(), QStringLiteral("pass"));
            // The window lasts a second, so it has to hold more than one read; a mean of a single
            // reading would not show that the sensor was still.
            QVERIFY(o.value("reads").toInt() >= 2);
            // A run with one reference leaves the other quantity's key out altogether, rather than
            // writing it as null or empty.
            QVERIFY(!o.contains(QLatin1String(i < 3 ? "temp_ref" : "hum_ref")));
        }

        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty())
            HT_MISSING("pdftotext (poppler-utils)");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The command has to make its PDF without a Qt platform named from outside. Left in, a
        // setting made for the test run would hide a certificate command that cannot do without
        // it.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        const CliRun c = runCli({"certificate", record, "--out", path("SN-0042.pdf")}, env);
        QVERIFY2(c.code == 0, c.said());
        QProcess p;
        // With -layout the cells of a table row stay on one line of text, and "-" sends that text
        // to stdout. The row checks below need both.
        p.start(pdftotext, {"-layout", path("SN-0042.pdf"), "-"});
        QVERIFY(p.waitForFinished(30000));
        // Runs of spaces and tabs become one space, while line breaks are kept. A match below
        // therefore has to come from a single row and cannot be pieced together from two.
        const QString rows = QString::fromUtf8(p.readAllStandardOutput()).replace(QRegularExpression("[ \t]+"), " ");
        for (const char *row : {"湿度 / Humidity 11.30 %Rh 校准前 / as found 11.500 +0.200 1.001 ±3 合格 / pass",
                                   "湿度 / Humidity 33.00 %Rh 校准前 / as found 33.200 +0.200 1.001 ±3 合格 / pass",
                                   "湿度 / Humidity 75.30 %Rh 校准前 / as found 75.900 +0.600 1.001 ±3 合格 / pass",
                                   "温度 / Temperature 25.00 ℃ 校准前 / as found 25.050 +0.050 0.101 ±0.3 合格 / pass"})
            QVERIFY2(rows.contains(QString::fromUtf8(row)), qPrintable(QString::fromUtf8(row) + "\nin:\n" + rows));
    }

    // A salt found 4.2 %Rh high, outside ±3; calibrate writes -4.20 and the
    // sensor is left within it. Two points, the as-left naming its as-found.
    void asFoundOutsideAsLeftInside()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--humidity", "15.50", "--log"}), qPrintable(sim.errorString()));
        const QString record = path(QStringLiteral("calibrated.jsonl")), csv = path(QStringLiteral("calibrated.csv"));
        const CliRun r = runCli(QStringList{"calibrate", "--port", sim.linkPath(), "--hum-ref", "11.30", "--csv", csv, "--json"}
                                + labArgs(record));
        QVERIFY2(r.code == 0, r.said());
        // The reading is 15.50 against 11.30, so the offset is -4.20, sent as hundredths: -420 is
        // 65536 - 420 = 65116, or FE 5C, in register 0A 02. The frame's CRC is left out of the
        // comparison.
        QVERIFY2(simLog(sim).contains(QStringLiteral("rx FA 06 0A 02 FE 5C")), qPrintable(simLog(sim)));
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        QCOMPARE(o.value("hum_as_found_conformity").toString(), QStringLiteral("fail"));
        QCOMPARE(num(o, "hum_as_found_error", 3), QStringLiteral("4.200"));
        QCOMPARE(o.value("hum_as_left_conformity").toString(), QStringLiteral("pass"));
        // With the new offset the simulator reads 15.50 - 4.20 = 11.30, exactly the reference, so
        // the error left is zero.
        QCOMPARE(num(o, "hum_as_left_error", 3), QStringLiteral("0.000"));
        QVERIFY2(r.err.isEmpty() || !r.err.contains(QStringLiteral("cannot write")), r.said());

        const QList<QJsonObject> list = points(record);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].value("phase").toString(), QStringLiteral("as-found"));
        QCOMPARE(list[0].value("hum_conformity").toString(), QStringLiteral("fail"));
        QCOMPARE(num(list[0], "hum_offset_old", 2), QStringLiteral("0.00"));
        QCOMPARE(list[1].value("phase").toString(), QStringLiteral("as-left"));
        // The two points are tied by the id of the first, not by their place in the file, so the
        // pair can still be found after other points are appended.
        QCOMPARE(list[1].value("as_found").toString(), list[0].value("id").toString());
        // The as-left point keeps the offset from before the write beside the new one, so the
        // change can be read from that point alone.
        QCOMPARE(num(list[1], "hum_offset_old", 2), QStringLiteral("0.00"));
        QCOMPARE(num(list[1], "hum_offset_new", 2), QStringLiteral("-4.20"));
        QCOMPARE(num(list[1], "hum_mean", 3), QStringLiteral("11.300"));
        QCOMPARE(list[1].value("hum_conformity").toString(), QStringLiteral("pass"));

        // The CSV: the references as typed on every row, the phase, and the
        // outcome in its last row.
        const QStringList rows = csvRows(csv);
        // value(0) gives an empty string when there is no CSV, so a missing file fails here,
        // before rows.last() below is called on an empty list.
        QVERIFY2(rows.value(0).endsWith(QLatin1String(",temp_ref,hum_ref,phase,outcome")), qPrintable(rows.value(0)));
        // Leaves out the header and the last row: of 10 rows, mid(1, 8) gives rows 1 to 8. The
        // empty field before 11.30 is the temperature reference that was not given, and the line
        // ends in an empty outcome.
        for (const QString &row : rows.mid(1, rows.size() - 2))
            QVERIFY2(row.contains(QRegularExpression(QStringLiteral(",,11\\.30,(settle|verify),$"))), qPrintable(row));
        QVERIFY2(rows.last().contains(QRegularExpression(QStringLiteral(",,11\\.30,summary,.*as found fail.*as left pass"))),
                 qPrintable(rows.last()));
    }

    // The guard band: pass only with U inside the tolerance, fail only
    // with U outside it; between, indeterminate. U is 1.001 %Rh here.
    void decisionRule_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("measured"); // against 11.30, ±3
        QTest::addColumn<QString>("conformity");
        QTest::newRow("simple, 2.5 off") << "simple" << "13.80" << "pass";
        // 13.80 - 11.30 = 2.5. With U added it is 3.501, beyond 3, and with U taken off 1.499,
        // within 3, so neither verdict holds. The simple rule passes the same reading.
        QTest::newRow("guard band, 2.5 off") << "guard-band" << "13.80" << "indeterminate";
        // 3.5 is outside the tolerance by itself, but 3.5 - 1.001 = 2.499 is inside, so the guard
        // band does not call it a fail.
        QTest::newRow("guard band, 3.5 off") << "guard-band" << "14.80" << "indeterminate";
        // 1.9 + 1.001 = 2.901 is still within 3, hence a pass. In the next row 4.2 - 1.001 = 3.199
        // is beyond 3, hence a fail.
        QTest::newRow("guard band, 1.9 off") << "guard-band" << "13.20" << "pass";
        QTest::newRow("guard band, 4.2 off") << "guard-band" << "15.50" << "fail";
    }
    void decisionRule()
    {
        QFETCH(QString, rule);
        QFETCH(QString, measured);
        QFETCH(QString, conformity);
        SimProcess sim;
        QVERIFY2(sim.start({"--humidity", measured}), qPrintable(sim.errorString()));
        // A folder for each row, so the record starts empty and its first point is this row's own.
        // In the shared folder the points of earlier rows would come first.
        QTemporaryDir here;
        const QString record = here.filePath(QStringLiteral("r.jsonl"));
        // The lab file names the simple rule, so the guard-band rows also show that --rule on the
        // command line goes before it.
        const CliRun r = runCli(QStringList{"check", "--port", sim.linkPath(), "--hum-ref", "11.30", "--rule", rule}
                                + labArgs(record));
        // The exit code is 0 for fail and indeterminate too: it tells that the check was carried
        // out, not how the sensor was judged.
        QVERIFY2(r.code == 0, r.said());
        QVERIFY2(r.out.contains(QStringLiteral(": %1 (%2 rule)").arg(conformity, rule)), r.said());
        QCOMPARE(points(record).value(0).value("hum_conformity").toString(), conformity);
        QCOMPARE(points(record).value(0).value("rule").toString(), rule);
    }

    // Refused with exit 2 before the port is opened: nothing sent, the
    // record as it was.
    void refusedBeforeSending_data()
    {
        QTest::addColumn<QByteArray>("record"); // what is in it; null: none
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says");
        // LAB and RECORD are placeholders that the test replaces with real paths. The replacement
        // heeds case, so the options --lab and --record stay as they are.
        const QStringList base{"--lab", "LAB", "--record", "RECORD", "--hum-ref", "55.30", "--window", "1"};
        const QStringList sensor{"--sensor-id", "SN-0042"};
        QTest::newRow("an expired reference") << QByteArray() << (base + sensor + QStringList{"--ref-due", "2020-01-01"})
                                              << "the reference REF-07 was due for calibration on 2020-01-01 and has expired";
        QTest::newRow("a torn record") << QByteArray("{\"format\":\"ht7250-calibration\",\"schema\":1,") << base + sensor
                                       << "is torn: its last line is cut short";
        QTest::newRow("a CSV for a record") << QByteArray("time,port\r\n1,2\r\n") << base + sensor
                                            << "is not a calibration record of ht7250";
        QTest::newRow("no sensor id") << QByteArray() << base << "--record needs --sensor-id";
        // Leaves out --lab, so nothing supplies the uncertainty that the lab file would have
        // given.
        QTest::newRow("no uncertainty of the reference")
            << QByteArray() << (QStringList{"--record", "RECORD", "--hum-ref", "55.30"} + sensor)
            << "--record needs the reference's uncertainty in humidity";
    }
    void refusedBeforeSending()
    {
        QFETCH(QByteArray, record);
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        SimProcess sim;
        QVERIFY2(sim.start({"--log"}), qPrintable(sim.errorString()));
        QTemporaryDir here;
        const QString file = here.filePath(QStringLiteral("record.jsonl"));
        // Null, not empty, means that there is no file. The same test decides below whether the
        // file may exist after the run.
        if (!record.isNull()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(record) == record.size());
        }
        args.replaceInStrings(QStringLiteral("RECORD"), file).replaceInStrings(QStringLiteral("LAB"), lab);
        // Both commands have to refuse in the same words. The second meets the same file and
        // simulator as the first, so the checks after it cover both runs together.
        for (const char *command : {"check", "calibrate"}) {
            const CliRun r = runCli(QStringList{QLatin1String(command), "--port", sim.linkPath()} + args);
            QVERIFY2(r.code == 2 && r.err.contains(says), r.said());
            QCOMPARE(requestsSeen(sim), 0);
            QCOMPARE(bytesOf(file), record.isNull() ? QByteArray() : record);
            // bytesOf() gives the same for a missing file as for an empty one, so only this line
            // notices a refused run that left an empty record behind.
            QCOMPARE(QFileInfo::exists(file), !record.isNull());
        }
    }

    // Near 0 ℃ a reading of -0.01 is the word 0xFFFF; the point counts the
    // reads that held it.
    // The point's figures are of one set of reads, the window's: its count
    // of 0xFFFF reads is of those, however long the phase before it ran (a
    // failed read that starts the window again, or a slow settle).
    void noReadingWordCounted_data()
    {
        QTest::addColumn<QStringList>("sim");
        QTest::newRow("steady") << QStringList{};
        QTest::newRow("a failed read before the window") << QStringList{"--silent-station", "1@2-2"};
    }
    void noReadingWordCounted()
    {
        QFETCH(QStringList, sim);
        SimProcess s;
        QVERIFY2(s.start(QStringList{"--temp", "-0.01"} + sim), qPrintable(s.errorString()));
        // The row's name becomes part of the file name, with dashes for its spaces, so each row
        // has a record of its own and its point is the first in it.
        const QString record = path(QStringLiteral("zero-%1.jsonl").arg(QTest::currentDataTag()).replace(' ', '-'));
        // Without retries the silent answer stays a failed read. A retry could cover it up, and
        // the second row would then test the same as the first.
        const CliRun r = runCli(QStringList{"check", "--port", s.linkPath(), "--temp-ref", "0.00", "--retries", "0"}
                                + labArgs(record));
        QVERIFY2(r.code == 0, r.said());
        const QJsonObject o = points(record).value(0);
        QVERIFY2(o.value("reads").toInt() >= 2, qPrintable(bytesOf(record)));
        // -0.01 ℃ is -1 in hundredths, 0xFFFF as a 16-bit word. The sensor holds it throughout, so
        // the two counts have to agree; reads counted from before the window would make the first
        // one larger.
        QCOMPARE(o.value("no_reading_reads").toInt(), o.value("reads").toInt());
        QCOMPARE(o.value("temp_conformity").toString(), QStringLiteral("pass"));
    }
};

// Runs without a GUI application, so no display is needed. The class is declared in this source
// file, which is why its moc output has to be included below.
QTEST_GUILESS_MAIN(TestCheck)
#include "tst_check.moc"
