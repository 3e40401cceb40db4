// The loader of subcommand libraries: which of the places it looks in wins,
// what it says when none holds a usable library, and the entry called as
// main() is.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "command_library.h"

class TestCommandLibrary : public QObject
{
    Q_OBJECT
private slots:
    void loads_data()
    {
        // What lies beside the executable and at the installed place:
        // "probe", "no entry", "text" or nothing.
        QTest::addColumn<QString>("beside");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("error"); // empty: the probe runs

        QTest::newRow("beside the executable") << "probe" << "" << "";
        // The installed copy here lacks the entry, so the row passes only if the loader takes the
        // library beside the executable.
        QTest::newRow("beside comes first") << "probe" << "no entry" << "";
#ifndef _WIN32
        // Only where the loader has a second place to look can a library be found at the installed
        // one.
        QTest::newRow("at the installed place") << "" << "probe" << "";
        QTest::newRow("nowhere") << "" << "" << "its library is not installed (looked for BESIDE and INSTALLED)";
#else
        QTest::newRow("nowhere") << "" << "" << "its library is not installed (looked for BESIDE)";
#endif
        // In this row and the next a working probe waits at the installed place, yet an error is
        // expected: a bad file beside the executable ends the search instead of being passed over.
        QTest::newRow("without the entry") << "no entry" << "probe" << "BESIDE has no ht7250_command_main()";
        QTest::newRow("not a library") << "text" << "probe" << "cannot load BESIDE: ";
    }
    void loads()
    {
        QFETCH(QString, beside);
        QFETCH(QString, installed);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString bin = dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        // The first path is the one beside the executable, the second, where there is one, the
        // installed place. Both derive from bin, so the test stays inside its temporary folder.
        const QStringList paths = cli::commandLibraryPaths(bin, QStringLiteral("ht7250-probe"));
        // Puts one kind of file at a path, making its folder first. Nothing to place counts as
        // success, so a false result is a real failure of the set-up.
        const auto put = [](const QString &what, const QString &path) {
            if (what.isEmpty())
                return true;
            QDir().mkpath(QFileInfo(path).absolutePath());
            if (what == QLatin1String("text")) {
                QFile f(path);
                return f.open(QIODevice::WriteOnly) && f.write("not a library\n") > 0;
            }
            return QFile::copy(what == QLatin1String("probe") ? QStringLiteral(HT_PROBE) : QStringLiteral(HT_PROBE_NO_ENTRY), path);
        };
        QVERIFY(put(beside, paths.value(0)));
        // A Windows program looks beside itself only.
        if (paths.size() > 1)
            QVERIFY(put(installed, paths[1]));
        // The installed place is found from the executable's folder.
        if (paths.size() > 1)
            QVERIFY2(QDir::cleanPath(paths[1]).startsWith(dir.path() + QLatin1Char('/')), qPrintable(paths[1]));

        const cli::LoadedCommand loaded = cli::loadCommandLibrary(paths);
        if (!error.isEmpty()) {
            QVERIFY(!loaded.main);
            QString expected = error;
            // BESIDE and INSTALLED in the rows stand for paths known only now, written with the
            // platform's separators as the message has them.
            expected.replace(QLatin1String("BESIDE"), QDir::toNativeSeparators(paths[0]));
            if (paths.size() > 1)
                expected.replace(QLatin1String("INSTALLED"), QDir::toNativeSeparators(paths[1]));
            // Only the beginning is compared, because the reason after "cannot load BESIDE: " may
            // differ between systems.
            QVERIFY2(loaded.error.startsWith(expected), qPrintable(loaded.error));
            return;
        }
        QVERIFY2(loaded.main, qPrintable(loaded.error));
        // argv points into this array's data, so it must stay alive and unchanged until the call
        // returns.
        const QByteArray out = QDir::toNativeSeparators(dir.filePath(QStringLiteral("args.txt"))).toLocal8Bit();
        // Writable arrays rather than literals, since main() takes char ** and may alter its
        // arguments.
        char program[] = "ht7250", name[] = "probe", option[] = "--out";
        char *argv[] = {program, name, const_cast<char *>(out.constData()), option, nullptr};
        // As for main(), the count of 4 leaves out the closing null pointer. The 44 is the probe's
        // own result, handed back unchanged.
        QCOMPARE(loaded.main(4, argv), 44);
        QFile f(QString::fromLocal8Bit(out));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // One argument a line, in order, shows that all four reached the entry, the program's name
        // included.
        QCOMPARE(f.readAll(), "ht7250\nprobe\n" + out + "\n--out\n");
    }
};

QTEST_GUILESS_MAIN(TestCommandLibrary)
#include "tst_command_library.moc"
