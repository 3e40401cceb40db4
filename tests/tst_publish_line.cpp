// ht7250 publish on the lines, against ht7250-sim through the real serial
// layer: what stdout carries, the command line it refuses, ports that will
// not open or go away, that it only reads, and /metrics as promtool and a
// real Prometheus see it.
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include "needs.h"
#include "publish_run.h"
#include "sim_process.h"

namespace {

// -f makes an HTTP error give no output, so a failed scrape comes back as empty text, in which
// sample() finds nothing. That is why a test that expects a series to be missing also looks for
// one that must be there in the same text.
QString scrape(int port)
{
    QProcess curl;
    curl.start("curl", {"-sf", QStringLiteral("http://127.0.0.1:%1/metrics").arg(port)});
    curl.waitForFinished(5000);
    return QString::fromUtf8(curl.readAllStandardOutput());
}

// The value of the one sample of `series` (name and labels, as written).
QString sample(const QString &text, const QString &series)
{
    // The space after the series keeps one name from matching a longer one: "ht7250_up{...} 0"
    // gives "0". The labels must stand as the page writes them. The result is the number as text,
    // so 25.3 and 25.30 would differ, and it is null when there is no such line.
    for (const QString &line : text.split('\n'))
        if (line.startsWith(series + ' '))
            return line.mid(series.size() + 1);
    return {};
}

// Whether something listens on the port at this IPv4 address, from the kernel's table.
bool listensOn(quint32 address, int port)
{
    QFile tcp("/proc/net/tcp");
    if (!tcp.open(QIODevice::ReadOnly))
        return false;
    const QString local = QStringLiteral("%1:%2").arg(qToBigEndian(address), 8, 16, QLatin1Char('0')).arg(port, 4, 16, QLatin1Char('0')).toUpper();
    for (const QByteArray &line : tcp.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() > 3 && f[1] == local.toLatin1() && f[3] == "0A") // LISTEN
            return true;
    }
    return false;
}

} // namespace

// The tests start simulators of their own, run the program against the links these give, and judge
// by exit code, stdout, stderr and /metrics. Long runs go through Background and startPublish and
// are ended by stop(), whose result is the exit code; runs that end by themselves go through
// runCli or finishCli. No simulator is shared between tests, so a test can be run alone.
class TstPublishLine : public QObject
{
    Q_OBJECT
private slots:
    // Without an output, a line a read, as watch prints them, each with
    // the sensor's name; --json gives the companion's JSON objects.
    void stdoutForm_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("lines") << false;
        QTest::newRow("JSON") << true;
    }
    void stdoutForm()
    {
        QFETCH(bool, json);
        SimProcess a, b;
        // This line holds stations 1 and 2 but is polled for 1-3, so station 3 is the one that
        // never answers. Both links have the file name com1, which is why all four sensors are
        // called com1-N and need different station numbers to be told apart.
        QVERIFY2(a.start({"--stations", "1,2", "--step", "1,1"}), qPrintable(a.errorString()));
        QVERIFY2(b.start({"--address", "9", "--baud", "19200", "--temp", "-5"}), qPrintable(b.errorString()));
        Background pub;
        QStringList args{"--sensor", a.linkPath() + ":1-3", "--sensor", b.linkPath() + "@19200:9", "--interval", "100"};
        if (json)
            args << "--json";
        startPublish(pub, args);
        // The run is stopped only once station 3 has failed three times, which gives the answering
        // stations time to print as well.
        QVERIFY2(pub.waitForErr("com1-3 offline: no answer 3 times in a row", 10000), qPrintable(pub.err()));
        QCOMPARE(pub.stop(), 0);
        const QStringList lines = pub.out().split('\n', Qt::SkipEmptyParts);
        QMap<QString, QString> last; // sensor -> its last line
        for (const QString &line : lines) {
            if (json) {
                const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
                QVERIFY2(!o.isEmpty(), qPrintable(line));
                last[o.value("sensor").toString()] = line;
            } else {
                // Section 1 is the sensor; section 2 to the end is the reading with its own spaces
                // kept. What stands before the first space is not compared. A later line replaces
                // an earlier one, so the last state counts.
                last[line.section(' ', 1, 1)] = line.section(' ', 2);
            }
        }
        QCOMPARE(last.keys(), (QStringList{"com1-1", "com1-2", "com1-3", "com1-9"}) );
        if (json) {
            const QJsonObject two = QJsonDocument::fromJson(last["com1-2"].toUtf8()).object();
            QCOMPARE(two.value("temperature").toDouble(), 26.34);
            QCOMPARE(two.value("station").toInt(), 2);
            QCOMPARE(two.value("port").toString(), a.linkPath());
            // isNull() is true for a JSON null but not for a missing key, so the key must be there
            // with null in it. The same goes for the temperature of the station that does not
            // answer.
            QVERIFY(two.value("error").isNull());
            const QJsonObject three = QJsonDocument::fromJson(last["com1-3"].toUtf8()).object();
            QCOMPARE(three.value("error").toString(), QStringLiteral("no answer"));
            QVERIFY(three.value("temperature").isNull());
            QCOMPARE(QJsonDocument::fromJson(last["com1-9"].toUtf8()).object().value("rate").toInt(), 19200);
        } else {
            QCOMPARE(last["com1-1"], QStringLiteral("25.34 ℃, 55.30 %Rh, offsets 0.00 ℃ and 0.00 %Rh, baud rate 9600"));
            QCOMPARE(last["com1-2"], QStringLiteral("26.34 ℃, 56.30 %Rh, offsets 0.00 ℃ and 0.00 %Rh, baud rate 9600"));
            QCOMPARE(last["com1-3"], QStringLiteral("no answer"));
            QCOMPARE(last["com1-9"], QStringLiteral("-5.00 ℃, 55.30 %Rh, offsets 0.00 ℃ and 0.00 %Rh, baud rate 19200"));
        }
    }

    // A stdout that cannot take the lines ends the run: exit 4 and the
    // system's reason, or quietly where the reader went away (| head -3).
    void stdoutThatCannotTakeIt()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--stations", "1-2"}), qPrintable(sim.errorString()));
        QProcess full;
        // /dev/full fails a write with ENOSPC, which gives a full disk without filling one.
        full.setStandardOutputFile("/dev/full");
        startCli(full, {"publish", "--sensor", sim.linkPath() + ":1-2", "--interval", "20"},
                 QProcessEnvironment::systemEnvironment());
        const CliRun r = finishCli(full, 10000);
        QCOMPARE(r.code, 4);
        QVERIFY2(r.err.contains("ht7250 publish: cannot write to stdout: No space left on device\n"), r.said());
        QProcess sh;
        // bash gets the program as $0 and the sensor as $1, so neither needs escaping inside the
        // script. PIPESTATUS[0] is the publisher's own exit code, where $? would be head's; a
        // death by SIGPIPE would show as 141, 128 + 13. The code goes to stderr to stay out of the
        // three lines counted, and as stderr must hold nothing else, the publisher is shown to
        // have said nothing.
        sh.start("bash", {"-c", "\"$0\" publish --sensor \"$1\" --interval 20 | head -3; echo \"exit ${PIPESTATUS[0]}\" >&2",
                          cliProgram(), sim.linkPath() + ":1-2"});
        QVERIFY(sh.waitForFinished(10000));
        QCOMPARE(QString::fromUtf8(sh.readAllStandardOutput()).count('\n'), 3);
        QCOMPARE(QString::fromUtf8(sh.readAllStandardError()), QStringLiteral("exit 4\n"));
    }

    // Refused before anything is opened or sent, with exit 2.
    void refused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says");
        // %P stands for the simulator's link, known only once refused() has started it. The sensor
        // in ok is a good one, so in the rows built on it the refusal has to come from what is
        // added.
        const QStringList ok{"--sensor", "%P:1"};
        QTest::newRow("no sensor") << QStringList{} << "give at least one --sensor";
        QTest::newRow("a bad --sensor") << QStringList{"--sensor", "%P"} << "is not PORT[@RATE]:STATIONS";
        QTest::newRow("one line at two rates") << QStringList{"--sensor", "%P:1", "--sensor", "%P@19200:2"} << "one line has one rate";
        QTest::newRow("a station twice") << QStringList{"--sensor", "%P:1-3", "--sensor", "%P:2"} << "station 2 on";
        QTest::newRow("interval as a fraction") << (ok + QStringList{"--interval", "1.5"}) << "--interval wants a whole number";
        QTest::newRow("a password on the command line") << (ok + QStringList{"--mqtt", "localhost", "--mqtt-password=hunter2"})
                                                        << "never taken from the command line";
        // There is no --mqtt in this row, yet the message about the password must win over the one
        // that asks for --mqtt.
        QTest::newRow("a password option with its value apart") << (ok + QStringList{"--mqtt-password", "hunter2"})
                                                                << "never taken from the command line";
        QTest::newRow("a password without a user") << (ok + QStringList{"--mqtt", "localhost", "--mqtt-password-file", "/etc/hostname"})
                                                   << "goes with --mqtt-user";
        QTest::newRow("MQTT options without --mqtt") << (ok + QStringList{"--no-discovery"}) << "go with --mqtt";
        QTest::newRow("a broker's port out of range") << (ok + QStringList{"--mqtt", "localhost:70000"}) << "is not HOST[:PORT]";
        QTest::newRow("a node of two levels") << (ok + QStringList{"--mqtt", "localhost", "--node-id", "a/b"}) << "holds a /";
        QTest::newRow("a wildcard in the prefix") << (ok + QStringList{"--mqtt", "localhost", "--topic-prefix", "lab/#"}) << "holds + or #";
        QTest::newRow("a CA file that is not there") << (ok + QStringList{"--mqtt", "localhost", "--mqtt-cafile", "/nonexistent/ca.pem"})
                                                     << "cannot read /nonexistent/ca.pem";
        QTest::newRow("metrics on a host name") << (ok + QStringList{"--metrics", "example.org:9250"}) << "is not an IP address";
        // Port 0 is a good value for --metrics, as other tests use it, so the pairing with --json
        // is what gets refused. This is also the row that takes the JSON branch in refused().
        QTest::newRow("--json with an output") << (ok + QStringList{"--metrics", "0", "--json"}) << "--json is the form";
    }
    void refused()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        SimProcess sim;
        QVERIFY2(sim.start({"--log"}), qPrintable(sim.errorString()));
        // Replaces inside each argument, so %P@19200:2 becomes the link with rate and station
        // behind it. The link is a live one: a refusal that came too late would find a port that
        // opens, and its requests would show in the log checked below.
        args.replaceInStrings("%P", sim.linkPath());
        const CliRun r = runCli(QStringList{"publish"} + args);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(says), r.said());
        QVERIFY2(!r.err.contains("hunter2") && !r.out.contains("hunter2"), r.said());
        // With --json, the failure as one object on stdout; else nothing there.
        if (args.contains("--json")) {
            const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
            QVERIFY2(o.value("error").toString().contains(says) && o.value("exit").toInt() == 2, r.said());
        } else {
            QVERIFY(r.out.isEmpty());
        }
        // The program has ended by now; the pause gives the simulator time to log bytes still on
        // their way. A log without rx shows that nothing was sent.
        QTest::qWait(50);
        QVERIFY2(!sim.standardError().contains("rx"), qPrintable(sim.standardError()));
    }

    // Exit 3 only when no port at all opens; else the bad one is named and
    // tried again once a second until it is there.
    void portsThatWillNotOpen()
    {
        QTemporaryDir dir;
        // Neither path exists in the new directory. With no port left to poll the run must end, so
        // both are named and no retry is promised.
        const CliRun none = runCli({"publish", "--sensor", dir.filePath("a") + ":1", "--sensor", dir.filePath("b") + ":1"});
        QCOMPARE(none.code, 3);
        QVERIFY2(none.err.contains("cannot open " + dir.filePath("a")) && none.err.contains("cannot open " + dir.filePath("b")), none.said());
        QVERIFY2(!none.err.contains("trying it again"), none.said());
        // One port: said as every command says it; --json adds the object on stdout.
        const CliRun one = runCli({"publish", "--sensor", dir.filePath("a") + ":1", "--json"});
        QCOMPARE(one.code, 3);
        QVERIFY2(one.err.startsWith("ht7250 publish: cannot open " + dir.filePath("a") + ": "), one.said());
        const QJsonObject o = QJsonDocument::fromJson(one.out.toUtf8()).object();
        QVERIFY2(o.value("exit").toInt() == 3 && o.value("error").toString().startsWith("cannot open "), one.said());

        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        Background pub;
        const QString late = dir.filePath("late");
        // One port opens and one does not, so the run starts with what it has. The good line must
        // print before the missing port appears. The sensor on the other one takes its name from
        // the path, hence late-1 further down.
        startPublish(pub, {"--sensor", sim.linkPath() + ":1", "--sensor", late + ":1", "--interval", "100"});
        QVERIFY2(pub.waitForErr("cannot open " + late, 5000), qPrintable(pub.err()));
        QVERIFY(pub.err().contains("trying it again once a second"));
        QVERIFY(pub.waitForOut("com1-1 25.34", 5000));
        // The port appears: a second simulator at that path.
        QProcess second;
        second.start(SimProcess::program(), {"--link", late, "--address", "1"});
        QVERIFY(pub.waitForErr(late + " is open", 5000));
        QVERIFY2(pub.waitForOut("late-1 25.34", 5000), qPrintable(pub.out()));
        QCOMPARE(pub.stop(), 0);
        ::kill(pid_t(second.processId()), SIGTERM);
        second.waitForFinished();
    }

    // A pulled adapter takes its own sensors offline; the other line goes
    // on at its pace, and the adapter is tried once a second until it is back.
    void pulledAdapter()
    {
        SimProcess gone, stays;
        // The adapter stays away for 2500 ms: long enough for the loss to be noticed, for the
        // scrape and for the second of counting that follows.
        QVERIFY2(gone.start({"--stations", "1,2", "--vanish-after", "6", "--come-back-ms", "2500"}), qPrintable(gone.errorString()));
        QVERIFY2(stays.start({"--address", "4"}), qPrintable(stays.errorString()));
        Background pub;
        startPublish(pub, {"--sensor", gone.linkPath() + ":1-2", "--sensor", stays.linkPath() + ":4", "--interval", "100",
                           "--metrics", "0"});
        const int port = metricsPort(pub);
        QVERIFY(!gone.waitForLine("gone").isEmpty());
        QVERIFY2(pub.waitForErr(gone.linkPath() + ": port lost; trying it again once a second", 5000), qPrintable(pub.err()));
        const QString lostAt = scrape(port);
        // arg() with three texts fills all places in one pass, so a % in the host name or the path
        // is not taken for another place. Without --node-id the node label is the machine's host
        // name.
        const QString of = QStringLiteral("{node=\"%1\",port=\"%2\",station=\"%3\"}");
        const QString node = QSysInfo::machineHostName();
        // A lost port keeps ht7250_up at 0 but takes the temperature away, so no old value passes
        // for a current one. The other line's sample from the same text shows that the scrape
        // itself worked.
        QCOMPARE(sample(lostAt, "ht7250_up" + of.arg(node, gone.linkPath(), "1")), QStringLiteral("0"));
        QVERIFY(sample(lostAt, "ht7250_temperature_celsius" + of.arg(node, gone.linkPath(), "1")).isEmpty());
        QCOMPARE(sample(lostAt, "ht7250_temperature_celsius" + of.arg(node, stays.linkPath(), "4")), QStringLiteral("25.34"));
        const int readsThen = sample(lostAt, "ht7250_reads_total" + of.arg(node, stays.linkPath(), "4")).toInt();
        QTest::qWait(1000);
        const int readsLater = sample(scrape(port), "ht7250_reads_total" + of.arg(node, stays.linkPath(), "4")).toInt();
        // At 100 ms a round, one second is about 10 reads; 8 leaves room for two late ones. A line
        // held up by the other's retries would fall short.
        QVERIFY2(readsLater >= readsThen + 8, qPrintable(QStringLiteral("%1 then %2").arg(readsThen).arg(readsLater)));
        QVERIFY(!gone.waitForLine("ready").isEmpty());
        QVERIFY2(pub.waitForErr(gone.linkPath() + " is back", 5000), qPrintable(pub.err()));
        // "is back" speaks of the port, not of a station that has been read, so the sample may
        // turn to 1 a little later and is asked for repeatedly.
        QVERIFY(waitUntil([&] { return sample(scrape(port), "ht7250_up" + of.arg(node, gone.linkPath(), "2")) == "1"; }, 5000));
        QCOMPARE(pub.stop(), 0);
        QCOMPARE(pub.err().count("port lost"), 1);
        QVERIFY2(!pub.err().contains("offline:"), qPrintable(pub.err())); // the port's loss, not the stations'
    }

    // SIGTERM and Ctrl-C end it within a second, whatever each line is
    // doing: between rounds of a long interval, or waiting out a long
    // timeout for a dead station.
    void endsWithinASecond_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("signal");
        QTest::newRow("between rounds, SIGTERM") << QStringList{"--interval", "5000"} << int(SIGTERM);
        QTest::newRow("between rounds, Ctrl-C") << QStringList{"--interval", "5000"} << int(SIGINT);
        // Station 1 answers, then station 2 says nothing, so 300 ms after the first output the
        // line is inside a wait of 5 s. A stop that sat it out would miss the limit by far.
        QTest::newRow("in a wait of 5 s, SIGTERM") << QStringList{"--interval", "0", "--timeout", "5000"} << int(SIGTERM);
    }
    void endsWithinASecond()
    {
        QFETCH(QStringList, args);
        QFETCH(int, signal);
        SimProcess line, dead;
        QVERIFY2(line.start({"--baud", "2400", "--stations", "1-3", "--silent-station", "2"}), qPrintable(line.errorString()));
        QVERIFY2(dead.start({"--address", "5", "--silent-station", "5"}), qPrintable(dead.errorString()));
        Background pub;
        startPublish(pub, QStringList{"--sensor", line.linkPath() + "@2400:1-3", "--sensor", dead.linkPath() + ":5"} + args);
        // Output proves that the program is up and polling. A signal that arrived before its
        // handling was set up would end it the default way, not with exit code 0.
        QVERIFY(pub.waitForOut("com1-1 25.34", 5000));
        QTest::qWait(300);
        QElapsedTimer took;
        took.start();
        QCOMPARE(pub.stop(signal), 0);
        QVERIFY2(took.elapsed() < 1000, qPrintable(QString::number(took.elapsed())));
    }

    // Nothing but reads reaches the sensor, whatever it answers.
    void onlyReads()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--log", "--stations", "1-2", "--silent-station", "2@2"}), qPrintable(sim.errorString()));
        Background pub;
        startPublish(pub, {"--sensor", sim.linkPath() + ":1-2", "--interval", "20", "--metrics", "0"});
        QVERIFY(metricsPort(pub) != 0);
        const auto requests = [&] { return sim.standardError().split('\n').filter(QRegularExpression("^rx ")); };
        // Enough requests to judge by, however slow the machine is.
        QTRY_VERIFY_WITH_TIMEOUT(requests().size() > 20, 15000);
        QCOMPARE(pub.stop(), 0);
        // Eight bytes in all: station 1 or 2, five fixed ones and two left open. The pattern is
        // anchored at both ends, so a frame of another length or kind fails. The log is read anew
        // after the stop, which takes in the last requests too.
        for (const QString &r : requests())
            QVERIFY2(QRegularExpression("^rx 0[12] 03 00 00 00 05 .. ..$").match(r).hasMatch(), qPrintable(r));
    }

    // promtool finds nothing to say about the text: a sensor online, one
    // offline, one that never answered, a path with a backslash-free name.
    void promtoolChecks()
    {
        if (QStandardPaths::findExecutable("promtool").isEmpty())
            HT_MISSING("promtool (Debian's prometheus) is not installed");
        SimProcess sim;
        QVERIFY2(sim.start({"--stations", "1-2", "--silent-station", "2@2"}), qPrintable(sim.errorString()));
        Background pub;
        startPublish(pub, {"--sensor", sim.linkPath() + ":1-3", "--interval", "50", "--metrics", "0", "--node-id", "rig1"});
        const int port = metricsPort(pub);
        QVERIFY(pub.waitForErr("com1-2 offline", 5000));
        const QString text = scrape(port);
        // arg() fills the lowest place left: the path takes %1 here, and labels.arg(1) later puts
        // the station into %2.
        const QString labels = QStringLiteral("{node=\"rig1\",port=\"%1\",station=\"%2\"}").arg(sim.linkPath());
        QCOMPARE(sample(text, "ht7250_temperature_celsius" + labels.arg(1)), QStringLiteral("25.34"));
        // 55.30 %Rh as a ratio: 55.30 / 100 = 0.553, without trailing zeros.
        QCOMPARE(sample(text, "ht7250_humidity_ratio" + labels.arg(1)), QStringLiteral("0.553"));
        QVERIFY(sample(text, "ht7250_temperature_celsius" + labels.arg(2)).isEmpty());
        QCOMPARE(sample(text, "ht7250_up" + labels.arg(3)), QStringLiteral("0"));
        // A station that has never answered has no such sample at all, rather than a 0, which
        // would read as a time at the epoch.
        QVERIFY(sample(text, "ht7250_last_read_timestamp_seconds" + labels.arg(3)).isEmpty());
        QProcess promtool;
        promtool.start("promtool", {"check", "metrics"});
        promtool.write(text.toUtf8());
        // promtool reads stdin to its end; with the channel left open it would go on waiting and
        // the next line would time out.
        promtool.closeWriteChannel();
        QVERIFY(promtool.waitForFinished(10000));
        const QString said = QString::fromUtf8(promtool.readAllStandardOutput() + promtool.readAllStandardError());
        QCOMPARE(promtool.exitCode(), 0);
        QVERIFY2(said.trimmed().isEmpty(), qPrintable(said));
        QCOMPARE(pub.stop(), 0);
    }

    // A real Prometheus scrapes the endpoint; its query API gives the temperature.
    void prometheusScrapes()
    {
        if (QStandardPaths::findExecutable("prometheus").isEmpty())
            HT_MISSING("prometheus is not installed");
        SimProcess sim;
        QVERIFY2(sim.start({"--temp", "21.07"}), qPrintable(sim.errorString()));
        Background pub;
        startPublish(pub, {"--sensor", sim.linkPath() + ":1", "--interval", "200", "--metrics", "0", "--node-id", "rig1"});
        const int port = metricsPort(pub);
        QVERIFY(port != 0);
        QTemporaryDir dir;
        QFile config(dir.filePath("prometheus.yml"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("global:\n  scrape_interval: 1s\nscrape_configs:\n  - job_name: ht7250\n"
                                    "    static_configs:\n      - targets: ['127.0.0.1:%1']\n").arg(port).toUtf8());
        // Closed before Prometheus starts, as buffered text might not be in the file yet. The 1 s
        // interval stands in for a default of one minute, which would outlast the 30 s allowed
        // below.
        config.close();
        const int web = freePort();
        Background prometheus;
        prometheus.process().start("prometheus", {"--config.file=" + config.fileName(), "--storage.tsdb.path=" + dir.filePath("data"),
                                                  QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(web)});
        QVERIFY(prometheus.process().waitForStarted());
        QString answer;
        const bool found = waitUntil([&] {
            QProcess curl;
            // --data-urlencode takes care of the braces and quotes and makes this a POST, which
            // the query API accepts. While Prometheus is starting or has not scraped yet, the
            // answer lacks the value and the next try asks again. The API gives values as strings,
            // so the quotes around 21.07 pin the whole number.
            curl.start("curl", {"-sf", QStringLiteral("http://127.0.0.1:%1/api/v1/query").arg(web), "--data-urlencode",
                                "query=ht7250_temperature_celsius{station=\"1\"}"});
            curl.waitForFinished(5000);
            answer = QString::fromUtf8(curl.readAllStandardOutput());
            return answer.contains("\"21.07\"");
        }, 30000);
        QVERIFY2(found, qPrintable(answer + prometheus.err()));
        QVERIFY2(answer.contains("\"job\":\"ht7250\"") && answer.contains("\"node\":\"rig1\""), qPrintable(answer));
        prometheus.stop();
        QCOMPARE(pub.stop(), 0);
    }

    // A port alone binds the loopback only; another address must be named.
    void metricsListenOnTheLoopback()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        const int port = freePort();
        Background pub;
        startPublish(pub, {"--sensor", sim.linkPath() + ":1", "--metrics", QString::number(port)});
        QVERIFY(pub.waitForErr(QStringLiteral("serving http://127.0.0.1:%1/metrics").arg(port), 5000));
        QVERIFY(listensOn(0x7F000001, port));
        QVERIFY(!listensOn(0, port));
        QCOMPARE(pub.stop(), 0);
        // The port taken: said, exit 1.
        QTcpServer taker;
        QVERIFY(taker.listen(QHostAddress::LocalHost, 0));
        const CliRun r = runCli({"publish", "--sensor", sim.linkPath() + ":1", "--metrics", QString::number(taker.serverPort())});
        QCOMPARE(r.code, 4);
        QVERIFY2(r.err.contains("cannot serve /metrics"), r.said());
    }
};

QTEST_GUILESS_MAIN(TstPublishLine)
#include "tst_publish_line.moc"
