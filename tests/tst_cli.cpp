// ht7250 read, set, address and watch against ht7250-sim through the real
// serial layer: what a script sees (exit code, stdout, stderr, the CSV
// record) and what reached the sensor (its log).
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "cli_record.h"
#include "cli_run.h"
#include "needs.h"
#include "qt_serial_control.h"
#include "sim_process.h"

namespace {

// The header of watch's record, nine columns. Its text is compared with a file's first line, and
// its length goes into the byte counts of the full-disk test, so it must match the program's
// header to the character.
const QString CsvHeader = QStringLiteral("time,port,station,temperature_c,humidity_rh,temp_offset,hum_offset,baud_rate,error");
// Local time, milliseconds, offset from UTC.
const QRegularExpression IsoTime(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"));

// A copy of this process's environment, which a test may change for one run without changing it
// for the others.
QProcessEnvironment env() { return QProcessEnvironment::systemEnvironment(); }

} // namespace

// The tests share no simulator, file or setting: each starts what it needs, so they can run alone
// or in another order. Most of them compare two sides, what the program said and what the
// simulator logged.
class TestCli : public QObject
{
    Q_OBJECT
private slots:
    // The codes a script relies on, and that a refused command line sends
    // nothing. "%P" stands for the simulator's port.
    void exitCodes_data()
    {
        // In these rows 0 means done, 1 that the sensor did not answer or answered wrongly, 2 that
        // the command line was refused, 3 that the port did not open, and 4 that the record could
        // not be written. The code also decides what exitCodes() expects on the line.
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says"); // on stderr, or stdout for 0

        const QStringList plain;
        const QStringList read{"read", "--port", "%P"};
        QTest::newRow("read") << plain << read << 0 << "25.34 ℃, 55.30 %Rh";
        // Address 250 reaches the sensor whatever its own address is, and the output names the
        // address it really has, here 1.
        QTest::newRow("read at 250") << plain << (read + QStringList{"--station", "250"}) << 0 << "station 1:";
        QTest::newRow("noise after each reply") << QStringList{"--fault", "noise"} << read << 0 << "25.34";
        QTest::newRow("split reply") << QStringList{"--fault", "split"} << read << 0 << "25.34";
        QTest::newRow("set") << plain << QStringList{"set", "--port", "%P", "temp-offset", "1.5"} << 0 << "read back from station 1: 1.50";
        // No answer, or a wrong or refused one.
        QTest::newRow("silent") << QStringList{"--fault", "silent"} << read << 1 << "station 1: no answer";
        QTest::newRow("other station") << plain << (read + QStringList{"--station", "2"}) << 1 << "no answer";
        // The simulator runs at 9600 baud and does not take what comes at 4800. This is why
        // exitCodes() leaves out rows with 4800 when it asks for at least one logged request.
        QTest::newRow("other rate") << plain << (read + QStringList{"--rate", "4800"}) << 1 << "4800 baud, station 1: no answer";
        QTest::newRow("exception") << QStringList{"--fault", "exception"} << read << 1 << "exception 4";
        QTest::newRow("bad crc") << QStringList{"--fault", "bad-crc"} << read << 1 << "bad CRC";
        QTest::newRow("short") << QStringList{"--fault", "short"} << read << 1 << "short reply";
        // set first reads the address through 250. The exception meets that first read, so the
        // message is about the read and no write follows.
        QTest::newRow("set refused") << QStringList{"--fault", "exception"}
                                     << QStringList{"set", "--port", "%P", "baud", "4800"} << 1 << "the address read to station 250: exception 4; nothing written";
        QTest::newRow("set, no answer") << QStringList{"--fault", "silent"}
                                        << QStringList{"set", "--port", "%P", "hum-offset", "1"} << 1 << "the address read to station 250: no answer; nothing written";
        // The address read through 250 is held against --station before anything is written. Since
        // 250 would reach the sensor at address 1 as well, a write meant for station 9 would
        // otherwise change the wrong one.
        QTest::newRow("set, another station") << plain << QStringList{"set", "--port", "%P", "--station", "9", "temp-offset", "2"} << 1
                                              << "station 250 is answered by the sensor at address 1, not 9 (--station); nothing written";
        QTest::newRow("find") << plain << QStringList{"find", "--port", "%P"} << 0 << "9600 baud, station 1: 25.34";
        QTest::newRow("find, nothing sound") << QStringList{"--fault", "silent"} << QStringList{"find", "--port", "%P", "--rate", "9600"} << 1
                                             << "no sensor answered at 9600 baud";
        QTest::newRow("find, rate 96e2") << plain << QStringList{"find", "--port", "%P", "--rate", "96e2"} << 2 << "--rate '96e2' is not a rate";
        // An absolute path that is not there is a port failure, 3, and not a usage error, 2: the
        // command line itself is sound.
        QTest::newRow("find, no such port") << plain << QStringList{"find", "--port", "/dev/ht7250-none"} << 3
                                            << "cannot open /dev/ht7250-none: port absent";
        QTest::newRow("ports") << plain << QStringList{"ports", "--json"} << 0 << "\"missing\":";
        // A single failed read is enough for exit 1, though watch itself ran to its end. The
        // expected text is the summary, which goes to stdout and not to stderr.
        QTest::newRow("watch, a read failed") << plain << QStringList{"watch", "--port", "%P", "--count", "1", "--station", "9"} << 1
                                              << "1 reads sent, 0 answered, 1 failed (100.0% lost)";
        // The folder does not exist, so the record cannot be made. With a code above 1 the test
        // also wants no request logged: the record is opened before the first read.
        QTest::newRow("watch, a record that cannot be made") << plain
            << QStringList{"watch", "--port", "%P", "--count", "1", "--csv", "/ht7250-none/rec.csv"} << 4
            << "cannot write /ht7250-none/rec.csv: No such file or directory";
        QTest::newRow("address, no answer") << QStringList{"--fault", "silent"} << QStringList{"address", "--port", "%P"} << 1 << "no answer";
        // Bad usage and values out of range: nothing goes out.
        QTest::newRow("offset 10.01") << plain << QStringList{"set", "--port", "%P", "temp-offset", "10.01"} << 2 << "an offset is -10 to 10";
        QTest::newRow("offset -10.01") << plain << QStringList{"set", "--port", "%P", "hum-offset", "-10.01"} << 2 << "an offset is -10 to 10";
        QTest::newRow("offset 12a") << plain << QStringList{"set", "--port", "%P", "temp-offset", "12a"} << 2 << "'12a' is not a number";
        QTest::newRow("baud 9601") << plain << QStringList{"set", "--port", "%P", "baud", "9601"} << 2 << "2400, 4800, 9600 or 19200";
        // -0.004 is -0.4 hundredths and rounds to register value 0. It is read back as 0.00,
        // without a minus sign.
        QTest::newRow("offset -0.004 rounds to 0") << plain << QStringList{"set", "--port", "%P", "temp-offset", "-0.004"} << 0 << "read back from station 1: 0.00";
        QTest::newRow("no such setting") << plain << QStringList{"set", "--port", "%P", "humidity", "5"} << 2 << "none of temp-offset";
        QTest::newRow("set without a value") << plain << QStringList{"set", "--port", "%P", "baud"} << 2 << "too few arguments";
        QTest::newRow("rate 1200") << plain << (read + QStringList{"--rate", "1200"}) << 2 << "--rate '1200' is not a rate";
        // The two rows here stand just outside each end of the range 1 to 250. The message repeats
        // the value as it was typed.
        QTest::newRow("station 0") << plain << (read + QStringList{"--station", "0"}) << 2 << "--station wants a whole number from 1 to 250, not '0'";
        QTest::newRow("station 251") << plain << (read + QStringList{"--station", "251"}) << 2 << "from 1 to 250, not '251'";
        // Whole numbers are decimal digits, nothing else: not cut, not read as an exponent.
        QTest::newRow("station 1.9") << plain << (read + QStringList{"--station", "1.9"}) << 2 << "--station wants a whole number from 1 to 250, not '1.9'";
        // Read as a floating-point number, 1e1 would be 10, a valid station, and the request would
        // go to a sensor nobody asked for.
        QTest::newRow("station 1e1") << plain << (read + QStringList{"--station", "1e1"}) << 2 << "--station wants a whole number";
        QTest::newRow("station +1") << plain << (read + QStringList{"--station", "+1"}) << 2 << "--station wants a whole number";
        QTest::newRow("station ' 1'") << plain << (read + QStringList{"--station", " 1"}) << 2 << "--station wants a whole number";
        QTest::newRow("station 0x1") << plain << (read + QStringList{"--station", "0x1"}) << 2 << "--station wants a whole number";
        QTest::newRow("rate 96e2") << plain << (read + QStringList{"--rate", "96e2"}) << 2 << "--rate '96e2' is not a rate";
        QTest::newRow("rate 9600.0") << plain << (read + QStringList{"--rate", "9600.0"}) << 2 << "--rate '9600.0' is not a rate";
        QTest::newRow("retries -1") << plain << (read + QStringList{"--retries", "-1"}) << 2 << "--retries wants a whole number from 0 to 100, not '-1'";
        QTest::newRow("retries 101") << plain << (read + QStringList{"--retries", "101"}) << 2 << "--retries wants a whole number from 0 to 100";
        // The upper limit itself is allowed. The sensor answers, so a hundred retries cost no time
        // here.
        QTest::newRow("retries 100") << plain << (read + QStringList{"--retries", "100"}) << 0 << "25.34";
        QTest::newRow("timeout 0") << plain << (read + QStringList{"--timeout", "0"}) << 2 << "--timeout wants a whole number from 1 to 600000";
        QTest::newRow("timeout 600001") << plain << (read + QStringList{"--timeout", "600001"}) << 2 << "--timeout wants a whole number from 1 to 600000";
        // Ten minutes is the largest time-out allowed. The row ends quickly because a time-out
        // bounds the wait for a reply and is not slept through.
        QTest::newRow("timeout 600000") << plain << (read + QStringList{"--timeout", "600000"}) << 0 << "25.34";
        QTest::newRow("timeout 1.5") << plain << (read + QStringList{"--timeout", "1.5"}) << 2 << "--timeout wants a whole number";
        const QStringList watch{"watch", "--port", "%P"};
        QTest::newRow("count 1.0") << plain << (watch + QStringList{"--count", "1.0"}) << 2 << "--count wants a whole number";
        QTest::newRow("interval 1e3") << plain << (watch + QStringList{"--interval", "1e3"}) << 2 << "--interval wants a whole number";
        QTest::newRow("new address 251") << plain << QStringList{"address", "--port", "%P", "--set", "251"} << 2 << "--set wants a whole number from 1 to 250, not '251'";
        QTest::newRow("new address 1.5") << plain << QStringList{"address", "--port", "%P", "--set", "1.5"} << 2 << "--set wants a whole number from 1 to 250, not '1.5'";
        // The upper bound for --station is 255 here, while read stops at 250: the old address
        // given to this command may lie outside the range allowed for a new one.
        QTest::newRow("old address abc") << plain << QStringList{"address", "--port", "%P", "--set", "5", "--station", "abc"} << 2 << "--station wants a whole number from 1 to 255, not 'abc'";
        QTest::newRow("unknown option") << plain << (read + QStringList{"--baud", "9600"}) << 2 << "unknown option '--baud'";
        const QStringList calibrate{"calibrate", "--port", "%P"};
        // Both references are optional one by one, but with neither there is nothing to calibrate
        // against.
        QTest::newRow("calibrate without a reference") << plain << calibrate << 2 << "give --temp-ref, --hum-ref or both";
        QTest::newRow("calibrate, reference abc") << plain << (calibrate + QStringList{"--temp-ref", "abc"}) << 2
                                                  << "--temp-ref wants a number from -273.15 to 200 ℃, not 'abc'";
        QTest::newRow("calibrate, humidity 100.5") << plain << (calibrate + QStringList{"--hum-ref", "100.5"}) << 2
                                                   << "--hum-ref wants a number from 0 to 100 %Rh, not '100.5'";
        // Checked before the port is opened, not after a settle window.
        QTest::newRow("calibrate, reference 300, no such port")
            << plain << QStringList{"calibrate", "--port", "/dev/ht7250-none", "--temp-ref", "300"} << 2 << "--temp-ref wants a number";
        // A window of zero seconds would hold no readings to judge, so the range starts at 1. The
        // limit of 86400 seconds is a day.
        QTest::newRow("calibrate, window 0") << plain << (calibrate + QStringList{"--hum-ref", "50", "--window", "0"}) << 2
                                             << "--window wants a whole number from 1 to 86400, not '0'";
        QTest::newRow("calibrate, window 2.5") << plain << (calibrate + QStringList{"--hum-ref", "50", "--window", "2.5"}) << 2
                                               << "--window wants a whole number";
        QTest::newRow("calibrate, settle timeout 1e3") << plain << (calibrate + QStringList{"--hum-ref", "50", "--settle-timeout", "1e3"}) << 2
                                                       << "--settle-timeout wants a whole number";
        QTest::newRow("calibrate, spread -0.1") << plain << (calibrate + QStringList{"--temp-ref", "25", "--temp-spread", "-0.1"})
                                                << 2 << "--temp-spread wants a number above 0, up to 10 ℃, not '-0.1'";
        // Zero is left out of the range and 10 is in it. A spread of zero would ask for readings
        // that do not differ at all.
        QTest::newRow("calibrate, spread 0") << plain << (calibrate + QStringList{"--temp-ref", "25", "--temp-spread", "0"})
                                             << 2 << "--temp-spread wants a number above";
        QTest::newRow("calibrate, spread 11") << plain << (calibrate + QStringList{"--hum-ref", "50", "--hum-spread", "11"})
                                              << 2 << "--hum-spread wants a number above 0, up to 10 %Rh, not '11'";
        // Each of the two values is valid alone; it is the pair that is refused. A window of 120 s
        // cannot fill up before the limit of 60 s is reached.
        QTest::newRow("calibrate, window beyond the settle timeout")
            << plain << (calibrate + QStringList{"--temp-ref", "25", "--window", "120", "--settle-timeout", "60"}) << 2 << "it could never settle";
        // calibrate does not take --timeout for the settle limit, and its refusal names the option
        // to use, so a script that still passes the old one learns what to change.
        QTest::newRow("calibrate, the old --timeout") << plain << (calibrate + QStringList{"--temp-ref", "25", "--timeout", "900"}) << 2
                                                      << "give the settle limit as --settle-timeout SECONDS";
        QTest::newRow("no port") << plain << QStringList{"read"} << 2 << "--port is required";
        // The simulator's port is a pseudo-terminal, whose driver does not know the RS-485
        // request. The mode was asked for, so the run ends with a port failure instead of going on
        // without it.
        QTest::newRow("--rs485 on a pty") << plain << (read + QStringList{"--rs485"}) << 3
                                          << ": its driver has no RS-485 mode: Inappropriate ioctl for device";
        QTest::newRow("empty port") << plain << QStringList{"read", "--port", ""} << 2 << "--port wants COMn or a device path, not ''";
        // Both ports are the same here and it is still refused: the repetition counts, not a
        // conflict between the values.
        QTest::newRow("port twice") << plain << (read + QStringList{"--port", "%P"}) << 2 << "--port is given twice";
        QTest::newRow("unknown command") << plain << QStringList{"reed", "--port", "%P"} << 2 << "unknown command 'reed'";
        // With no command the usage goes to stderr with exit 2. When help is asked for, as in the
        // next row, it goes to stdout with exit 0.
        QTest::newRow("nothing") << plain << QStringList{} << 2 << "Usage: ht7250 COMMAND";
        QTest::newRow("help read") << plain << QStringList{"help", "read"} << 0 << "Usage: ht7250 read --port P";
        // The port.
        QTest::newRow("nothing behind COM25") << plain << QStringList{"set", "--port", "COM25", "baud", "2400"} << 3 << "cannot open COM25: no serial device stands behind it";
    }
    void exitCodes()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, says);
        SimProcess sim;
        // The log is switched on for all rows, since the count of requests below is taken from it.
        QVERIFY2(sim.start(simArgs << "--log"), qPrintable(sim.errorString()));
        args.replaceInStrings(QStringLiteral("%P"), sim.linkPath());
        QProcessEnvironment e = env();
        // Taken out so that COM25 has no device named for it, even on a machine where someone has
        // set this variable.
        e.remove(QStringLiteral("HT7250_COM25"));
        const CliRun r = runCli(args, e);
        QVERIFY2(r.code == code, r.said());
        // watch's summary, a failure's words too, is on stdout.
        QVERIFY2((code == 0 ? r.out : args.value(0) == QLatin1String("watch") ? r.out + r.err : r.err).contains(says), r.said());
        // A successful run has to keep stderr empty, so that a script can take any text there as a
        // sign of trouble.
        if (code == 0)
            QVERIFY2(r.err.isEmpty(), r.said());
        // Whatever goes out, the sensor's log shows: nothing before the port
        // and the record are open.
        if (code >= 2)
            QCOMPARE(requestsSeen(sim), 0);
        else if (!args.contains(QStringLiteral("4800")) && args.value(0) != QLatin1String("help") && args.value(0) != QLatin1String("ports"))
            QVERIFY(requestsSeen(sim) > 0);

        // With --json a failure is one object on stdout, in the words of stderr.
        if (code == 0 || args.isEmpty())
            return;
        // The same command once more against the same simulator, now with --json. It has to fail
        // in the same way twice, so a row must not depend on a fault that shows only once.
        const CliRun j = runCli(args << QStringLiteral("--json"), e);
        QVERIFY2(j.code == code, j.said());
        // Takes the last line only, since watch prints its reads before the failure object.
        // value() gives an empty string when there was no output, and the key check below then
        // fails with a readable message.
        const QJsonObject o = QJsonDocument::fromJson(outLines(j).value(outLines(j).size() - 1).toUtf8()).object();
        // QJsonObject returns its keys sorted, so the order here is not that of the output. The
        // comparison also rules out any further key.
        QCOMPARE(o.keys(), (QStringList{"error", "exit"}));
        QCOMPARE(o.value("exit").toInt(), code);
        // Picks the stderr line that holds the JSON object's text. No such line leaves an empty
        // string, which the next check turns into a failure.
        const QString line = j.err.split(QLatin1Char('\n')).filter(o.value("error").toString()).value(0);
        QVERIFY2(line.startsWith(QStringLiteral("ht7250")) && line.endsWith(": " + o.value("error").toString()), j.said());
        // For exit 1 the expected words need not be in the error object: for a failed watch they
        // are those of the summary, which is printed apart from it.
        QVERIFY2(o.value("error").toString().contains(says) || code == 1, j.said());
    }

    // Every command to a stdout that takes nothing: exit 4, said on stderr;
    // to a closed one the same, and nothing of it reaches the serial port.
    // The commands in libraries of their own too, with their own copy of
    // the console's state. "%R" is a calibration record, "%D" a folder.
    void stdoutFull_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("stdoutTo"); // a file, or "closed"
        // The rows for a closed stdout below pick from this list by index, so a command put in
        // anywhere but at the end shifts which ones they take.
        const QStringList commands[] = {
            {"read", "--port", "%P"},
            {"read", "--port", "%P", "--json"},
            {"watch", "--port", "%P", "--count", "3", "--interval", "10"},
            {"set", "--port", "%P", "temp-offset", "0.5"},
            {"address", "--port", "%P"},
            {"find", "--port", "%P"},
            {"ports"},
            {"calibrate", "--port", "%P", "--temp-ref", "25", "--window", "1", "--dry-run"},
            {"read", "--help"},
            {"--version"},
            {"certificate", "%R", "--html", "%D/c.html"},
            {"certificate", "--help"},
            {"publish", "--sensor", "%P:1", "--interval", "10"},
            {"publish", "--help"},
        };
        // The port placeholder stands in nearly all of these commands, so it is cut from the row's
        // name, which stays short and still differs from the others.
        for (const QStringList &c : commands)
            QTest::newRow(qPrintable(c.join(' ').remove(QStringLiteral(" --port %P")) + " > /dev/full")) << c << "/dev/full";
        // Takes read, watch, certificate and publish from the list above: entries 0, 2, 10 and 12.
        for (const int i : {0, 2, 10, 12})
            QTest::newRow(qPrintable(commands[i].join(' ').remove(QStringLiteral(" --port %P")) + " >&-")) << commands[i]
                                                                                                         << "closed";
    }
    void stdoutFull()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, stdoutTo);
        SimProcess sim;
        QVERIFY2(sim.start({"--log"}), qPrintable(sim.errorString()));
        QTemporaryDir dir;
        // The certificate row needs a sound record to start from, so a check makes one first. The
        // reference of 25.34 is the simulator's own temperature, and the uncertainty is given
        // because a record cannot be made without it.
        if (args.contains(QStringLiteral("%R"))) {
            const QString record = dir.filePath(QStringLiteral("r.jsonl"));
            const CliRun check = runCli({"check", "--port", sim.linkPath(), "--temp-ref", "25.34", "--window", "1",
                                         "--record", record, "--sensor-id", "SN-1", "--ref-temp-uncertainty", "0.1"});
            QVERIFY2(check.code == 0, check.said());
            args.replaceInStrings(QStringLiteral("%R"), record);
        }
        args.replaceInStrings(QStringLiteral("%D"), dir.path());
        args.replaceInStrings(QStringLiteral("%P"), sim.linkPath());
        QProcessEnvironment e = env();
        e.insert(QStringLiteral("HT7250_COM1"), sim.linkPath());
        QProcess p;
        // Runs in the child after the fork and before the program starts, so only the child loses
        // its stdout. Descriptor 1 is then the lowest free one, and the next file or port opened
        // would get it.
        if (stdoutTo == QLatin1String("closed"))
            p.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
        else
            p.setStandardOutputFile(stdoutTo);
        startCli(p, args, e);
        const CliRun r = finishCli(p, 30000);
        QVERIFY2(r.code == 4, r.said());
        // /dev/full fails a write with "no space left", and a descriptor that is not open fails it
        // as a bad one. The program has to pass on the system's own reason in both cases.
        const QString why = stdoutTo == QLatin1String("closed") ? QStringLiteral("Bad file descriptor")
                                                                : QStringLiteral("No space left on device");
        QVERIFY2(r.err.contains(QStringLiteral(": cannot write to stdout: ") + why + '\n'), r.said());
        // If the serial port were opened as descriptor 1, text meant for stdout would go out on
        // the line. The simulator's log is searched for what it would have dropped.
        QVERIFY2(!simLog(sim).contains(QStringLiteral("drop")), qPrintable(simLog(sim)));
    }

    // A reader that goes away ends the run quietly: watch | head -3.
    void readerGoesAway()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("rec.csv"));
        QProcess sh;
        // The paths are handed over as $0, $1 and $2 and quoted in the script, so spaces in them
        // do no harm. PIPESTATUS[0] is the exit code of watch, where $? would be that of head, and
        // it goes to stderr to keep stdout to head's lines.
        sh.start(QStringLiteral("bash"), {"-c", "\"$0\" watch --port \"$1\" --interval 20 --csv \"$2\" | head -3; "
                                                "echo \"exit ${PIPESTATUS[0]}\" >&2",
                                          cliProgram(), sim.linkPath(), csv});
        QVERIFY(sh.waitForFinished(20000));
        const QString out = QString::fromUtf8(sh.readAllStandardOutput());
        const QString err = QString::fromUtf8(sh.readAllStandardError());
        QCOMPARE(out.count(QLatin1Char('\n')), 3);
        // The comparison is exact: besides the line from the script, watch must have written
        // nothing to stderr, neither a complaint about the pipe nor a summary.
        QCOMPARE(err, QStringLiteral("exit 4\n"));
        // The record holds every read whole, the one after head left too.
        const QStringList rows = csvRows(csv);
        // The header, the three reads that head showed, and at least the one whose output found no
        // reader: five rows. That last read was recorded before its line failed.
        QVERIFY2(rows.size() >= 5, qPrintable(rows.join('\n')));
    }

    // Two's complement and the window's sign rules, plain and as JSON.
    void readDecodes()
    {
        SimProcess sim;
        // The values cover both signs and both quantities. The reading is the simulated value plus
        // the offset: -5.5 - 1.25 = -6.75 ℃ and 40 + 2 = 42 %Rh.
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
        // The registers are the raw words: -6.75 ℃ is -675, or 65536 - 675 = 64861, and the offset
        // of -1.25 is 65536 - 125 = 65411. Numbers keep two decimals in the text, so 42.00 is
        // compared as printed.
        QCOMPARE(r.out, QStringLiteral("{\"port\":\"%1\",\"device\":\"%1\",\"rate\":19200,\"station\":7,\"temperature\":-6.75,"
                                       "\"humidity\":42.00,\"temp_offset\":-1.25,\"hum_offset\":2.00,\"baud_rate\":19200,\"registers\":[64861,4200,65411,200,19200]}\n")
                            .arg(sim.linkPath()));
        // The comparison above is of text alone. This makes sure that a JSON reader takes it too.
        QVERIFY(QJsonDocument::fromJson(r.out.toUtf8()).isObject());
    }

    // The write as 设置 sends it, to 250, then the read-back at --station.
    void setWritesAndReadsBack_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("written"); // the frame on the line
        QTest::addColumn<int>("rate");        // of the read-back
        QTest::addColumn<QString>("readBack"); // the request of the read-back
        // Offsets go out in hundredths as two's complement: -1 is -100, or FF 9C. The read-back
        // asks station 1 for five registers from 0000, the same request that read sends.
        QTest::newRow("temp offset -1") << QStringList{"temp-offset", "-1"} << "FA 06 0A 00 FF 9C DE 00" << 9600 << "01 03 00 00 00 05 85 C9";
        // 0.375 is 37.5 hundredths and rounds to 38, 00 26 on the line. The sensor cannot hold the
        // value as typed.
        QTest::newRow("hum offset 0.375 -> 38") << QStringList{"hum-offset", "0.375"} << "FA 06 0A 02 00 26 BF 83" << 9600 << "01 03 00 00 00 05 85 C9";
        // The write goes out at the old rate and the read-back at the new one, because the sensor
        // changes over once it has taken the write. 2400 is 09 60.
        QTest::newRow("baud 2400, read back at 2400") << QStringList{"baud", "2400"} << "FA 06 0A 04 09 60 D8 20" << 2400 << "01 03 00 00 00 05 85 C9";
        QTest::newRow("baud 19200 from 4800") << QStringList{"--rate", "4800", "baud", "19200"} << "FA 06 0A 04 4B 00 E8 A8" << 19200 << "01 03 00 00 00 05 85 C9";
        // The write still goes to FA although a station is given; only the read-back carries 0C,
        // station 12. The offset of 10 is the largest allowed: 1000 hundredths, 03 E8.
        QTest::newRow("station 12") << QStringList{"--station", "12", "temp-offset", "10"} << "FA 06 0A 00 03 E8 9F 27" << 9600 << "0C 03 00 00 00 05 84 D4";
    }
    void setWritesAndReadsBack()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, written);
        QFETCH(int, rate);
        QFETCH(QString, readBack);
        // The simulator has to start at the rate and the address that the command expects, so both
        // are taken from the row's own arguments, with 9600 and 1 when they are absent.
        const int from = args.contains(QStringLiteral("--rate")) ? args[args.indexOf(QStringLiteral("--rate")) + 1].toInt() : 9600;
        const QString station = args.contains(QStringLiteral("--station")) ? args[args.indexOf(QStringLiteral("--station")) + 1] : QStringLiteral("1");
        SimProcess sim;
        QVERIFY2(sim.start({"--log", "--baud", QString::number(from), "--address", station}), qPrintable(sim.errorString()));
        const CliRun r = runCli(QStringList{"set", "--port", sim.linkPath(), "--trace"} + args);
        QVERIFY2(r.code == 0, r.said());
        // The address read, the register as it was, the write, the read-back.
        const QStringList log = simLog(sim).split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(QRegularExpression("^rx "));
        // Exactly four requests: a retry, a second write or an extra read would show. The second
        // one, the read of the old value, is counted but its bytes are not compared.
        QCOMPARE(log.size(), 4);
        QCOMPARE(log.value(0), QStringLiteral("rx FA 03 00 00 00 01 91 81"));
        // The frame is compared whole, CRC included, so a change in register, scaling or byte
        // order shows up here.
        QCOMPARE(log.value(2), QStringLiteral("rx ") + written);
        QCOMPARE(log.value(3), QStringLiteral("rx ") + readBack);
        QVERIFY2(r.out.contains(QStringLiteral(", %1 baud, station %2:").arg(rate).arg(station)), r.said());
        // The sensor holds it: an independent read at the new rate says so.
        const CliRun check = runCli({"read", "--port", sim.linkPath(), "--station", station, "--rate", QString::number(rate), "--json"});
        QVERIFY2(check.code == 0, check.said());
        const QJsonObject o = QJsonDocument::fromJson(check.out.toUtf8()).object();
        // The setting's name and its value are the last two arguments in each row, whatever
        // options stand before them. A new row has to keep to that.
        const QString name = args[args.size() - 2];
        const QString key = name == QLatin1String("baud") ? "baud_rate" : name == QLatin1String("temp-offset") ? "temp_offset" : "hum_offset";
        const double value = args.last().toDouble();
        // An offset is compared with the typed value rounded to hundredths, halves away from zero:
        // 0.375 gives 0.38. A baud rate has to match as it is.
        QCOMPARE(o.value(key).toDouble(), name == QLatin1String("baud") ? value : std::round(value * 100) / 100);
    }

    // The address read through 250, the change to the address read or to
    // --station, each confirmed by the address the sensor then gives.
    void addressChange()
    {
        SimProcess sim;
        // Starts at an address other than the default 1, so a program that assumed 1 instead of
        // reading the address would fail. The steps below follow one sensor from 3 to 200 to 4,
        // each building on the one before.
        QVERIFY2(sim.start({"--address", "3", "--log"}), qPrintable(sim.errorString()));
        CliRun r = runCli({"address", "--port", sim.linkPath()});
        QVERIFY2(r.code == 0, r.said());
        QCOMPARE(r.out, sim.linkPath() + QStringLiteral(", 9600 baud: address 3\n"));

        r = runCli({"address", "--port", sim.linkPath(), "--set", "200"});
        QVERIFY2(r.code == 0, r.said());
        QCOMPARE(r.out, sim.linkPath() + QStringLiteral(", 9600 baud: address 3\naddress changed from 3 to 200; the sensor gives 200\n"));
        // The change goes to the old address, 03, and not through 250. The register is 0B 00 and
        // the value 00 C8, which is 200.
        QVERIFY2(simLog(sim).contains(QStringLiteral("rx 03 06 0B 00 00 C8")), qPrintable(sim.standardError()));

        r = runCli({"address", "--port", sim.linkPath(), "--station", "200", "--set", "4", "--json"});
        QVERIFY2(r.code == 0, r.said());
        // With the old address given, the object holds the old, the new and the confirmed address.
        // The warning is null when the echo was sound, so the key is there in both cases.
        QCOMPARE(r.out, QStringLiteral("{\"port\":\"%1\",\"device\":\"%1\",\"rate\":9600,\"old\":200,\"new\":4,\"read_back\":4,"
                                       "\"warning\":null}\n").arg(sim.linkPath()));
        r = runCli({"address", "--port", sim.linkPath(), "--json"});
        QCOMPARE(r.out, QStringLiteral("{\"port\":\"%1\",\"device\":\"%1\",\"rate\":9600,\"address\":4}\n").arg(sim.linkPath()));

        // Sent to an address nobody has: no echo, exit 1, the sensor keeps its own.
        r = runCli({"address", "--port", sim.linkPath(), "--station", "9", "--set", "5"});
        QVERIFY2(r.code == 1 && r.err.contains(QStringLiteral("the address change at station 9: no answer")), r.said());
        r = runCli({"address", "--port", sim.linkPath()});
        // The sensor still has the 4 from the earlier change, so the failed attempt at station 9
        // did not reach it.
        QCOMPARE(r.out, sim.linkPath() + QStringLiteral(", 9600 baud: address 4\n"));
    }

    // Reported as done only when the sensor says so; nothing through 250
    // while more than one sensor would take it.
    void addressConfirms_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says"); // stdout for 0, else stderr
        QTest::addColumn<int>("after");    // the address read afterwards; 0 on a shared line: no change sent

        // One sensor for most rows; the other set has a second sensor on the same line, at 12, so
        // that a request through 250 is answered by two at once.
        const QStringList at3{"--address", "3"};
        const QStringList shared{"--address", "3", "--second-address", "12"};
        // 250 is allowed as an address of its own. The sensor would answer there before the change
        // too, so only the address it gives in its reply can confirm the change.
        QTest::newRow("to 250, taken") << at3 << QStringList{"--set", "250"} << 0 << "address changed from 3 to 250; the sensor gives 250" << 250;
        // The echo alone would look like success. The program has to read the address again, and
        // the old 3 in that reply turns the result into exit 1.
        QTest::newRow("to 250, echoed but kept") << (at3 + QStringList{"--fault", "keep-old"}) << QStringList{"--set", "250"} << 1
                                                 << "the change was answered, but the sensor still gives address 3, not 250" << 3;
        QTest::newRow("to 7, echoed but kept") << (at3 + QStringList{"--fault", "keep-old"}) << QStringList{"--set", "7"} << 1
                                               << "the sensor still gives address 3, not 7" << 3;
        // The echo is damaged but the change took, so the read of the address settles it as done.
        // addressConfirms() also wants the warning on stderr in this case.
        QTest::newRow("damaged echo, taken") << (at3 + QStringList{"--fault", "bad-echo"}) << QStringList{"--set", "7"} << 0
                                             << "address changed from 3 to 7; the sensor gives 7" << 7;
        QTest::newRow("damaged echo, kept") << (at3 + QStringList{"--fault", "bad-echo,keep-old"}) << QStringList{"--set", "7"} << 1
                                            << "the echo of the change came damaged (bad CRC); the change was answered, but the "
                                               "sensor still gives address 3, not 7" << 3;
        QTest::newRow("OLD 250, one sensor") << at3 << QStringList{"--station", "250", "--set", "9"} << 0
                                             << "address changed from 250 to 9; the sensor gives 9" << 9;
        QTest::newRow("OLD 250, a shared line") << shared << QStringList{"--station", "250", "--set", "9"} << 1
                                                << "more than one sensor on the line, or noise: wire one sensor at a time; --station "
                                                   "250 reaches every sensor on the line, nothing sent" << 0;
        QTest::newRow("no OLD, a shared line") << shared << QStringList{"--set", "9"} << 1
                                               << "that are not one sound reply from one sensor" << 0;
        // A sensor addressed by its own number can be changed even with another on the line. The
        // last column is 0 because reading through 250 afterwards would get two replies, not
        // because nothing was sent.
        QTest::newRow("OLD 3 on a shared line") << shared << QStringList{"--station", "3", "--set", "9"} << 0
                                                << "address changed from 3 to 9; the sensor gives 9" << 0;
    }
    void addressConfirms()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, says);
        QFETCH(int, after);
        SimProcess sim;
        QVERIFY2(sim.start(simArgs << "--log"), qPrintable(sim.errorString()));
        CliRun r = runCli(QStringList{"address", "--port", sim.linkPath()} + args);
        QVERIFY2(r.code == code && (code == 0 ? r.out : r.err).contains(says), r.said());
        // A success after a damaged echo must not pass in silence: the warning goes to stderr
        // while the result stays on stdout.
        if (simArgs.contains(QStringLiteral("bad-echo")) && code == 0)
            QVERIFY2(r.err.contains(QStringLiteral("the echo of the change came damaged (bad CRC); the sensor gives its new address")), r.said());
        // One change at most, never sent again after a damaged echo.
        const int changes = int(simLog(sim).split('\n').filter(QRegularExpression(QStringLiteral("^rx .. 06 0B 00"))).size());
        // Counts writes to the address register at whichever station. Only the rows with exit 1
        // and no address to read afterwards expect none; in the others exactly one has to go out,
        // whether it took or not.
        QCOMPARE(changes, code == 1 && after == 0 ? 0 : 1);
        // On the shared line there is no single sound reply to be had through 250, so the sensor's
        // address cannot be read back in this way.
        if (after == 0)
            return;
        r = runCli({"address", "--port", sim.linkPath()});
        QCOMPARE(r.out, sim.linkPath() + QStringLiteral(", 9600 baud: address %1\n").arg(after));
    }

    // set writes through 250 only to one sensor alone, sends a write once,
    // and the read-back decides, also after a damaged echo.
    void setOnlyWhatTook_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says"); // on stderr
        QTest::addColumn<int>("writes");   // that reached the sensor

        const QStringList one{"temp-offset", "1"};
        // Shared by the rows in which the sensor echoes the write and keeps its old value. An
        // offset of 1 is register value 100, and the unchanged sensor reads back 0.
        const QString notTaken = QStringLiteral("temperature offset 1 was written (register value 100), but station 1 reads back 0.00 (0)");
        QTest::newRow("a shared line") << QStringList{"--second-address", "12"} << one << 1
                                       << "not one sound reply from one sensor: more than one sensor on the line, or noise: wire one "
                                          "sensor at a time; nothing written" << 0;
        QTest::newRow("echoed but kept") << QStringList{"--fault", "keep-old"} << one << 1 << notTaken << 1;
        QTest::newRow("damaged echo, taken") << QStringList{"--fault", "bad-echo"} << one << 0
                                             << "the echo of the write came damaged (bad CRC); the read-back at station 1 matches" << 1;
        // The echo of a rate change tells little when it comes damaged, so the program goes to the
        // new rate and reads there. An answer at 2400 shows that the change took.
        QTest::newRow("damaged echo of a baud change, taken") << QStringList{"--fault", "bad-echo"} << QStringList{"baud", "2400"} << 0
                                                              << "the read-back at station 1 matches" << 1;
        QTest::newRow("damaged echo, kept") << QStringList{"--fault", "bad-echo,keep-old"} << one << 1
                                            << "the echo of the write came damaged (bad CRC); " + notTaken << 1;
        // The sensor kept its rate: no read-back at the new one.
        QTest::newRow("damaged echo, no read-back") << QStringList{"--fault", "bad-echo,keep-old"} << QStringList{"baud", "2400"} << 1
                                                    << "the echo of the write came damaged (bad CRC); " + QStringLiteral("%P")
                                                           + ", 2400 baud, the read-back at station 1: no answer: the write may have "
                                                             "taken: read the sensor to see" << 1;
        // The address read through 250 is 5 while 6 was asked for, so the run stops before the
        // write and the count of writes is 0.
        QTest::newRow("--station not the one there") << QStringList{"--address", "5"} << (QStringList{"--station", "6"} + one) << 1
                                                     << "station 250 is answered by the sensor at address 5, not 6 (--station); nothing written" << 0;
    }
    void setOnlyWhatTook()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, says);
        QFETCH(int, writes);
        SimProcess sim;
        QVERIFY2(sim.start(simArgs << "--log"), qPrintable(sim.errorString()));
        const CliRun r = runCli(QStringList{"set", "--port", sim.linkPath()} + args);
        // The expected words are sought on stderr even for exit 0, since the warning about a
        // damaged echo goes there. The replacement works on a copy of the text and matters only to
        // the row that names the port.
        QVERIFY2(r.code == code && r.err.contains(QString(says).replace(QStringLiteral("%P"), sim.linkPath())), r.said());
        // Only writes through 250 count, and the anchor keeps to requests received by the
        // simulator. With a count of 1 a repeated write would fail as much as a missing one.
        QCOMPARE(int(simLog(sim).split('\n').filter(QRegularExpression(QStringLiteral("^rx FA 06 "))).size()), writes);
    }

    // --json: the value before, the one written and the one read back.
    void setJson()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--address", "7", "--hum-offset", "-2"}), qPrintable(sim.errorString()));
        // No --station is given, so the 7 in the output has to come from the address read through
        // 250. The value 1.255 lies between two hundredths and is expected as 1.26.
        const CliRun r = runCli({"set", "--port", sim.linkPath(), "--json", "hum-offset", "1.255"});
        QVERIFY2(r.code == 0, r.said());
        QCOMPARE(r.out, QStringLiteral("{\"port\":\"%1\",\"device\":\"%1\",\"rate\":9600,\"station\":7,\"setting\":\"hum-offset\","
                                       "\"old\":-2.00,\"new\":1.26,\"read_back\":1.26,\"warning\":null}\n").arg(sim.linkPath()));
    }

    // The record row by row: header, time, '.' whatever the locale, a failed
    // read with empty values and its cause; --append adds no second header.
    void watchRecordsCsv()
    {
        QTemporaryDir locales;
        // Builds a German locale in a folder of the test's own, so it need not be installed on the
        // machine. LOCPATH below points the C library there.
        const QString make = QStringLiteral("localedef -i de_DE -f UTF-8 '%1/de_DE.UTF-8' >/dev/null 2>&1").arg(locales.path());
        if (std::system(make.toLocal8Bit().constData()) != 0)
            HT_MISSING("localedef cannot build a locale with a decimal comma here (Debian package locales)");
        QProcessEnvironment e = env();
        e.insert(QStringLiteral("LOCPATH"), locales.path());
        e.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
        // In a POSIX TZ the sign is reversed: -05:30 means east of Greenwich, so the stamps have
        // to end in +05:30. The half hour shows up code that handles whole hours only.
        e.insert(QStringLiteral("TZ"), QStringLiteral("XYZ-05:30")); // half an hour ahead of a whole one

        SimProcess sim;
        QVERIFY2(sim.start({"--temp", "-3.2", "--hum-offset", "-0.5"}), qPrintable(sim.errorString()));
        QTemporaryDir dir;
        // A space and a comma in the file name, so that it has to pass through the command line
        // and the file system unchanged.
        const QString csv = dir.filePath(QStringLiteral("settle, day 1.csv"));
        CliRun r = runCli({"watch", "--port", sim.linkPath(), "--interval", "50", "--count", "3", "--csv", csv}, e);
        QVERIFY2(r.code == 0, r.said());
        QCOMPARE(outLines(r).last(), QStringLiteral("3 reads sent, 3 answered, 0 failed (0.0% lost)"));
        // Nobody answers at station 2, so this run adds one failed row to the same file. The three
        // rows before it have to stay.
        r = runCli({"watch", "--port", sim.linkPath(), "--station", "2", "--count", "1", "--csv", csv, "--append"}, e);
        QVERIFY2(r.code == 1, r.said());
        QCOMPARE(outLines(r).last(), QStringLiteral("1 reads sent, 0 answered, 1 failed (100.0% lost)"));

        const QStringList rows = csvRows(csv);
        // One header, three good rows and one failed one. A second header from the --append run
        // would make it six.
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows[0], CsvHeader);
        QDateTime previous;
        for (int i = 1; i < rows.size(); ++i) {
            const QStringList f = rows[i].split(QLatin1Char(','));
            // A decimal comma from the locale would split the numbers as well and give more than
            // nine fields, so the count checks the '.' at the same time.
            QCOMPARE(f.size(), 9);
            QVERIFY2(IsoTime.match(f[0]).hasMatch() && f[0].endsWith(QLatin1String("+05:30")), qPrintable(rows[i]));
            const QDateTime t = QDateTime::fromString(f[0], Qt::ISODateWithMs);
            // Stamps may be equal but must not go back, across the two runs too. The first row has
            // nothing before it to compare with.
            QVERIFY2(t.isValid() && (!previous.isValid() || t >= previous), qPrintable(rows[i]));
            previous = t;
            QCOMPARE(f[1], sim.linkPath());
            if (i < 4) {
                QCOMPARE(f.mid(2), (QStringList{"1", "-3.20", "54.80", "0.00", "-0.50", "9600", ""}));
            } else {
                // The station is that of the request, and the five values are empty rather than 0,
                // which could be taken for a reading.
                QCOMPARE(f.mid(2), (QStringList{"2", "", "", "", "", "", "no answer"}));
            }
        }
        // Between two reads, the interval.
        const QDateTime t1 = QDateTime::fromString(rows[1].section(',', 0, 0), Qt::ISODateWithMs);
        const QDateTime t3 = QDateTime::fromString(rows[3].section(',', 0, 0), Qt::ISODateWithMs);
        // Rows 1 and 3 are two intervals of 50 ms apart, so at least 100 ms. There is no upper
        // limit here; the pace is tested by itself below.
        QVERIFY2(t1.msecsTo(t3) >= 100, qPrintable(rows.join('\n')));

        // An existing file is not touched without --append.
        r = runCli({"watch", "--port", sim.linkPath(), "--count", "1", "--csv", csv}, e);
        // Refused as a usage error, and the row count after it shows that the existing record was
        // neither emptied nor added to.
        QVERIFY2(r.code == 2 && r.err.contains(QStringLiteral("exists; give --append")), r.said());
        QCOMPARE(csvRows(csv).size(), 5);
    }

    // Reads start on a grid of the interval from the first: over 300 reads
    // at 20 ms the record spans 299 steps of 20 ms (and any slots a slow
    // read skipped, which the summary counts), not 299 steps of a little more.
    void watchKeepsItsPace()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("pace.csv"));
        const CliRun r = runCli({"watch", "--port", sim.linkPath(), "--interval", "20", "--count", "300", "--csv", csv});
        QVERIFY2(r.code == 0, r.said());
        // All 300 reads have to be answered, since the arithmetic below rests on one row for each
        // read. The part about skipped slots is there only when some were skipped.
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^300 reads sent, 300 answered, 0 failed \\(0.0% lost\\)"
                                                                            "(, (\\d+) slots skipped)?$"))
                                              .match(outLines(r).last());
        QVERIFY2(m.hasMatch(), r.said());
        // With no skipped slots the capture is empty and toInt() gives 0, which is the number
        // wanted.
        const int skipped = m.captured(2).toInt();
        const QStringList rows = csvRows(csv).mid(1);
        QCOMPARE(rows.size(), 300);
        const auto at = [&](int i) { return QDateTime::fromString(rows[i].section(',', 0, 0), Qt::ISODateWithMs); };
        const qint64 span = at(0).msecsTo(at(299));
        // Skipped slots lengthen the record by whole steps: with none it is 20 * 299 = 5980 ms,
        // with two 20 * 301 = 6020 ms. A pause of 20 ms after each read would drift past the
        // margin.
        const qint64 grid = 20 * (299 + skipped);
        // The stamps are whole milliseconds; the last read may wake a little late.
        QVERIFY2(span >= grid - 1 && span <= grid + 100, qPrintable(QStringLiteral("%1 ms for %2 ms of slots").arg(span).arg(grid)));
        // No read before its slot; one late wake-up does not push the rest.
        for (int i = 1; i < rows.size(); ++i)
            QVERIFY2(at(0).msecsTo(at(i)) >= 20 * i - 1, qPrintable(rows.mid(i - 1, 2).join('\n')));
    }

    // A disk that fills mid-watch (a file-size limit gives the same short
    // write): the rows before it whole, none torn, the system's reason, the
    // summary, exit 4; an --append after it goes on from the last whole row.
    void watchOnAFullDisk()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--temp-offset", "1.25"}), qPrintable(sim.errorString()));
        QTemporaryDir dir;
        // A run of one read measures how long a row is, so the limit below does not depend on the
        // length of the port's name. This works because the rows to come have the same widths.
        const QString sizing = dir.filePath(QStringLiteral("sizing.csv"));
        QVERIFY(runCli({"watch", "--port", sim.linkPath(), "--count", "1", "--csv", sizing}).code == 0);
        // The two extra bytes are the CR and LF that end the header line.
        const qint64 header = CsvHeader.size() + 2;
        const qint64 row = QFileInfo(sizing).size() - header;
        const qint64 limit = header + 2 * row + row / 2; // the third row falls short

        const QString csv = dir.filePath(QStringLiteral("rec.csv"));
        QProcess p;
        // Both settings pass through to the program that the child then starts. Going over a
        // file-size limit sends SIGXFSZ, which by default ends the process; ignored, it lets the
        // write fail with "File too large", an error the program can report.
        p.setChildProcessModifier([limit] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit rl{rlim_t(limit), rlim_t(limit)};
            ::setrlimit(RLIMIT_FSIZE, &rl);
        });
        startCli(p, {"watch", "--port", sim.linkPath(), "--interval", "10", "--csv", csv}, env());
        const CliRun r = finishCli(p, 20000);
        QVERIFY2(r.code == 4, r.said());
        QVERIFY2(r.err.contains(QStringLiteral("ht7250 watch: cannot write %1: File too large\n").arg(csv)), r.said());
        // Three reads were answered, though only two are on record: the summary counts what the
        // sensor did, not what was saved.
        QCOMPARE(outLines(r).last(), QStringLiteral("3 reads sent, 3 answered, 0 failed (0.0% lost)"));
        // The size is exact to the byte. The part of the third row that still fitted has to be cut
        // off again, or the record would end in a torn line.
        QCOMPARE(QFileInfo(csv).size(), header + 2 * row);
        QStringList rows = csvRows(csv);
        QCOMPARE(rows.size(), 3);
        QVERIFY2(rows[2].endsWith(QLatin1String(",1.25,0.00,9600,")), qPrintable(rows[2]));

        // Runs without the limit and goes on in the same file. A torn last line would have been
        // refused here, so exit 0 also shows that the record was left whole.
        const CliRun more = runCli({"watch", "--port", sim.linkPath(), "--count", "2", "--csv", csv, "--append"});
        QVERIFY2(more.code == 0, more.said());
        rows = csvRows(csv);
        // The header, the two rows from before the limit and the two new ones.
        QCOMPARE(rows.size(), 5);
        for (const QString &line : rows.mid(1))
            QCOMPARE(line.count(QLatin1Char(',')), 8);

        // No room even for the header: the file this run made is gone again.
        const QString none = dir.filePath(QStringLiteral("none.csv"));
        QProcess tiny;
        tiny.setChildProcessModifier([] {
            std::signal(SIGXFSZ, SIG_IGN);
            // Ten bytes are fewer than the header needs, so the very first write to the record
            // falls short.
            const rlimit rl{10, 10};
            ::setrlimit(RLIMIT_FSIZE, &rl);
        });
        startCli(tiny, {"watch", "--port", sim.linkPath(), "--count", "1", "--csv", none}, env());
        const CliRun t = finishCli(tiny, 20000);
        QVERIFY2(t.code == 4 && t.err.contains(QStringLiteral("cannot write %1: File too large").arg(none)), t.said());
        // A file without a whole header would be in the way of the next run, which refuses a file
        // that exists and would not append to this one either.
        QVERIFY(!QFileInfo::exists(none));
    }

    // --append only to a record that ends in a whole row under this header;
    // else refused, saying which, before anything is sent, the file as it was.
    void appendRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("says");
        const QByteArray header = CsvHeader.toUtf8() + "\r\n";
        // The row has a sound start but neither all its fields nor a line end. A new row appended
        // to it would run into it and spoil both.
        QTest::newRow("torn last row") << header + "2026-05-04T14:03:22.123+02:00,COM1,1,25.34,55.30,1" << "ends in an incomplete line";
        QTest::newRow("another header") << QByteArray("time,port,station,temperature_c,phase\r\n") << "does not begin with this record's header";
        // This header begins with all of watch's columns and adds one, so a check of the beginning
        // alone would let it through. It has to be compared up to the line's end.
        QTest::newRow("calibrate's header") << CsvHeader.toUtf8() + ",phase\r\n" << "does not begin with this record's header";
    }
    void appendRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, says);
        SimProcess sim;
        QVERIFY2(sim.start({"--log"}), qPrintable(sim.errorString()));
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("rec.csv"));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
        // Closed before the program runs, so that the content is in the file by then and not in
        // this object's buffer.
        f.close();
        const CliRun r = runCli({"watch", "--port", sim.linkPath(), "--count", "1", "--csv", csv, "--append"});
        QVERIFY2(r.code == 2 && r.err.contains(csv + ' ' + says), r.said());
        QCOMPARE(requestsSeen(sim), 0);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Compared byte for byte, so a refusal that had trimmed the torn line or added a line end
        // would be noticed.
        QCOMPARE(f.readAll(), content);
    }

    // The adapter pulled out mid-watch: rows of 'port lost', about one a
    // second, the reads back once it is; the rows before are kept.
    void watchOutlivesPulledAdapter()
    {
        SimProcess sim;
        // The simulator's port goes away after the third reply and returns 2.5 s later. The limits
        // on the lost rows below are worked out from that time.
        QVERIFY2(sim.start({"--vanish-after", "3", "--come-back-ms", "2500"}), qPrintable(sim.errorString()));
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("rec.csv"));
        QProcess watch;
        startCli(watch, {"watch", "--port", sim.linkPath(), "--interval", "200", "--csv", csv}, env());
        // Waits for the port to go and then to return, in this order, so that the rows awaited
        // below cannot be the ones from before it went.
        QVERIFY(!sim.waitForLine(QStringLiteral("gone")).isEmpty());
        QVERIFY(!sim.waitForLine(QStringLiteral("ready")).isEmpty());
        // Three answers after it came back.
        QTRY_VERIFY_WITH_TIMEOUT(csvRows(csv).filter(QStringLiteral("port lost")).size() >= 1
                                     && csvRows(csv).mid(1).last().endsWith(QLatin1String(",9600,"))
                                     && csvRows(csv).size() >= 7,
                                 10000);
        ::kill(pid_t(watch.processId()), SIGTERM);
        const CliRun r = finishCli(watch, 10000);
        // Although a signal ended it, the run gives 1 because reads failed on the way. A run with
        // no failed read gives 0 after the same signal, as watchEndsOnSignal() shows.
        QVERIFY2(r.code == 1, r.said());
        QVERIFY2(r.err.contains(QStringLiteral("port lost; trying it again once a second")) && r.err.contains(QStringLiteral("is back")), r.said());

        const QStringList rows = csvRows(csv).mid(1);
        // Six commas before the cause: the five values after the station are empty, as in the row
        // of any failed read.
        const QStringList lost = rows.filter(QStringLiteral(",,,,,,port lost"));
        QVERIFY2(rows.mid(0, 3).filter(QStringLiteral(",25.34,55.30,0.00,0.00,9600,")).size() == 3, qPrintable(rows.join('\n')));
        // Gone for 2.5 s: two to four lost reads, a second apart, not one each 200 ms.
        QVERIFY2(lost.size() >= 2 && lost.size() <= 4, qPrintable(rows.join('\n')));
        const QStringList summary = outLines(r).filter(QStringLiteral("reads sent"));
        // The summary must come once, at the end, and not again for the stretch before the port
        // was lost.
        QCOMPARE(summary.size(), 1);
        // A lost port is tried once a second: the 200 ms slots between are skipped.
        QVERIFY2(summary[0].startsWith(QStringLiteral("%1 reads sent, %2 answered, %3 failed (%4% lost), ")
                                           .arg(rows.size()).arg(rows.size() - lost.size()).arg(lost.size())
                                           .arg(100.0 * lost.size() / rows.size(), 0, 'f', 1))
                     && summary[0].endsWith(QLatin1String(" slots skipped")),
                 qPrintable(summary[0]));
    }

    // Ctrl-C and SIGTERM end it cleanly: the summary, every row whole, and
    // no line lost, though the signal comes while a write to a slow stdout
    // (a pipe nobody reads yet) waits.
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
        // A pipe held by the test itself, because QProcess would read the output as it came and
        // the program would never have to wait in a write.
        int slow[2];
        QCOMPARE(::pipe(slow), 0);
        QProcess watch;
        // Makes the pipe's write end the child's stdout and closes the spare copies. Were one of
        // them to stay open, the read loop below might not see the end of the pipe.
        watch.setChildProcessModifier([&slow] {
            ::dup2(slow[1], STDOUT_FILENO);
            ::close(slow[0]);
            ::close(slow[1]);
        });
        // No pause between reads and JSON on stdout, so that the pipe fills up soon. The CSV goes
        // to a file and shows from outside how far the run has come.
        startCli(watch, {"watch", "--port", sim.linkPath(), "--interval", "0", "--csv", csv, "--json"}, env());
        ::close(slow[1]);
        // The pipe is full once the rows stop coming: a write waits.
        QElapsedTimer waited;
        waited.start();
        // Ends when two looks 300 ms apart find the same number of rows, and at least 100 of them.
        // The lower limit keeps a slow start, with no rows yet, from being taken for a full pipe.
        for (qsizetype before = -1, now; (now = csvRows(csv).size()) != before || now < 100; before = now) {
            QVERIFY2(waited.elapsed() < 20000, "the rows did not stop");
            QTest::qWait(300);
        }
        // To the main thread, the one that waits in the write.
        const pid_t pid = pid_t(watch.processId());
        // A thread id equal to the process id is the main thread. A signal sent to the process
        // could be taken by another of its threads, and the waiting write would then not be
        // interrupted.
        QCOMPARE(::syscall(SYS_tgkill, pid, pid, signal), 0L);
        QByteArray out;
        char buf[65536];
        // Reads until 0, the end of the pipe, which comes once the child has gone and this process
        // has closed its own write end. An interrupted read returns -1 and is simply tried again.
        for (ssize_t n; (n = ::read(slow[0], buf, sizeof buf)) != 0;)
            if (n > 0)
                out.append(buf, int(n));
        ::close(slow[0]);
        // Only after the pipe is drained: the child waits in its write until there is room, so
        // waiting for its end first would run into the time limit.
        const CliRun r = finishCli(watch, 10000);
        QVERIFY2(r.code == 0, r.said());
        const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // A line on stdout for each row in the record, less the header. A read that was recorded
        // but whose line was lost to the signal would make them differ.
        QCOMPARE(lines.size(), csvRows(csv).size() - 1);
        QVERIFY(out.endsWith('\n'));
        for (const QString &l : lines)
            QVERIFY2(QJsonDocument::fromJson(l.toUtf8()).object().value("temperature").toDouble() == 25.34, qPrintable(l));
        // With --json the summary goes to stderr, so stdout holds objects only. The count of lines
        // read from the pipe has to equal both numbers in it.
        QCOMPARE(r.err, QStringLiteral("%1 reads sent, %1 answered, 0 failed (0.0% lost)\n").arg(lines.size()));
    }

    // Why a port does not open, as the system says it, and what to do:
    // exit 3, nothing sent. "%D" is a folder of the test's own.
    void openFailures_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("says");   // after "cannot open "
        QTest::addColumn<QString>("advice"); // the line after it
        // The device opens but is no terminal, so the failure comes from the terminal request and
        // not from the open.
        QTest::newRow("/dev/null") << "/dev/null" << "/dev/null: not a serial port: Inappropriate ioctl for device"
                                   << "/dev/null is a device, but no terminal: give the serial adapter's device";
        QTest::newRow("a plain file") << "%D/plain" << "%D/plain: not a serial port: Inappropriate ioctl for device"
                                      << "%D/plain is a plain file: give";
        // Here the open itself fails, since a folder cannot be opened for writing, hence the other
        // reason from the system.
        QTest::newRow("a folder") << "%D" << "%D: not a serial port: Is a directory" << "%D is a folder: give";
        QTest::newRow("no such device") << "/dev/ht7250-none" << "/dev/ht7250-none: port absent, no such device: No such file or directory"
                                        << "Is the adapter plugged in? 'ht7250 ports' lists";
        // A name without a slash is looked for in /dev. The message gives both the name as typed
        // and the path that was tried.
        QTest::newRow("a bare name is in /dev") << "ht7250-none" << "ht7250-none (/dev/ht7250-none): port absent, no such device"
                                                << "Is the adapter plugged in?";
        // The number is resolved through the environment variable, and the advice names that
        // variable, since the mistake lies in its value and not in the command line.
        QTest::newRow("HT7250_COM7 names nothing") << "COM7" << "COM7 (/dev/ht7250-gone): port absent, no such device"
                                                   << "HT7250_COM7 names /dev/ht7250-gone, which is not there";
        QTest::newRow("nothing behind COM25") << "COM25" << "COM25: no serial device stands behind it"
                                              << "'ht7250 ports' lists the COM numbers that have a device behind them.";
        // The holder is this test process itself, so the expected name and process id are its own.
        // The text stops at the user, which differs from machine to machine.
        QTest::newRow("held by the window's control, here this test") << "%P" << "%P: port busy, held by tst_cli (pid %PID, user "
                                                                       << "Close the port in tst_cli first, then try again.";
    }
    void openFailures()
    {
        QFETCH(QString, port);
        QFETCH(QString, says);
        QFETCH(QString, advice);
        SimProcess sim;
        QVERIFY2(sim.start({"--log"}), qPrintable(sim.errorString()));
        QTemporaryDir dir;
        QFile(dir.filePath(QStringLiteral("plain"))).open(QIODevice::WriteOnly);
        // %PID has to be replaced before %P. The other way round, %P would match its first two
        // characters and leave the port's name with "ID" behind it.
        const auto fill = [&](QString t) {
            return t.replace(QStringLiteral("%PID"), QString::number(QCoreApplication::applicationPid()))
                .replace(QStringLiteral("%D"), dir.path())
                .replace(QStringLiteral("%P"), sim.linkPath());
        };
        const QString link = sim.linkPath();
        QtSerialControl window([link](int) { return link; }); // the window's own control
        // Only this row holds the port. In the others the control exists but stays closed, so they
        // do not fail as busy.
        if (port == QLatin1String("%P"))
            QVERIFY(window.setPortOpen(true));
        QProcessEnvironment e = env();
        e.insert(QStringLiteral("HT7250_COM7"), QStringLiteral("/dev/ht7250-gone"));
        e.remove(QStringLiteral("HT7250_COM25"));
        // Uses set, a command that writes, so the empty log below means the most: not even the
        // read before the write went out. --json is added to compare both forms of the message in
        // one run.
        const CliRun r = runCli({"set", "--port", fill(port), "temp-offset", "1", "--json"}, e);
        QVERIFY2(r.code == 3, r.said());
        const QStringList lines = r.err.split(QLatin1Char('\n'));
        QVERIFY2(lines.value(0).startsWith(QStringLiteral("ht7250 set: cannot open ") + fill(says)), r.said());
        QVERIFY2(lines.value(1).startsWith(fill(advice)), r.said());
        // mid(12) cuts off "ht7250 set: ", which is twelve characters, and what is left has to be
        // the object's error word for word. Another command here needs another length.
        QCOMPARE(QJsonDocument::fromJson(r.out.toUtf8()).object().value("error").toString(), lines.value(0).mid(12));
        QCOMPARE(requestsSeen(sim), 0);
        window.setPortOpen(false);
    }

    // A device this user may not open: the dialout hint. As nobody, on a
    // node of the simulator's pty in the dialout group (the modes udev gives).
    void openDenied()
    {
        // Making a device node, giving it a group and changing to another user all need root, so
        // an ordinary user skips this test.
        if (::geteuid() != 0)
            QSKIP("needs root to act as another user");
        SimProcess sim;
        QVERIFY2(sim.start({"--log"}), qPrintable(sim.errorString()));
        QTemporaryDir dir;
        // QTemporaryDir makes its folder for its owner alone. Without access for others, nobody
        // could not reach the node at all, and the refusal would come from the folder instead of
        // the device.
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0705), 0);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(sim.devicePath()).constData(), &st), 0);
        const QByteArray node = QFile::encodeName(dir.filePath(QStringLiteral("ttyUSB0")));
        const group *dialout = ::getgrnam("dialout");
        if (!dialout)
            QSKIP("no dialout group here");
        // The node gets the device number of the simulator's pty, so it stands for the same device
        // under a serial adapter's name. Some systems forbid this even to root, for example in a
        // container.
        if (::mknod(node.constData(), S_IFCHR | 0660, st.st_rdev) != 0)
            QSKIP("cannot make a device node here");
        QCOMPARE(::chown(node.constData(), 0, dialout->gr_gid), 0);
        // mknod takes the umask off the mode it is given, so 0660 could have lost its group bits.
        QCOMPARE(::chmod(node.constData(), 0660), 0); // past the umask
        QProcess p;
        p.setProgram(QStringLiteral("setpriv"));
        // Changes the user and the group and drops the supplementary groups. Without the last, the
        // program would keep those of root, and a dialout among them would let it open the node.
        p.setArguments({"--reuid=nobody", "--regid=nogroup", "--clear-groups", cliProgram(), "read", "--port",
                        QString::fromLocal8Bit(node)});
        p.start();
        const CliRun r = finishCli(p, 30000);
        QVERIFY2(r.code == 3, r.said());
        QVERIFY2(r.err.contains(QStringLiteral("cannot open %1: no permission to open it: Permission denied\n").arg(QString::fromLocal8Bit(node)))
                     && r.err.contains(QStringLiteral("You may not open %1. Run\n    sudo usermod -aG dialout $USER\nthen log out and in "
                                                      "again.").arg(QString::fromLocal8Bit(node))),
                 r.said());
        QCOMPARE(requestsSeen(sim), 0);
    }

    // The default time-out: the request's and the reply's line time at 10
    // bits a character (start, 8 data, stop), plus 100 ms. A read is 8 and 15
    // characters, 230 bits.
    void defaultTimeoutAtEachRate_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("ms");
        // 230 bits at 2400 baud take 95.8 ms, rounded up to 96. At 4800, 9600 and 19200 they take
        // 47.9, 24.0 and 12.0 ms, giving 48, 24 and 12.
        QTest::newRow("2400") << 2400 << 96 + 100;
        QTest::newRow("4800") << 4800 << 48 + 100;
        QTest::newRow("9600") << 9600 << 24 + 100;
        QTest::newRow("19200") << 19200 << 12 + 100;
    }
    void defaultTimeoutAtEachRate()
    {
        QFETCH(int, rate);
        QFETCH(int, ms);
        SimProcess sim;
        QVERIFY2(sim.start({"--fault", "silent"}), qPrintable(sim.errorString()));
        // The simulator stays silent and there are no retries, so the trace holds one time-out,
        // with the limit that the program worked out for itself.
        const CliRun r = runCli({"read", "--port", sim.linkPath(), "--rate", QString::number(rate), "--retries", "0", "--trace"});
        QVERIFY2(r.code == 1 && r.err.contains(QStringLiteral(" no answer in %1 ms\n").arg(ms)), r.said());
    }

    // A reply that comes after its time-out belongs to that read, not to the
    // next: what waits is dropped before each request, so a slow sensor's
    // late replies are never recorded as the next reads' answers.
    void lateReplyIsNotTheNextOnes()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--delay-ms", "80", "--log"}), qPrintable(sim.errorString()));
        // Each reply comes 80 ms after its request: 30 ms too late for its own time-out, but 20 ms
        // before the next read at 100 ms. It therefore lies waiting when that read begins.
        const CliRun r = runCli({"watch", "--port", sim.linkPath(), "--timeout", "50", "--interval", "100", "--count", "5"});
        // All five have to fail. If a waiting reply were taken for the next read's answer, four of
        // them would count as answered, each with the values of the read before.
        QVERIFY2(r.code == 1 && outLines(r).last() == QStringLiteral("5 reads sent, 0 answered, 5 failed (100.0% lost)"), r.said());
        QCOMPARE(outLines(r).filter(QStringLiteral(" no answer")).size(), 5);
        QVERIFY2(simLog(sim).count(QStringLiteral("tx 01 03 0A")) >= 4, qPrintable(simLog(sim))); // the replies did come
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
        // The first attempt and two retries, each traced as a request of its own, and each with
        // its own time-out in the next check.
        QCOMPARE(lines.filter(QStringLiteral("tx 01 03 00 00 00 05 85 C9")).size(), 3); // two retries
        QCOMPARE(lines.filter(QStringLiteral("no answer in 40 ms")).size(), 3);
        // The first six lines are the three requests and the three time-outs. What follows is the
        // error message, which carries no stamp.
        for (const QString &l : lines.mid(0, 6))
            QVERIFY2(stamped.match(l).hasMatch(), qPrintable(l));

        SimProcess sound;
        QVERIFY2(sound.start(), qPrintable(sound.errorString()));
        const CliRun ok = runCli({"read", "--port", sound.linkPath(), "--trace"});
        // The reply holds ten data bytes, 0A: 09 E6 is 2534 or 25.34 ℃, 15 9A is 5530 or 55.30
        // %Rh, then two offsets of zero and 25 80, which is 9600.
        QVERIFY2(ok.err.contains(QStringLiteral(" rx 01 03 0A 09 E6 15 9A 00 00 00 00 25 80 F6 F7\n")), ok.said());
    }

    void helpAndVersion()
    {
        // Help needs no port and no sensor, so no simulator is started here. It must come on
        // stdout with stderr empty, and tell the exit codes that scripts go by.
        for (const char *command : {"find", "ports", "read", "watch", "set", "address", "calibrate"}) {
            const CliRun r = runCli({command, "--help"});
            QVERIFY2(r.code == 0 && r.out.startsWith(QStringLiteral("Usage: ht7250 %1 ").arg(command)) && r.err.isEmpty(), r.said());
            QVERIFY2(r.out.contains(QStringLiteral("Exit status:")), r.said());
        }
        const CliRun r = runCli({"--version"});
        // HT_VERSION is joined to the text when the test is compiled, so the test and the program
        // have to be built with the same value.
        QCOMPARE(r.out, QStringLiteral("ht7250 " HT_VERSION "\n"));
    }
};

// Gives the tests an application object without a GUI, which the processes and timers used here
// need. The moc output is included below because the class is declared in this source file.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
