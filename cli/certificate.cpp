// ht7250 certificate: the calibration certificate of a record, one A4 page
// from all its points, as PDF through Qt Gui's writer and as HTML. A
// library of its own (command_library.h), so that no other subcommand loads
// Qt Gui.
#include <QBuffer>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QAbstractTextDocumentLayout>

#include "calibration_record.h"
#include "certificate_page.h"
#include "command_library.h"
#include "command_line.h"
#include "console.h"
#include "exit_codes.h"
#include "report.h"

namespace cli {

namespace {

// Faces with the Chinese glyphs, in the order they are preferred: Debian's
// (fonts-wqy-microhei, fonts-noto-cjk), then Windows' own. WenQuanYi goes
// first: Noto Sans CJK gives some ideographs the glyph of their Kangxi
// radical (方 and ⽅), and the PDF's text layer then reads the radical.
const char *const CjkFamilies[] = {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Noto Serif CJK SC", "WenQuanYi Zen Hei",
                                   "Source Han Sans SC", "Microsoft YaHei", "SimSun", "SimHei", "NSimSun"};
// Latin text in a Latin face: set in a CJK face, the digits of a run
// without Chinese have gone missing from the PDF's text layer (Qt 6.4).
const char *const LatinFamilies[] = {"Liberation Sans", "Arial", "DejaVu Sans"};

// The face to set the page in, or empty with *why.
QString cjkFamily(const QString &fontFile, QString *why)
{
    if (!fontFile.isEmpty()) {
        const int id = QFontDatabase::addApplicationFont(fontFile);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (id < 0 || families.isEmpty()) {
            *why = QStringLiteral("%1 is not a font Qt can read").arg(fontFile);
            return {};
        }
        return families.front();
    }
    const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    for (const char *family : CjkFamilies)
        if (chinese.contains(QLatin1String(family)))
            return QLatin1String(family);
    if (!chinese.isEmpty())
        return chinese.front();
    *why = QStringLiteral("no font with Chinese glyphs on this system (install fonts-noto-cjk, or give --font FILE)");
    return {};
}

struct Layout {
    QTextDocument page;
    QTextDocument footer;
};

// Lays the body out on pages of `size` (device pixels), the footer below.
void layOut(Layout &l, QPaintDevice *device, const QString &family, const QString &body, const QSizeF &size)
{
    QStringList families;
    for (const char *latin : LatinFamilies)
        families << QLatin1String(latin);
    QFont font;
    font.setFamilies(families << family);
    font.setPointSizeF(8.5);
    for (QTextDocument *doc : {&l.page, &l.footer}) {
        if (device)
            doc->documentLayout()->setPaintDevice(device);
        doc->setDefaultFont(font);
        doc->setDocumentMargin(0);
        doc->setDefaultStyleSheet(QStringLiteral("h1 { font-size: 15pt; } h2 { font-size: 10.5pt; }"
                                                 "th { background-color: #e8e8e8; } td.k { color: #333333; }"));
    }
    l.page.setHtml(body);
    l.footer.setTextWidth(size.width());
    l.footer.setHtml(QStringLiteral("<p align=\"center\">%1</p>").arg(pageLine(1, 1)));
    l.page.setPageSize(QSizeF(size.width(), size.height() - l.footer.size().height() * 2));
}

// The PDF into `device`; the page count goes into facts->pages.
bool renderPdf(QIODevice *device, const QString &family, const QList<QJsonObject> &points, CertificateFacts *facts)
{
    QPdfWriter pdf(device);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(15, 15, 15, 12), QPageLayout::Millimeter);
    pdf.setTitle(QStringLiteral("Calibration certificate %1").arg(facts->number));
    pdf.setCreator(QStringLiteral("ht7250 " HT_VERSION));
    const QSizeF size = pdf.pageLayout().paintRectPixels(pdf.resolution()).size();

    // Laid out once to count the pages, which the footer names.
    Layout l;
    layOut(l, &pdf, family, certificateBody(points, *facts), size);
    facts->pages = l.page.pageCount();
    layOut(l, &pdf, family, certificateBody(points, *facts), size);
    const double pageHeight = l.page.pageSize().height();
    QPainter painter(&pdf);
    for (int i = 0; i < facts->pages; ++i) {
        if (i > 0)
            pdf.newPage();
        // The text layout keeps the glyphs and the text layer in step;
        // QPainter::drawText() in a CJK face has lost the digits of a
        // string without Chinese from the text layer.
        painter.save();
        painter.translate(0, -i * pageHeight);
        l.page.drawContents(&painter, QRectF(0, i * pageHeight, size.width(), pageHeight));
        painter.restore();
        l.footer.setHtml(QStringLiteral("<p align=\"center\">%1</p>").arg(pageLine(i + 1, facts->pages)));
        painter.save();
        painter.translate(0, size.height() - l.footer.size().height());
        l.footer.drawContents(&painter);
        painter.restore();
    }
    return painter.end();
}

bool writePdf(const QString &path, const QString &family, const QList<QJsonObject> &points, CertificateFacts *facts,
              QString *why)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !renderPdf(&file, family, points, facts) || !file.commit()) {
        *why = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool writeHtml(const QString &path, const QString &family, const QList<QJsonObject> &points, const CertificateFacts &facts,
               QString *why)
{
    QSaveFile file(path);
    const QString body = certificateBody(points, facts) +
                         QStringLiteral("<p class=\"footer\">%1</p>").arg(pageLine(1, facts.pages));
    const QByteArray bytes =
        certificateHtml(body, family, QStringLiteral("Calibration certificate %1").arg(facts.number)).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *why = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

int runCertificate(const QStringList &args)
{
    CommandLine line(QStringLiteral("certificate"), QStringLiteral("RECORD [--out FILE.pdf] [--html FILE] [--number NO] [--font FILE]"),
                     QStringLiteral("Writes the calibration certificate of a calibration record (JSON Lines, one\n"
                                    "object a point): one A4 page from all its points, as found and as left, with\n"
                                    "the lab, the sensor, the reference and its traceability, the uncertainty,\n"
                                    "the decision rule and a line to sign; labels in Chinese and English. The\n"
                                    "PDF embeds a CJK font found on the system. --html writes the same page as\n"
                                    "HTML with a print stylesheet; give --out, --html or both."));
    line.add({QStringLiteral("out"), QStringLiteral("FILE.pdf"), QStringLiteral("the certificate as PDF")});
    line.add({QStringLiteral("html"), QStringLiteral("FILE"), QStringLiteral("the same page as self-contained HTML")});
    line.add({QStringLiteral("number"), QStringLiteral("NO"),
              QStringLiteral("the certificate's number (default: the id of the record's first point)")});
    line.add({QStringLiteral("font"), QStringLiteral("FILE"),
              QStringLiteral("a font file with Chinese glyphs to set it in, instead of the system's")});
    line.addNotes(QStringLiteral("Here exit status 1 means no Chinese font is found, 2 also a record that is\n"
                                 "torn, not the companion's, or empty, and 4 a file that cannot be written.\n"));
    if (const auto end = line.parse(args, 1, 1))
        return *end;
    const QString out = line.value(QStringLiteral("out")), html = line.value(QStringLiteral("html"));
    if (out.isEmpty() && html.isEmpty())
        return line.refuse(QStringLiteral("give --out FILE.pdf, --html FILE or both"));
    const QString path = line.positional().front();
    if (!QFileInfo(path).isFile())
        return line.refuse(QStringLiteral("%1 is not there").arg(path));
    const RecordRead record = readRecord(path);
    if (!record.error.isEmpty())
        return line.refuse(record.error);
    if (record.points.isEmpty())
        return line.refuse(QStringLiteral("%1 holds no point").arg(path));

    QString why;
    const QString family = cjkFamily(line.value(QStringLiteral("font")), &why);
    if (family.isEmpty())
        return fail(Failed, why);
    CertificateFacts facts;
    facts.number = line.isSet(QStringLiteral("number")) ? line.value(QStringLiteral("number"))
                                                        : record.points.front().value(QStringLiteral("id")).toString();
    facts.issued = QDate::currentDate();
    // The HTML names the PDF's page count, laid out for it alone when no
    // PDF is asked for.
    bool written;
    if (out.isEmpty()) {
        QBuffer scratch;
        written = scratch.open(QIODevice::WriteOnly) && renderPdf(&scratch, family, record.points, &facts);
    } else {
        written = writePdf(out, family, record.points, &facts, &why);
    }
    if (!written || (!html.isEmpty() && !writeHtml(html, family, record.points, facts, &why)))
        return fail(WriteFailed, why);
    for (const QString &file : {out, html})
        if (!file.isEmpty())
            printOut(file);
    return Done;
}

} // namespace

} // namespace cli

HT7250_COMMAND_MAIN(argc, argv)
{
    // Fonts and the PDF writer without a window. The offscreen platform's
    // fonts are the system's (fontconfig) on Linux, but none on Windows:
    // there the windows platform, with Qt's FreeType engine as the window
    // has it, which needs no display either.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
#ifdef Q_OS_WIN
        qputenv("QT_QPA_PLATFORM", "windows:fontengine=freetype");
#else
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    qInstallMessageHandler(cli::quietQtMessages);
    QGuiApplication app(argc, argv);
    cli::prepareConsole();
    // Its own copy of the console's state: a failed stdout makes 4 here too.
    return cli::endRun(cli::runCertificate(QCoreApplication::arguments().mid(2)));
}
