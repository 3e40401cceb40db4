// The lab profile: the INI file's keys, the options over them, and what is
// refused before anything is sent.
#include <QTemporaryDir>
#include <QtTest>

#include "command_line.h"
#include "lab_profile.h"

namespace {

// The complete profile the tests start from. refuses_data() alters it by replacing pieces of this
// text, and a replace that finds nothing changes nothing, so a key or value edited here must be
// edited there too.
const QByteArray Example = "[lab]\n"
                           "name = Calibration lab 3\n"
                           "address = \"Building 2, Room 114\"\n"
                           "\n"
                           "[reference]\n"
                           "id = REF-07\n"
                           "serial = 4471-22\n"
                           "certificate = CAL-2026-0193\n"
                           "due = 2027-06-30\n"
                           "temp_uncertainty = 0.10\n"
                           "hum_uncertainty = 1.0\n"
                           "\n"
                           "[decision]\n"
                           "rule = simple\n"
                           "temp_tolerance = 0.3\n"
                           "hum_tolerance = 3\n";

// Handed to labSettings as the current date, so the results do not depend on the day the tests
// run. The due date in Example lies after it.
const QDate Today(2027, 1, 15);

} // namespace

// Drives the lab options as a command would: settings() writes the profile, parses the arguments
// and asks labSettings for the result. A refusal comes back as an empty optional with the reason
// in the error string.
class TestLabProfile : public QObject
{
    Q_OBJECT
private:
    // Lives as long as the test object, so the files written for all the rows are removed together
    // at the end.
    QTemporaryDir dir;

    // Writes the text to a new file and returns its path, or a null string if the file cannot be
    // opened or fully written.
    QString profile(const QByteArray &text)
    {
        // The counter gives every call its own name, lab1.ini, lab2.ini and so on, so no test
        // reads or overwrites the file of another.
        static int n = 0;
        const QString path = dir.filePath(QStringLiteral("lab%1.ini").arg(++n));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            return {};
        return path;
    }
    // The settings from the arguments, "%1" in them standing for the file.
    std::optional<cli::LabSettings> settings(const QStringList &args, const QByteArray &file, QString *error)
    {
        cli::CommandLine line(QStringLiteral("check"), {}, {});
        cli::addLabOptions(line);
        QStringList a = args;
        // The file goes in as a --lab option after the given arguments. A null array means no
        // profile at all, as in defaults(); an empty array that is not null would still write a
        // file and pass it.
        if (!file.isNull())
            a << QStringLiteral("--lab") << profile(file);
        // A result from parse ends the run here and leaves the error string untouched.
        if (line.parse(a, 0, 0))
            return std::nullopt;
        return cli::labSettings(line, Today, error);
    }

private slots:
    void example()
    {
        QString error;
        const auto lab = settings({}, Example, &error);
        // On failure this leaves the test with the reason, before the empty optional is
        // dereferenced below.
        QVERIFY2(lab, qPrintable(error));
        QCOMPARE(lab->labName, QStringLiteral("Calibration lab 3"));
        QCOMPARE(lab->labAddress, QStringLiteral("Building 2, Room 114"));
        QCOMPARE(lab->refId, QStringLiteral("REF-07"));
        QCOMPARE(lab->refSerial, QStringLiteral("4471-22"));
        QCOMPARE(lab->refCertificate, QStringLiteral("CAL-2026-0193"));
        QCOMPARE(lab->refDue, QStringLiteral("2027-06-30"));
        // The digits as typed.
        QCOMPARE(lab->refUncertainty(0), QStringLiteral("0.10"));
        // Index 0 is temperature and index 1 is humidity, in refUncertainty and in tolerance
        // alike.
        QCOMPARE(lab->refUncertainty(1), QStringLiteral("1.0"));
        QCOMPARE(lab->tolerance(0), QStringLiteral("0.3"));
        QCOMPARE(lab->tolerance(1), QStringLiteral("3"));
        QCOMPARE(lab->rule, calibration::Rule::Simple);
        QVERIFY(!lab->refExpired);
    }

    void overrides()
    {
        QString error;
        // The options name keys that Example also sets, so the checks below show that an option
        // wins over the file.
        const auto lab = settings({"--rule", "guard-band", "--hum-tolerance", "2.5", "--ref-serial", "4471-23",
                                   "--lab-name", "实验室 3"},
                                  Example, &error);
        QVERIFY2(lab, qPrintable(error));
        QCOMPARE(lab->rule, calibration::Rule::GuardBand);
        QCOMPARE(lab->tolerance(1), QStringLiteral("2.5"));
        QCOMPARE(lab->refSerial, QStringLiteral("4471-23"));
        QCOMPARE(lab->labName, QStringLiteral("实验室 3"));
        QCOMPARE(lab->refId, QStringLiteral("REF-07")); // the rest from the file
    }

    void defaults()
    {
        QString error;
        const auto lab = settings({}, QByteArray(), &error);
        QVERIFY2(lab, qPrintable(error));
        // The built-in tolerances equal those in Example, but with no file here they can only be
        // the defaults. An uncertainty has no default and stays empty.
        QCOMPARE(lab->tolerance(0), QStringLiteral("0.3"));
        QCOMPARE(lab->tolerance(1), QStringLiteral("3"));
        QCOMPARE(lab->rule, calibration::Rule::Simple);
        QVERIFY(lab->refUncertainty(0).isEmpty());
    }

    void refuses_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("error");

        // Each copy spoils one thing and leaves the rest valid, so the refusal can be traced to
        // that one change.
        QByteArray misspelt = Example;
        misspelt.replace("temp_tolerance", "temp_tolerence");
        QByteArray badDate = Example;
        badDate.replace("2027-06-30", "30.06.2027");
        QByteArray badRule = Example;
        badRule.replace("rule = simple", "rule = strict");
        QTest::newRow("a misspelt key") << QStringList{} << misspelt << "has a key this ht7250 does not know: [decision] temp_tolerence";
        QTest::newRow("a date that is not ISO") << QStringList{} << badDate << "[reference] due in ";
        QTest::newRow("an unknown rule") << QStringList{} << badRule << "'strict' is not a decision rule";
        QTest::newRow("a tolerance of 0") << QStringList{"--temp-tolerance", "0"} << Example
                                          << "--temp-tolerance '0' is not a tolerance (a number above 0)";
        QTest::newRow("an uncertainty in words") << QStringList{"--ref-hum-uncertainty", "one"} << QByteArray()
                                                 << "--ref-hum-uncertainty 'one' is not an uncertainty";
        // The option replaces the valid date from the file with the day before Today, and the
        // message must name the reference taken from the file.
        QTest::newRow("expired") << QStringList{"--ref-due", "2027-01-14"} << Example
                                 << "the reference REF-07 was due for calibration on 2027-01-14 and has expired; nothing sent";
    }
    void refuses()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, file);
        QFETCH(QString, error);
        QString why;
        QVERIFY(!settings(args, file, &why));
        // The column holds just a part of the message. If the parser itself had refused the
        // arguments, the reason would be empty and this check would fail.
        QVERIFY2(why.contains(error), qPrintable(why));
    }

    void missingFile()
    {
        // Does not go through settings(), which would create the file. The parser must accept the
        // path as it stands; labSettings is what refuses it.
        cli::CommandLine line(QStringLiteral("check"), {}, {});
        cli::addLabOptions(line);
        QVERIFY(!line.parse({"--lab", dir.filePath(QStringLiteral("none.ini"))}, 0, 0));
        QString error;
        QVERIFY(!cli::labSettings(line, Today, &error));
        QVERIFY2(error.contains(QStringLiteral("is not there")), qPrintable(error));
    }

    void expiredAllowed_data()
    {
        QTest::addColumn<QString>("due");
        QTest::addColumn<bool>("expired");
        // Today is 2027-01-15, so these two rows sit on either side of the limit: a reference
        // expires the day after its due date.
        QTest::newRow("the day before") << "2027-01-14" << true;
        QTest::newRow("due today") << "2027-01-15" << false;
    }
    void expiredAllowed()
    {
        QFETCH(QString, due);
        QFETCH(bool, expired);
        QString error;
        // With the switch an expired reference no longer stops the settings, but refExpired still
        // records it.
        const auto lab = settings({"--ref-due", due, "--allow-expired-reference"}, Example, &error);
        QVERIFY2(lab, qPrintable(error));
        QCOMPARE(lab->refExpired, expired);
        // On its due date it is still in date, without the switch.
        QCOMPARE(bool(settings({"--ref-due", due}, Example, &error)), !expired);
    }
};

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestLabProfile)
#include "tst_lab_profile.moc"
