// The window's texts in one place: every text the code and the form show
// goes through tr() with its Chinese as the source, the English translation
// holds each of them, written out, and the review table in docs/ is that
// translation.
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include "han_text.h"

namespace {

const QString Source = QStringLiteral(HT_SOURCE_DIR);
const QString Translation = Source + QStringLiteral("/window/ht7250-tool_en.ts");
// Where the window's texts may live.
const QStringList TextFolders{QStringLiteral("window"), QStringLiteral("ui"), QStringLiteral("tool")};

struct Message {
    QString source, comment, translation;
    bool finished = true;
};

QList<Message> readTs(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    QList<Message> messages;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("message")) {
            messages << Message{};
        } else if (!messages.isEmpty() && xml.name() == QLatin1String("source")) {
            messages.last().source = xml.readElementText();
        } else if (!messages.isEmpty() && xml.name() == QLatin1String("comment")) {
            messages.last().comment = xml.readElementText();
        } else if (!messages.isEmpty() && xml.name() == QLatin1String("translation")) {
            messages.last().finished = xml.attributes().value(QLatin1String("type")).isEmpty();
            messages.last().translation = xml.readElementText();
        }
    }
    if (xml.hasError())
        qFatal("%s: %s", qPrintable(path), qPrintable(xml.errorString()));
    return messages;
}

QStringList keys(const QList<Message> &messages)
{
    QStringList k;
    for (const Message &m : messages)
        k << (m.comment.isEmpty() ? m.source : m.source + QStringLiteral(" (") + m.comment + QLatin1Char(')'));
    k.sort();
    return k;
}

QStringList placeholders(const QString &text)
{
    static const QRegularExpression marker(QStringLiteral("%\\d+"));
    QStringList found;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found;
}

// The files that may hold texts, their paths from the source folder.
QStringList codeFiles(const QStringList &suffixes)
{
    QStringList files;
    for (const QString &folder : TextFolders)
        for (QDirIterator it(Source + QLatin1Char('/') + folder, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString path = it.next();
            for (const QString &suffix : suffixes)
                if (path.endsWith(suffix))
                    files << path;
        }
    return files;
}

} // namespace

class TestTranslation : public QObject
{
    Q_OBJECT
private slots:
    // lupdate finds in the code and the form exactly the texts the
    // translation holds: none left out, none left over.
    void translationIsCurrent()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fresh = dir.filePath(QStringLiteral("fresh_en.ts"));
        QStringList arguments;
        for (const QString &folder : TextFolders)
            arguments << Source + QLatin1Char('/') + folder;
        arguments << QStringLiteral("-locations") << QStringLiteral("none") << QStringLiteral("-ts") << fresh;
        QProcess lupdate;
        lupdate.start(QStringLiteral(HT_LUPDATE), arguments);
        QVERIFY(lupdate.waitForFinished(60000));
        QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());
        const QStringList inCode = keys(readTs(fresh));
        const QStringList translated = keys(readTs(Translation));
        QStringList missing, left;
        for (const QString &k : inCode)
            if (!translated.contains(k))
                missing << k;
        for (const QString &k : translated)
            if (!inCode.contains(k))
                left << k;
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in the translation: ") + missing.join(u'|')));
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("in the translation, not in the code: ") + left.join(u'|')));
        QVERIFY(inCode.size() > 50);
    }

    // Each text's English: there, finished, not Chinese, with the same
    // places for what the code fills in. Numbers and units (no Chinese in
    // them) may stay as they are.
    void everyTextInEnglish_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("translation");
        QTest::addColumn<bool>("finished");
        for (const Message &m : readTs(Translation))
            QTest::newRow(qPrintable(m.source + m.comment)) << m.source << m.translation << m.finished;
    }
    void everyTextInEnglish()
    {
        QFETCH(QString, source);
        QFETCH(QString, translation);
        QFETCH(bool, finished);
        QVERIFY(finished);
        QVERIFY(!translation.trimmed().isEmpty());
        QVERIFY2(!hasHan(translation), qPrintable(translation));
        if (hasHan(source))
            QVERIFY(translation != source);
        QCOMPARE(placeholders(translation), placeholders(source));
    }

    // A Chinese literal in the code is a text of the window, so it goes
    // through tr(): the first argument of tr() or QT_TR_NOOP(), or the
    // second of translate("frmMain", ...). Comments may say anything.
    void noChineseOutsideTr()
    {
        static const QRegularExpression literal(QStringLiteral("\"(?:[^\"\\\\\\n]|\\\\.)*\""));
        static const QRegularExpression marked(
            QStringLiteral("(?:\\btr\\(|QT_TR_NOOP\\(|translate\\(\"frmMain\",\\s*)$"));
        QStringList outside;
        for (const QString &path : codeFiles({QStringLiteral(".cpp"), QStringLiteral(".h")})) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            int lineNo = 0;
            for (const QString &whole : QString::fromUtf8(file.readAll()).split(u'\n')) {
                ++lineNo;
                const QString line = whole.section(QStringLiteral("//"), 0, 0);
                for (auto it = literal.globalMatch(line); it.hasNext();) {
                    const auto m = it.next();
                    if (hasHan(m.captured()) && !marked.match(line.left(m.capturedStart())).hasMatch())
                        outside << QStringLiteral("%1:%2: %3").arg(path.mid(Source.size() + 1)).arg(lineNo).arg(m.captured());
                }
            }
        }
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(u'\n')));
    }

    // In the form only style sheets, numbers, port names and bare
    // placeholders (a unit the code fills in) stand outside tr(): they are
    // values, not captions.
    void formCaptionsTranslatable()
    {
        static const QRegularExpression untranslated(QStringLiteral("<string notr=\"true\">([^<]*)</string>"));
        static const QRegularExpression value(QStringLiteral("^(COM\\d+|\\d+|(%\\d)+)$"));
        const QStringList forms = codeFiles({QStringLiteral(".ui")});
        QCOMPARE(forms.size(), 1);
        QFile file(forms.first());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QStringList captions;
        for (auto it = untranslated.globalMatch(text); it.hasNext();) {
            const QString s = it.next().captured(1);
            const bool style = s.contains(u'{') || s.startsWith(QLatin1String("font:"));
            if (!style && !value.match(s).hasMatch())
                captions << s;
        }
        QVERIFY2(captions.isEmpty(), qPrintable(captions.join(u'|')));
    }

    // docs/translation.md shows the translation for review: its table is
    // the .ts, text for text.
    void reviewTableIsTheTranslation()
    {
        QFile doc(Source + QStringLiteral("/docs/translation.md"));
        QVERIFY(doc.open(QIODevice::ReadOnly));
        QStringList rows;
        static const QRegularExpression row(QStringLiteral("^\\| (.*?) \\| (.*?) \\| (.*?) \\|$"));
        for (const QString &line : QString::fromUtf8(doc.readAll()).split(u'\n'))
            if (const auto m = row.match(line); m.hasMatch() && hasHan(m.captured(2)))
                rows << m.captured(2) + QStringLiteral(" -> ") + m.captured(3);
        QStringList expected;
        for (const Message &m : readTs(Translation))
            if (hasHan(m.source))
                expected << cell(m.source) + QStringLiteral(" -> ") + cell(m.translation);
        rows.sort();
        expected.sort();
        QCOMPARE(rows, expected);
    }

private:
    // A text as the table writes it: blanks shown, the bar escaped.
    static QString cell(const QString &text)
    {
        QString c = text;
        c.replace(u'|', QStringLiteral("\\|"));
        return QStringLiteral("`") + c + QStringLiteral("`");
    }
};

QTEST_APPLESS_MAIN(TestTranslation)
#include "tst_translation.moc"
