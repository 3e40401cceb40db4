// The manual page against the companion's own help: every command's
// options, the one as the other, and each described.
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "cli_run.h"

namespace {

// The man page's text with roff's escaped dashes plain.
QString manual()
{
    // HT_MANUAL is a path set at build time. A page that cannot be opened comes back as an empty
    // string, which initTestCase turns into a failure.
    QFile f(QStringLiteral(HT_MANUAL));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).replace(QStringLiteral("\\-"), QStringLiteral("-"))
                                       : QString();
}

// Gives the long option names used anywhere in a text, without their dashes and each once, so that
// two texts can be compared as sets.
QSet<QString> optionsIn(const QString &text)
{
    QSet<QString> names;
    // The look-behind wants neither a word character nor a dash before the two dashes: "[--port"
    // gives "port", while "a--b" and "---" give nothing.
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])--([a-z0-9][a-z0-9-]*)"));
    for (auto it = option.globalMatch(text); it.hasNext();)
        names << it.next().captured(1);
    names.remove(QStringLiteral("help"));
    return names;
}

// Takes the command names from the program's own help, so a command added there is tested without
// a change here.
QStringList commands()
{
    const QString help = runCli({"--help"}).out;
    QStringList names;
    // Exactly two spaces, a lower-case word, then its description. A deeper-indented continuation
    // line or an option line does not match.
    static const QRegularExpression row(QStringLiteral("^  ([a-z]+) +\\S"), QRegularExpression::MultilineOption);
    for (auto it = row.globalMatch(help.section(QStringLiteral("Commands:"), 1)); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

} // namespace

class TestCliManual : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(!manual().isEmpty(), HT_MANUAL);
        // If the help's layout changed and the row pattern matched nothing, synopsisIsTheHelp
        // would have no rows to fail on; this minimum catches that.
        QVERIFY2(commands().size() >= 7, qPrintable(runCli({"--help"}).out));
    }

    // The synopsis of each command names exactly the options of its --help.
    void synopsisIsTheHelp_data()
    {
        QTest::addColumn<QString>("command");
        for (const QString &c : commands())
            QTest::newRow(qPrintable(c)) << c;
    }
    void synopsisIsTheHelp()
    {
        QFETCH(QString, command);
        const CliRun r = runCli({command, "--help"});
        QVERIFY2(r.code == 0, r.said());
        // The names that begin the lines of its Options.
        QSet<QString> help;
        // Anchored to the line start, so an option mentioned inside another's description is not
        // counted. "  -h, --help" gives "help".
        static const QRegularExpression named(QStringLiteral("^  (?:-h, )?--([a-z0-9-]+)"), QRegularExpression::MultilineOption);
        for (auto it = named.globalMatch(r.out.section(QStringLiteral("\nOptions:\n"), 1).section(QStringLiteral("\n\n"), 0, 0));
             it.hasNext();)
            help << it.next().captured(1);
        help.remove(QStringLiteral("help"));
        // Only ports may have no options of its own; for any other command an empty set means the
        // Options section was not recognised.
        QVERIFY2(!help.isEmpty() || command == QLatin1String("ports"), r.said());

        const QString page = manual();
        const QString synopsis = page.section(QStringLiteral(".SH SYNOPSIS\n"), 1).section(QStringLiteral("\n.SH "), 0, 0);
        // The newline in the pattern keeps a command from matching a longer name that begins with
        // it.
        const qsizetype at = synopsis.indexOf(QStringLiteral(".B ht7250 %1\n").arg(command));
        QVERIFY2(at >= 0, qPrintable("no synopsis for " + command));
        // A command's block ends at the next .br, or with the synopsis.
        const QString block = synopsis.mid(at).section(QStringLiteral("\n.br"), 0, 0);
        QSet<QString> man = optionsIn(block);
        // A group, [ "LAB AND RECORD OPTIONS" ], stands for the options of the
        // paragraph below that begins with its name.
        static const QRegularExpression group(QStringLiteral("^\\.RI \\[ \"([^\"]+)\" \\]$"), QRegularExpression::MultilineOption);
        for (auto it = group.globalMatch(block); it.hasNext();) {
            const QString name = it.next().captured(1);
            // The search starts at DESCRIPTION, past the synopsis's own mention of the group, and
            // ignores case because the two places may capitalise it differently.
            const qsizetype from = page.indexOf(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(name),
                                                                   QRegularExpression::MultilineOption
                                                                       | QRegularExpression::CaseInsensitiveOption),
                                                page.indexOf(QStringLiteral(".SH DESCRIPTION")));
            QVERIFY2(from >= 0, qPrintable(QStringLiteral("no paragraph for the group \"%1\"").arg(name)));
            // The paragraph runs to the next .TP, .SH or .SS at a line start; with none left, the
            // length of -1 takes the rest of the page.
            const QRegularExpressionMatch end = QRegularExpression(QStringLiteral("^\\.(TP|SH|SS)\\b"),
                                                                   QRegularExpression::MultilineOption)
                                                    .match(page, from);
            man += optionsIn(page.mid(from, end.hasMatch() ? end.capturedStart() - from : -1));
        }
        QVERIFY2(man == help, qPrintable(QStringLiteral("%1: only in --help: %2; only in the man page: %3")
                                             .arg(command, QStringList((help - man).values()).join(' '),
                                                  QStringList((man - help).values()).join(' '))));
        // And each is described below the synopsis.
        const QString body = page.section(QStringLiteral(".SH DESCRIPTION"), 1);
        // The sets are equal by now, so going through one covers both. A description counts
        // wherever it stands in the body, even under another command.
        for (const QString &o : help)
            QVERIFY2(optionsIn(body).contains(o), qPrintable(QStringLiteral("--%1 of %2 is not described").arg(o, command)));
    }
};

QTEST_GUILESS_MAIN(TestCliManual)
#include "tst_cli_manual.moc"
