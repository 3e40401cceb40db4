// The calibration record: a point as one JSON line with its figures, read
// back as written, and the records that are refused.
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include "calibration_record.h"

namespace {

// Each call makes a new id, so two points from here differ in it even when all the rest is alike.
cli::Point examplePoint(const QString &sensor = QStringLiteral("SN-0042"))
{
    cli::Point p;
    p.id = cli::newPointId();
    p.phase = QStringLiteral("as-found");
    p.command = QStringLiteral("check");
    p.started = QStringLiteral("2027-01-15T10:00:00.000+08:00");
    p.finished = QStringLiteral("2027-01-15T10:01:00.000+08:00");
    p.sensorId = sensor;
    p.model = QStringLiteral("HT7250");
    p.source = {{QStringLiteral("COM1"), 1, QStringLiteral("/dev/ttyUSB0")}, 9600, 1};
    p.lab.labName = QStringLiteral("Calibration lab 3");
    p.lab.refId = QStringLiteral("REF-07");
    // The uncertainty is kept as text, so that "0.10" does not come back as 0.1.
    p.lab.refTempUncertainty = QStringLiteral("0.10");
    p.operatorName = QStringLiteral("王芳");
    p.windowSeconds = 60;
    p.reads = 5;
    p.noReading = 2;
    // Index 0 is temperature. The readings are hundredths with a mean of 12507 / 5 = 2501.4, so
    // 25.014 ℃ and an error of 0.014. Index 1, humidity, stays empty.
    p.quantity[0] = cli::judge(QStringLiteral("25.00"), {2501, 2502, 2501, 2502, 2501}, p.lab, 0, 0.05);
    return p;
}

// The file is opened without text mode, so line ends such as "\r\n" reach the disk as given on
// each platform. A write cut short counts as a failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened gives the same empty result as an empty one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Records are made with pointLine and appendPoint and come back through readRecord. The tables of
// refuses and accepts put raw bytes on disk instead, to reach states that appending alone would
// not give.
class TestCalibrationRecord : public QObject
{
    Q_OBJECT
private slots:
    void pointReadsBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("record.jsonl"));
        const cli::Point p = examplePoint();
        QString error;
        // The directory is new and empty, so this first append also has to create the file.
        QVERIFY2(cli::appendPoint(path, cli::pointLine(p), &error), qPrintable(error));
        cli::Point left = examplePoint();
        left.id = cli::newPointId();
        left.phase = QStringLiteral("as-left");
        left.asFound = p.id;
        // Offsets are set in hundredths and written in units: the -1 below is read back as -0.01.
        left.quantity[0]->offsetOld = 0;
        left.quantity[0]->offsetNew = -1;
        QVERIFY2(cli::appendPoint(path, cli::pointLine(left), &error), qPrintable(error));
        // The line end matters: it tells a finished last line from a torn one.
        QVERIFY(readFile(path).endsWith("}\n"));

        const cli::RecordRead r = cli::readRecord(path);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.points.size(), 2);
        const QJsonObject o = r.points[0];
        QCOMPARE(o.value("format").toString(), QStringLiteral("ht7250-calibration"));
        QCOMPARE(o.value("schema").toInt(), 1);
        QCOMPARE(o.value("id").toString(), p.id);
        // A JSON null and a missing key differ: isNull is false for an absent value, so the key
        // must be there even with nothing to refer to.
        QVERIFY(o.value("as_found").isNull());
        QCOMPARE(o.value("sensor_id").toString(), QStringLiteral("SN-0042"));
        QCOMPARE(o.value("operator").toString(), QStringLiteral("王芳"));
        QCOMPARE(o.value("device").toString(), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(o.value("no_reading_reads").toInt(), 2);
        // The default is true, so a missing key fails here instead of passing for false.
        QCOMPARE(o.value("ref_expired").toBool(true), false);
        // Typed figures keep their digits.
        QCOMPARE(o.value("temp_ref").toString(), QStringLiteral("25.00"));
        QCOMPARE(o.value("temp_ref_uncertainty").toString(), QStringLiteral("0.10"));
        QCOMPARE(o.value("temp_tolerance").toString(), QStringLiteral("0.3"));
        // The budget by name (see tst_uncertainty for its arithmetic).
        QCOMPARE(o.value("temp_mean").toDouble(), 25.014);
        QCOMPARE(o.value("temp_error").toDouble(), 0.014);
        // Half of the 0.10 stated for the reference, which holds for k = 2.
        QCOMPARE(o.value("temp_u_reference").toDouble(), 0.05);
        // This agrees with a step of 0.01 spread evenly: 0.01 / √12 = 0.00289.
        QCOMPARE(o.value("temp_u_resolution").toDouble(), 0.0029);
        // The squared deviations add up to 1.2 square hundredths; √(1.2 / 4) / √5 is 0.245
        // hundredths, or 0.0024.
        QCOMPARE(o.value("temp_u_mean").toDouble(), 0.0024);
        QCOMPARE(o.value("temp_u_combined").toDouble(), 0.0502);
        QCOMPARE(o.value("temp_k").toDouble(), 2.0);
        // Twice 0.0502 is 0.1004, which rounding to the nearest would show as 0.100; the record
        // must give 0.101.
        QCOMPARE(o.value("temp_uncertainty").toDouble(), 0.101);
        QCOMPARE(o.value("temp_conformity").toString(), QStringLiteral("pass"));
        QCOMPARE(o.value("rule").toString(), QStringLiteral("simple"));
        QVERIFY(!o.contains("hum_ref")); // humidity not checked
        QCOMPARE(r.points[1].value("as_found").toString(), p.id);
        QCOMPARE(r.points[1].value("temp_offset_new").toDouble(), -0.01);
        QVERIFY(r.points[0].value("id") != r.points[1].value("id"));
    }

    void judges_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("uncertainty");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("conformity");
        // Readings 55.00 to 55.20 %Rh, mean 55.100, tolerance 3.
        QTest::newRow("inside") << "55.30" << "1.0" << "simple" << "-0.200" << "pass";
        // 55.10 - 51.10 is 4.00, more than the 3 allowed. The error is reading less reference, so
        // a sensor that reads high has a positive one.
        QTest::newRow("as found, outside") << "51.10" << "1.0" << "simple" << "4.000" << "fail";
        // The error of 2.20 is within 3, but by less than the uncertainty of about 1.0, so the
        // guard band leaves it open. The simple rule would pass it.
        QTest::newRow("guard band, near the edge") << "52.90" << "1.0" << "guard-band" << "2.200" << "indeterminate";
        // Without a stated uncertainty there is no budget, yet the simple rule can still judge the
        // error.
        QTest::newRow("no uncertainty stated") << "55.10" << "" << "simple" << "0.000" << "pass";
    }
    void judges()
    {
        QFETCH(QString, reference);
        QFETCH(QString, uncertainty);
        QFETCH(QString, rule);
        QFETCH(QString, error);
        QFETCH(QString, conformity);
        cli::LabSettings lab;
        lab.refHumUncertainty = uncertainty;
        // ruleNamed gives an optional, dereferenced here without a check, so a row may use only
        // names that it knows.
        lab.rule = *calibration::ruleNamed(rule.toStdString());
        const cli::QuantityPoint q = cli::judge(reference, {5500, 5510, 5520, 5510, 5510}, lab, 1, 0.2);
        // Compared as text with three decimals, so that rounding noise in the double does not
        // count but the sign does.
        QCOMPARE(QString::number(q.error, 'f', 3), error);
        QCOMPARE(QLatin1String(calibration::conformityName(q.conformity)), conformity);
        QCOMPARE(q.budget.has_value(), !uncertainty.isEmpty());
        QCOMPARE(q.tolerance, QStringLiteral("3"));
    }

    void refuses_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        const QByteArray one = cli::pointLine(examplePoint()).toUtf8() + '\n';
        QTest::newRow("torn") << one + one.left(40) << "is torn: its last line is cut short";
        // The good line after the damaged one does not save the record, and the message counts
        // lines from 1.
        QTest::newRow("a line damaged") << one + "{\"format\":\"ht7250-cal\n" + one << "line 2 is not a JSON object";
        QTest::newRow("a CSV") << QByteArray("time,port,station\r\n") << "line 1 is not a JSON object";
        QTest::newRow("JSON of another program") << QByteArray("{\"port\":\"COM1\"}\n")
                                                 << "line 1 is not of the format \"ht7250-calibration\"";
        // This relies on the line holding the schema with no blank after the colon. If nothing
        // were replaced, the record would read without an error and the row would fail.
        QByteArray newer = one;
        newer.replace("\"schema\":1", "\"schema\":2");
        QTest::newRow("a newer schema") << one + newer << "line 2 is of schema 2, and this ht7250 knows schema 1";
        QTest::newRow("another sensor") << one + cli::pointLine(examplePoint("SN-0043")).toUtf8() + '\n'
                                        << "is the record of sensor SN-0042, but";
    }
    void refuses()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("record.jsonl"));
        QVERIFY(writeFile(path, bytes));
        const cli::RecordRead r = cli::readRecord(path);
        QVERIFY2(r.error.contains(error), qPrintable(r.error));
        // A refused record gives no points at all, not even the good ones before the fault.
        QVERIFY(r.points.isEmpty());
        // Reading must leave a refused file byte for byte as it was.
        QCOMPARE(readFile(path), bytes);
    }

    void accepts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("points");
        const QByteArray one = cli::pointLine(examplePoint()).toUtf8();
        QTest::newRow("empty") << QByteArray() << 0;
        // The "\r" before each line end must not spoil the JSON or make the last line look torn.
        QTest::newRow("edited on Windows") << one + "\r\n" + one + "\r\n" << 2;
    }
    void accepts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, points);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("record.jsonl"));
        QVERIFY(writeFile(path, bytes));
        const cli::RecordRead r = cli::readRecord(path);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.points.size(), points);
        // A record that is not there yet is no error, so a caller can read before the first point
        // is appended.
        QVERIFY(cli::readRecord(dir.filePath(QStringLiteral("absent.jsonl"))).error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCalibrationRecord)
#include "tst_calibration_record.moc"
