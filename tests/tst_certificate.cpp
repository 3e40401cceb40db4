// ht7250 certificate as a technician runs it, read back with a real PDF
// reader (pdftotext, pdfinfo, pdffonts from poppler-utils): one A4 page,
// the record's figures as text, a CJK font embedded; the HTML beside it;
// the records and command lines it refuses, and the library it lives in.
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "calibration_record.h"
#include "cli_run.h"
#include "needs.h"

namespace {

// Searches the PATH and gives an empty string when the program is not found, which initTestCase
// checks before any test uses it.
QString tool(const char *name)
{
    return QStandardPaths::findExecutable(QLatin1String(name));
}

// The companion as a technician starts it: the platform is its own choice
// (on Windows not the tests' offscreen one, which has no fonts there).
CliRun certificate(const QStringList &args)
{
    // A copy of the environment is changed, so the test's own process keeps its setting.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return runCli(QStringList{"certificate"} + args, env);
}

// A reader's output, its runs of blanks and line ends made one blank.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // The wait also fails when the program does not start or takes over 30 s. The text returned
    // then matches no expectation, and the failing check prints it as the reason.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("(%1 failed: %2)").arg(program, QString::fromUtf8(p.readAllStandardError()));
    // The readers pad their columns with runs of blanks. With these made one, "Pages: 1 " matches
    // however wide the column is.
    return QString::fromUtf8(p.readAllStandardOutput()).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

// Builds a point with a single quantity: q is 0 for temperature and 1 for humidity, and the other
// stays empty. The readings are hundredths; the reference is text, so that the certificate can
// show it as typed.
cli::Point point(const QString &phase, int q, const QString &ref, const std::vector<long> &readings)
{
    cli::Point p;
    p.id = cli::newPointId();
    p.phase = phase;
    p.command = QStringLiteral("calibrate");
    p.started = QStringLiteral("2027-01-15T09:12:00.000+08:00");
    p.finished = QStringLiteral("2027-01-15T09:20:00.000+08:00");
    p.sensorId = QStringLiteral("SN-0042");
    p.model = QStringLiteral("HT7250K");
    p.source = {{QStringLiteral("COM1"), 1, QStringLiteral("/dev/ttyUSB0")}, 9600, 1};
    p.lab.labName = QStringLiteral("Calibration lab 3");
    p.lab.labAddress = QStringLiteral("Building 2, Room 114");
    p.lab.refId = QStringLiteral("REF-07");
    p.lab.refSerial = QStringLiteral("4471-22");
    p.lab.refCertificate = QStringLiteral("CAL-2026-0193");
    p.lab.refDue = QStringLiteral("2027-06-30");
    p.lab.refTempUncertainty = QStringLiteral("0.10");
    p.lab.refHumUncertainty = QStringLiteral("1.0");
    p.operatorName = QStringLiteral("王芳");
    p.ambientTemp = QStringLiteral("23.1");
    p.ambientHum = QStringLiteral("45");
    p.windowSeconds = 60;
    p.reads = int(readings.size());
    // The last argument follows the quantity, 0.05 for temperature and 0.2 for humidity, so it
    // must change along with q.
    p.quantity[std::size_t(q)] = cli::judge(ref, readings, p.lab, q, q == 0 ? 0.05 : 0.2);
    return p;
}

} // namespace

// initTestCase writes one record that the later tests read but do not change. They share its
// directory, so each uses output names of its own; refuses works in a fresh directory for each
// row.
class TestCertificate : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;
    QString record;
    QString asFoundId;

    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }

private slots:
    void initTestCase()
    {
        // All three readers are looked for before anything is written, since the PDF checks depend
        // on them.
        if (tool("pdftotext").isEmpty() || tool("pdfinfo").isEmpty() || tool("pdffonts").isEmpty())
            HT_MISSING("pdftotext, pdfinfo and pdffonts (poppler-utils)");
        // A salt found 4.2 %Rh high and left within 0.01, another in
        // tolerance as found, and a temperature point.
        record = path("SN-0042.jsonl");
        // The mean is 6204 / 4 = 1551, so 15.510 against 11.30: +4.210, outside the 3 allowed. The
        // readings after it have a mean of 1129.5, so 11.295 and -0.005.
        cli::Point found = point(QStringLiteral("as-found"), 1, QStringLiteral("11.30"), {1550, 1551, 1552, 1551});
        cli::Point left = point(QStringLiteral("as-left"), 1, QStringLiteral("11.30"), {1129, 1130, 1130, 1129});
        // Kept for htmlAlone: this is the first point in the file, and its id serves as the
        // certificate number when none is given.
        asFoundId = found.id;
        // The id ties the two points together as before and after one adjustment.
        left.asFound = found.id;
        left.quantity[1]->offsetOld = 0;
        // In hundredths, the correction for the 4.21 found; the table of offsets has to show it as
        // -4.21 %Rh.
        left.quantity[1]->offsetNew = -421;
        QString error;
        // The order here is the order of the lines in the record, so the as-found point has to
        // stay first.
        for (const cli::Point &p : {found, left, point(QStringLiteral("as-found"), 1, QStringLiteral("75.30"), {7590, 7591}),
                                    point(QStringLiteral("as-found"), 0, QStringLiteral("25.00"), {2501, 2502, 2501, 2502, 2501})})
            QVERIFY2(cli::appendPoint(record, cli::pointLine(p), &error), qPrintable(error));
    }

    void pdfAndHtml()
    {
        const CliRun r = certificate({record, "--out", path("c.pdf"), "--html", path("c.html"), "--number",
                                 "CAL-2027-0001"});
        QVERIFY2(r.code == 0, r.said());
        // The output is compared whole: the files written, one a line, the PDF before the HTML,
        // and nothing else.
        QCOMPARE(r.out, path("c.pdf") + "\n" + path("c.html") + "\n");

        const QString info = run(tool("pdfinfo"), {path("c.pdf")});
        // The blank after the 1 matters: without it, 10 or 12 pages would match as well.
        QVERIFY2(info.contains(QStringLiteral("Pages: 1 ")), qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("Title: Calibration certificate CAL-2027-0001 ")), qPrintable(info));

        // Every font embedded, a Chinese one among them.
        const QStringList fonts = run(tool("pdffonts"), {path("c.pdf")}).split(QStringLiteral(" CID "));
        // Each piece after the first begins just behind a font's "CID", so more than one piece
        // means that at least one such font is in the file.
        QVERIFY2(fonts.size() > 1, qPrintable(fonts.join('|')));
        QVERIFY2(fonts.join(' ').contains(QRegularExpression(QStringLiteral("WenQuanYi|NotoSansCJK|NotoSerifCJK"))),
                 qPrintable(fonts.join('|')));
        // The first piece holds the table's heading and is skipped. In the others the "yes" right
        // after the encoding Identity-H is the column that says whether the font is embedded.
        for (const QString &f : fonts.mid(1))
            QVERIFY2(f.contains(QStringLiteral("Identity-H yes")), qPrintable(f));

        // The facts as the text flows, the tables' rows as they stand on the page.
        const QString text = run(tool("pdftotext"), {path("c.pdf"), QStringLiteral("-")});
        // With -layout the cells of a table row stay on one line; without it the text may come
        // cell by cell in another order, and the rows below could not be matched.
        const QString rows = run(tool("pdftotext"), {QStringLiteral("-layout"), path("c.pdf"), QStringLiteral("-")});
        // Read inside a function of its own so that the file is closed at once. A file that cannot
        // be opened gives empty text, which the next check catches.
        const QString html = QString::fromUtf8([&] {
            QFile f(path("c.html"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }());
        QVERIFY2(html.contains(QStringLiteral("<meta charset=\"utf-8\">")) && html.contains(QStringLiteral("@media print")),
                 qPrintable(html.left(400)));
        // The HTML's text, as a reader sees it.
        QString htmlText = html.mid(html.indexOf(QStringLiteral("<body>")));
        // A tag becomes a blank and not nothing, or the text of neighbouring cells would run
        // together.
        htmlText.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral(" "));
        // Blanks are joined as run() does it, so the same expected texts serve for the PDF and the
        // HTML.
        htmlText.replace(QStringLiteral("&amp;"), QStringLiteral("&")).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));

        // These are matched as parts of the running text, so each must be written with single
        // blanks, even where the page breaks a line. The date of issue is the day the test runs;
        // the date of calibration comes from the points.
        const QStringList expected{
            "校准证书 / Calibration Certificate",
            "证书编号 / Certificate No.: CAL-2027-0001",
            "Calibration lab 3",
            "Building 2, Room 114",
            "SN-0042, 型号 / model HT7250K",
            "COM1 (/dev/ttyUSB0), 9600 baud",
            "REF-07, 序列号 / serial 4471-22, 溯源证书 / traceable by certificate CAL-2026-0193, 有效期至 / due 2027-06-30, "
            "U = 1.0 %Rh, U = 0.10 ℃ (k = 2)",
            "温度 / temperature 23.1 ℃, 湿度 / humidity 45 %Rh",
            "窗口 / window 60 s",
            "简单判定：误差在允差内为合格 / simple: pass when the error is within the tolerance",
            "校准日期 / Date of calibration 2027-01-15",
            "签发日期 / Date of issue " + QDate::currentDate().toString(Qt::ISODate),
            "校准员 / Operator 王芳",
            "软件 / Software ht7250 " HT_VERSION,
            "签名 / Signature ______",
            "第 1 页，共 1 页 / page 1 of 1",
        };
        // The points: reference as typed, mean, error, U, tolerance,
        // conformity; and the offsets written.
        const QStringList tableRows{
            "湿度 / Humidity 11.30 %Rh 校准前 / as found 15.510 +4.210 1.001 ±3 不合格 / fail ",
            "湿度 / Humidity 11.30 %Rh 校准后 / as left 11.295 -0.005 1.001 ±3 合格 / pass ",
            "湿度 / Humidity 75.30 %Rh 校准前 / as found 75.905 +0.605 1.001 ±3 合格 / pass ",
            "温度 / Temperature 25.00 ℃ 校准前 / as found 25.014 +0.014 0.101 ±0.3 合格 / pass ",
            "写入的修正值 / Offsets written",
            "湿度 / Humidity 11.30 %Rh 0.00 %Rh -4.21 %Rh ",
        };
        for (const QString &e : expected) {
            QVERIFY2(text.contains(e), qPrintable(QStringLiteral("PDF: %1\nin: %2").arg(e, text)));
            QVERIFY2(htmlText.contains(e), qPrintable(QStringLiteral("HTML: %1\nin: %2").arg(e, htmlText)));
        }
        // The rows are looked for in the PDF's laid-out text but in the same HTML text as before.
        // Most end in a blank, so that the last cell has to end there too.
        for (const QString &e : tableRows) {
            QVERIFY2(rows.contains(e), qPrintable(QStringLiteral("PDF: %1\nin: %2").arg(e, rows)));
            QVERIFY2(htmlText.contains(e), qPrintable(QStringLiteral("HTML: %1\nin: %2").arg(e, htmlText)));
        }
    }

    void htmlAlone()
    {
        const CliRun r = certificate({record, "--html", path("alone.html")});
        QVERIFY2(r.code == 0, r.said());
        QVERIFY(QFileInfo(path("alone.html")).size() > 0);
        // Other tests may have left PDFs in the shared directory, so only names with "alone" in
        // them count.
        QCOMPARE(QDir(dir.path()).entryList({"*.pdf"}).filter("alone"), QStringList());
        // Its number by default: the id of the record's first point.
        QFile f(path("alone.html"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // With no --number given, the id saved in initTestCase must appear.
        QVERIFY(QString::fromUtf8(f.readAll()).contains(asFoundId));
    }

    void expiredReference()
    {
        cli::Point p = point(QStringLiteral("as-found"), 0, QStringLiteral("25.00"), {2500, 2500});
        p.lab.refDue = QStringLiteral("2026-12-31");
        // The flag is set by hand, because the point is built here directly. The due date above
        // agrees with it: it lies before the day of the point, 2027-01-15.
        p.lab.refExpired = true;
        const QString rec = path("expired.jsonl");
        QString error;
        QVERIFY(cli::appendPoint(rec, cli::pointLine(p), &error));
        const CliRun r = certificate({rec, "--out", path("expired.pdf")});
        // An expired reference does not stop the certificate; it is issued, and the page has to
        // say so.
        QVERIFY2(r.code == 0, r.said());
        const QString text = run(tool("pdftotext"), {path("expired.pdf"), QStringLiteral("-")});
        QVERIFY2(text.contains(QStringLiteral("the reference was past its due date and used all the same")), qPrintable(text));
    }

    void refuses_data()
    {
        // Null and empty are different rows: QByteArray("") makes an empty file, QByteArray()
        // makes no file at all.
        QTest::addColumn<QByteArray>("bytes"); // the record; null: none there
        QTest::addColumn<QStringList>("args"); // after the record
        // The rows expect 2 for a faulty record or command line, 1 for a font that cannot be used
        // and 4 for an output that cannot be written.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        const QByteArray one = cli::pointLine(point(QStringLiteral("as-found"), 0, QStringLiteral("25.00"), {2500})).toUtf8() + '\n';
        const QStringList out{"--out", "refused.pdf"};
        QTest::newRow("torn") << one + one.left(30) << out << 2 << "is torn: its last line is cut short";
        QTest::newRow("a CSV") << QByteArray("time,port\r\n") << out << 2 << "is not a calibration record of ht7250";
        QTest::newRow("empty") << QByteArray("") << out << 2 << "holds no point";
        QTest::newRow("not there") << QByteArray() << out << 2 << "is not there";
        QTest::newRow("no output named") << one << QStringList{} << 2 << "give --out FILE.pdf, --html FILE or both";
        // The record itself is given as the font: a file that exists and can be read, so the
        // refusal comes from its content.
        QTest::newRow("a font that is none") << one << (QStringList{"--font", "record.jsonl"} << out) << 1
                                             << "is not a font Qt can read";
        // The directory "missing" is not made, so the record is good and the failure comes only at
        // writing.
        QTest::newRow("a PDF that cannot be written") << one << QStringList{"--out", "missing/refused.pdf"} << 4
                                                      << "cannot write ";
    }
    void refuses()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, says);
        QTemporaryDir here;
        const QString rec = here.filePath(QStringLiteral("record.jsonl"));
        // The file closes at the end of this block, so its bytes are on disk before the program
        // starts.
        if (!bytes.isNull()) {
            QFile f(rec);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        // The table cannot know the directory of the run, so file names are made full paths here,
        // told by their endings; options such as "--out" pass through unchanged.
        for (QString &a : args)
            if (a.endsWith(QLatin1String(".pdf")) || a.endsWith(QLatin1String(".jsonl")))
                a = here.filePath(a);
        const CliRun r = certificate(QStringList{rec} + args);
        QVERIFY2(r.code == code && r.err.contains(says), r.said());
        // A refusal must not leave a certificate behind, not even a partial one.
        QVERIFY(!QFileInfo::exists(here.filePath(QStringLiteral("refused.pdf"))));
    }

    // Copied away from its library, ht7250 says what is missing, and every
    // other subcommand works as before.
    void libraryMissing()
    {
        const QString alone = dir.filePath(QStringLiteral("alone"));
        QVERIFY(QDir().mkpath(alone));
        // The program keeps its file name, with the ending that Windows needs to start it.
        const QString exe = QDir(alone).filePath(QFileInfo(QStringLiteral(HT_CLI)).fileName());
        // QFile::copy takes the permissions along, so the copy can be run. Only the program is
        // copied, so its library is not beside it.
        QVERIFY(QFile::copy(QStringLiteral(HT_CLI), exe));
        QProcess p;
        p.start(exe, {"certificate", record, "--out", path("none.pdf")});
        CliRun r = finishCli(p, 30000);
        QVERIFY2(r.code == 1 && r.err.startsWith(QStringLiteral("ht7250 certificate: its library is not installed (looked for ")), r.said());
        QVERIFY2(r.err.contains(QStringLiteral("ht7250-certificate")), r.said());
        // The same QProcess can be started again because the first run has finished. The help must
        // still list the subcommand, though it cannot run from here.
        p.start(exe, {"--help"});
        r = finishCli(p, 30000);
        QVERIFY2(r.code == 0 && r.out.contains(QStringLiteral("certificate")), r.said());
    }
};

QTEST_GUILESS_MAIN(TestCertificate)
#include "tst_certificate.moc"
