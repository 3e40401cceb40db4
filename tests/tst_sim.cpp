// ht7250-sim as a client on the line sees it: the program itself, over its
// pty, with plain POSIX I/O.
#include "pty_client.h"
#include "sensor_conversations.h"
#include "sim_process.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <unistd.h>

namespace {

QByteArray frame(const char *hex)
{
    return QByteArray::fromHex(hex);
}

QString hex(const QByteArray &b)
{
    return QString::fromLatin1(b.toHex(' ').toUpper());
}

const QByteArray ReadFive = frame("01 03 00 00 00 05 85 C9");
const QByteArray ReplyFive = frame("01 03 0A 09 E6 15 9A 00 00 00 00 25 80 F6 F7");

// A reply is over when the line stays quiet a little longer than the
// simulator's split gaps.
constexpr int ReplyWaitMs = 1000;
constexpr int QuietMs = 30;
// How long to listen for a reply that must not come.
constexpr int NoReplyMs = 150;

// CPU time the process has used, from /proc (user + system, clock ticks).
qint64 cpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The fields after the command name, which is in parentheses.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const qint64 ticks = f.value(11).toLongLong() + f.value(12).toLongLong();
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

struct Finished
{
    int exitCode = -1;
    QString out, err;
};

Finished runSim(const QStringList &args)
{
    QProcess p;
    p.start(SimProcess::program(), args);
    Finished f;
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        return f;
    }
    f.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    f.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    f.err = QString::fromLocal8Bit(p.readAllStandardError());
    return f;
}

} // namespace

class TstSim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void conversations_data() { addSensorConversations(); }
    void conversations();
    void requestInPieces();
    void twoRequestsAtOnce();
    void rawForClientsThatSetNothing();
    void answersOnlyAtItsRate_data();
    void answersOnlyAtItsRate();
    void clientsComeAndGo();
    void idleWithoutSpinning_data();
    void idleWithoutSpinning();
    void timingFaults_data();
    void timingFaults();
    void lineTiming_data();
    void lineTiming();
    void noiseFollowsItsSeed();
    void noiseBurstOfOneMebibyte();
    void driftShowsWhilePolling();
    void vanishAfterReplies();
    void pulledOutAndReplugged();

    void logShowsTheLine();
    void stopsOnSignal_data();
    void stopsOnSignal();
    void replacesStaleSymlink();
    void refusesRegularFile();
    void badOptions_data();
    void badOptions();
    void help();
};

void TstSim::initTestCase()
{
    QVERIFY2(QFileInfo(SimProcess::program()).isExecutable(),
             "HT7250_SIM must name the built ht7250-sim");
}

void TstSim::conversations()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, requests);
    QFETCH(QStringList, replies);

    // The line rate has its own cases; these rows are about the answers.
    SimProcess sim;
    QVERIFY2(sim.start(args << "--any-rate"), qPrintable(sim.errorString()));
    PtyClient line(sim.linkPath());
    QVERIFY2(line.isOpen(), qPrintable(line.errorString()));

    for (qsizetype i = 0; i < requests.size(); ++i) {
        QVERIFY(line.send(QByteArray::fromHex(requests[i].toLatin1())));
        const bool expectNone = replies[i].isEmpty();
        const QByteArray got = line.readUntilQuiet(expectNone ? NoReplyMs : ReplyWaitMs, QuietMs);
        QCOMPARE(hex(got), replies[i]);
    }
}

// Bytes of one request that arrive a little apart still make one request.
void TstSim::requestInPieces()
{
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    PtyClient line(sim.linkPath());
    QVERIFY(line.isOpen());

    QVERIFY(line.send(ReadFive.left(3)));
    QVERIFY(line.send(ReadFive.mid(3)));
    QCOMPARE(hex(line.readUntilQuiet(ReplyWaitMs, QuietMs)), hex(ReplyFive));

    // A fragment followed by a pause is dropped, and the next request stands alone.
    QVERIFY(line.send(ReadFive.left(5)));
    QCOMPARE(line.readUntilQuiet(NoReplyMs, QuietMs), QByteArray());
    QVERIFY(line.send(ReadFive));
    QCOMPARE(hex(line.readUntilQuiet(ReplyWaitMs, QuietMs)), hex(ReplyFive));
}

void TstSim::twoRequestsAtOnce()
{
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    PtyClient line(sim.linkPath());
    QVERIFY(line.send(ReadFive + frame("01 03 00 04 00 01 C5 CB")));
    QCOMPARE(hex(line.readUntilQuiet(ReplyWaitMs, QuietMs)),
             hex(ReplyFive + frame("01 03 02 25 80 A3 74")));
}

// The simulator sets the line raw and to 9600 baud itself: a client that
// leaves the settings alone is answered, with no echo and no CR/LF
// translation either way.
void TstSim::rawForClientsThatSetNothing()
{
    SimProcess sim;
    QVERIFY2(sim.start({"--reg", "0=3338"}), qPrintable(sim.errorString()));   // 0D 0A
    PtyClient line(sim.linkPath(), PtyClient::KeepAsFound);
    QVERIFY(line.isOpen());
    QVERIFY(line.send(frame("01 06 0A 04 25 80 D0 E3")));
    QCOMPARE(hex(line.readUntilQuiet(ReplyWaitMs, QuietMs)), QString("01 06 0A 04 25 80 D0 E3"));
    QVERIFY(line.send(frame("01 03 00 00 00 01 84 0A")));
    QCOMPARE(hex(line.readUntilQuiet(ReplyWaitMs, QuietMs)), QString("01 03 02 0D 0A 3C D3"));
}

void TstSim::answersOnlyAtItsRate_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QList<int>>("rates");      // the client's line speed for each request
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QStringList>("replies");   // empty: none may come

    // CRCs from pymodbus's computeCRC.
    const QString readBaud = "01 03 00 04 00 01 C5 CB";
    const QString at9600 = "01 03 02 25 80 A3 74", at4800 = "01 03 02 12 C0 B4 B4",
                  at19200 = "01 03 02 4B 00 8E B4";
    const QString write19200 = "01 06 0A 04 4B 00 FD 23", write4800 = "01 06 0A 04 12 C0 C7 23";

    QTest::newRow("another rate: no answer, nothing applied")
        << QStringList{} << QList<int>{19200, 9600, 19200}
        << QStringList{write19200, readBaud, readBaud} << QStringList{"", at9600, ""};
    QTest::newRow("starting rate from --baud")
        << QStringList{"--baud", "4800"} << QList<int>{9600, 4800}
        << QStringList{readBaud, readBaud} << QStringList{"", at4800};
    QTest::newRow("baud rate write: echo at the old rate, then the new one only")
        << QStringList{} << QList<int>{9600, 9600, 19200, 19200}
        << QStringList{write19200, readBaud, readBaud, write4800}
        << QStringList{write19200, "", at19200, write4800};
    QTest::newRow("--any-rate") << QStringList{"--any-rate"} << QList<int>{19200, 2400, 38400}
                                << QStringList{readBaud, write4800, readBaud}
                                << QStringList{at9600, write4800, at4800};
}

// The line's speed is what the client set on the pty; a request at a rate
// other than the sensor's would be garbage on a real line.
void TstSim::answersOnlyAtItsRate()
{
    QFETCH(QStringList, args);
    QFETCH(QList<int>, rates);
    QFETCH(QStringList, requests);
    QFETCH(QStringList, replies);

    SimProcess sim;
    QVERIFY2(sim.start(args), qPrintable(sim.errorString()));
    PtyClient line(sim.linkPath());
    QVERIFY2(line.isOpen(), qPrintable(line.errorString()));
    for (qsizetype i = 0; i < requests.size(); ++i) {
        QVERIFY2(line.setSpeed(rates[i]), qPrintable(line.errorString()));
        QVERIFY(line.send(QByteArray::fromHex(requests[i].toLatin1())));
        const bool expectNone = replies[i].isEmpty();
        QCOMPARE(hex(line.readUntilQuiet(expectNone ? NoReplyMs : ReplyWaitMs, QuietMs)), replies[i]);
    }
}

// Between clients nobody holds the line but the simulator itself.
void TstSim::clientsComeAndGo()
{
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    for (int client = 0; client < 3; ++client) {
        PtyClient line(sim.linkPath());
        QVERIFY(line.send(ReadFive));
        QCOMPARE(hex(line.readUntilQuiet(ReplyWaitMs, QuietMs)), hex(ReplyFive));
    }
}

void TstSim::idleWithoutSpinning_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("holdLine");
    QTest::newRow("no client yet") << QStringList{} << false;
    QTest::newRow("client holding the line") << QStringList{} << true;
    QTest::newRow("drifting") << QStringList{"--drift"} << false;
    QTest::newRow("vanished, not coming back") << QStringList{"--vanish-after", "1"} << true;
}

// A waiting simulator sleeps in poll(); a busy loop would burn a core.
void TstSim::idleWithoutSpinning()
{
    QFETCH(QStringList, args);
    QFETCH(bool, holdLine);
    SimProcess sim;
    QVERIFY2(sim.start(args), qPrintable(sim.errorString()));
    std::unique_ptr<PtyClient> line;
    if (holdLine) {
        line = std::make_unique<PtyClient>(sim.linkPath());
        QVERIFY(line->send(ReadFive));
        QCOMPARE(line->read(ReplyFive.size(), ReplyWaitMs).size(), ReplyFive.size());
    }
    const qint64 before = cpuMs(sim.pid());
    QVERIFY(before >= 0);
    QTest::qWait(1000);
    const qint64 used = cpuMs(sim.pid()) - before;
    QVERIFY2(used <= 100, qPrintable(QStringLiteral("%1 ms of CPU in 1 s").arg(used)));
}

void TstSim::timingFaults_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("minLatencyMs");   // request written to first reply byte
    QTest::addColumn<int>("minSpreadMs");    // first to last reply byte
    QTest::addColumn<bool>("trailing");      // more bytes after the reply

    QTest::newRow("no fault") << QStringList{} << 0 << 0 << false;
    // 14 gaps of 3 ms between 15 bytes
    QTest::newRow("split") << QStringList{"--fault", "split"} << 0 << 14 * 3 << false;
    QTest::newRow("noise") << QStringList{"--fault", "noise"} << 0 << 0 << true;
    QTest::newRow("noise and split") << QStringList{"--fault", "noise,split"} << 0 << 14 * 3 << true;
    QTest::newRow("split, 20 ms apart") << QStringList{"--fault", "split", "--split-gap-ms", "20"} << 0 << 14 * 20 << false;
    QTest::newRow("delay 150 ms") << QStringList{"--delay-ms", "150"} << 150 << 0 << false;
}

void TstSim::timingFaults()
{
    QFETCH(QStringList, args);
    QFETCH(int, minLatencyMs);
    QFETCH(int, minSpreadMs);
    QFETCH(bool, trailing);

    SimProcess sim;
    QVERIFY2(sim.start(args), qPrintable(sim.errorString()));
    PtyClient line(sim.linkPath());
    QVERIFY(line.isOpen());

    // Twice: noise after the first reply must not spoil the second.
    for (int round = 0; round < 2; ++round) {
        line.discardInput();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(line.send(ReadFive));
        const QByteArray first = line.read(1, ReplyWaitMs);
        const qint64 latency = clock.elapsed();
        const QByteArray rest = line.read(ReplyFive.size() - 1, ReplyWaitMs);
        const qint64 spread = clock.elapsed() - latency;
        QCOMPARE(hex(first + rest), hex(ReplyFive));
        QVERIFY2(latency >= minLatencyMs, qPrintable(QString::number(latency)));
        // A busy machine may hand us the first byte late, which shortens the
        // spread we see, never the time to the last byte.
        QVERIFY2(latency + spread >= minLatencyMs + minSpreadMs,
                 qPrintable(QStringLiteral("%1 + %2 ms").arg(latency).arg(spread)));
        QCOMPARE(!line.readUntilQuiet(100, QuietMs).isEmpty(), trailing);
    }
}

void TstSim::lineTiming_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("turnaroundMs");
    QTest::newRow("2400, turnaround 1 ms") << 2400 << "1";
    QTest::newRow("19200, turnaround 1 ms") << 19200 << "1";
    QTest::newRow("19200, turnaround 10 ms") << 19200 << "10";
}

// The reply takes what the line would: the request's 8 characters, the
// turnaround, then its own 15, each of 10 bits.
void TstSim::lineTiming()
{
    QFETCH(int, rate);
    QFETCH(QString, turnaroundMs);
    SimProcess sim;
    QVERIFY2(sim.start({"--any-rate", "--line-timing", "--turnaround-ms", turnaroundMs}), qPrintable(sim.errorString()));
    PtyClient line(sim.linkPath());
    QVERIFY(line.isOpen());
    QVERIFY(line.setSpeed(rate));
    const double character = 10000.0 / rate; // ms
    const double firstDue = 9 * character + turnaroundMs.toDouble();
    const double spreadDue = 14 * character;
    double best = 1e9; // the least disturbed of the rounds
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer clock;
        clock.start();
        QVERIFY(line.send(ReadFive));
        const QByteArray first = line.read(1, ReplyWaitMs);
        const double latency = double(clock.nsecsElapsed()) / 1e6;
        const QByteArray rest = line.read(ReplyFive.size() - 1, ReplyWaitMs);
        const double spread = double(clock.nsecsElapsed()) / 1e6 - latency;
        QCOMPARE(hex(first + rest), hex(ReplyFive));
        const QString said = QStringLiteral("first byte after %1 ms (due %2), the rest over %3 ms (due %4)")
                                 .arg(latency).arg(firstDue).arg(spread).arg(spreadDue);
        // Neither the first byte nor the last ever early; late only by a
        // loaded machine's scheduling, here or in the simulator.
        QVERIFY2(latency >= firstDue - 0.2 && latency + spread >= firstDue + spreadDue - 0.2, qPrintable(said));
        // A loaded machine may take the first byte late, and then sees the
        // rest closer together than they came, by as much as it was late.
        const double late = std::max(0.0, latency - firstDue);
        QVERIFY2(spread >= spreadDue - character / 2 - late - 0.2, qPrintable(said));
        best = std::min(best, latency + spread);
    }
    // Not slower than the line either, in a round the machine left alone:
    // a busy one only ever delays.
    QVERIFY2(best <= 1.2 * (firstDue + spreadDue) + 5, qPrintable(QString::number(best)));
}

void TstSim::noiseFollowsItsSeed()
{
    auto noiseWith = [](const QString &seed) {
        SimProcess sim;
        if (!sim.start({"--fault", "noise", "--seed", seed}))
            return QByteArray();
        PtyClient line(sim.linkPath());
        QByteArray noise;
        for (int i = 0; i < 3; ++i) {
            line.send(ReadFive);
            noise += line.readUntilQuiet(ReplyWaitMs, 50).mid(ReplyFive.size());
        }
        return noise;
    };
    const QByteArray seven = noiseWith("7");
    QVERIFY(!seven.isEmpty());
    QCOMPARE(noiseWith("7"), seven);
    QVERIFY(noiseWith("8") != seven);
}

void TstSim::noiseBurstOfOneMebibyte()
{
    const int burst = 1 << 20;
    SimProcess sim;
    QVERIFY2(sim.start({"--noise-burst", QString::number(burst)}), qPrintable(sim.errorString()));
    PtyClient line(sim.linkPath());
    QVERIFY(line.send(ReadFive));
    QCOMPARE(hex(line.read(ReplyFive.size(), ReplyWaitMs)), hex(ReplyFive));
    // The burst comes after the reply, never inside it, and only once.
    QCOMPARE(line.readUntilQuiet(ReplyWaitMs, 200, 2 * burst).size(), burst);
    QVERIFY(line.send(ReadFive));
    QCOMPARE(hex(line.readUntilQuiet(ReplyWaitMs, 100)), hex(ReplyFive));
}

void TstSim::driftShowsWhilePolling()
{
    SimProcess sim;
    QVERIFY2(sim.start({"--drift"}), qPrintable(sim.errorString()));
    PtyClient line(sim.linkPath());
    const QByteArray readTwo = frame("01 03 00 00 00 02 C4 0B");

    QVERIFY(line.send(readTwo));
    const QByteArray first = line.read(9, ReplyWaitMs);
    QCOMPARE(first.size(), 9);
    QByteArray later = first;
    QElapsedTimer clock;
    clock.start();
    // Poll as the tool would, every 200 ms, until a value changes.
    while (later == first && clock.elapsed() < 3000) {
        QTest::qWait(200);
        QVERIFY(line.send(readTwo));
        later = line.read(9, ReplyWaitMs);
        QCOMPARE(later.size(), 9);
    }
    QVERIFY2(later != first, "no drift within 3 s");
    auto word = [](const QByteArray &r, int at) {
        return int(qint16(quint8(r[at]) << 8 | quint8(r[at + 1])));
    };
    // Small steps around the start values (25.34 ℃, 55.30 %Rh).
    QVERIFY(qAbs(word(later, 3) - 2534) <= 10);
    QVERIFY(qAbs(word(later, 5) - 5530) <= 25);
}

void TstSim::vanishAfterReplies()
{
    SimProcess sim;
    QVERIFY2(sim.start({"--vanish-after", "2"}), qPrintable(sim.errorString()));
    PtyClient line(sim.linkPath());
    QVERIFY(line.send(ReadFive));
    QCOMPARE(hex(line.read(ReplyFive.size(), ReplyWaitMs)), hex(ReplyFive));
    QVERIFY(line.send(ReadFive));
    // The last reply is delivered whole before the pty goes.
    QCOMPARE(hex(line.read(ReplyFive.size(), ReplyWaitMs)), hex(ReplyFive));

    QCOMPARE(sim.waitForLine("gone"), "gone " + sim.linkPath());
    QVERIFY(!QFileInfo(sim.linkPath()).isSymLink());
    QVERIFY(line.hungUp(1000));
    QVERIFY(sim.stop());
}

// The adapter drill: twenty times pulled out and plugged back in.
void TstSim::pulledOutAndReplugged()
{
    SimProcess sim;
    QVERIFY2(sim.start({"--vanish-after", "1", "--come-back-ms", "20"}), qPrintable(sim.errorString()));
    for (int round = 0; round < 20; ++round) {
        if (round > 0)
            QVERIFY2(!sim.waitForLine("ready").isEmpty(), qPrintable(QString::number(round)));
        PtyClient line(sim.linkPath());
        QVERIFY2(line.isOpen(), qPrintable(line.errorString()));
        QVERIFY(line.send(ReadFive));
        QCOMPARE(hex(line.read(ReplyFive.size(), ReplyWaitMs)), hex(ReplyFive));
        QVERIFY(!sim.waitForLine("gone").isEmpty());
        QVERIFY(line.hungUp(1000));
    }
}

void TstSim::logShowsTheLine()
{
    SimProcess sim;
    QVERIFY2(sim.start({"--log"}), qPrintable(sim.errorString()));
    PtyClient line(sim.linkPath());
    QVERIFY(line.send(frame("02 03 00 00 00 05 85 FA") + ReadFive));
    QCOMPARE(hex(line.readUntilQuiet(ReplyWaitMs, QuietMs)), hex(ReplyFive));
    QVERIFY(line.setSpeed(4800));
    QVERIFY(line.send(ReadFive));
    QCOMPARE(line.readUntilQuiet(NoReplyMs, QuietMs), QByteArray());
    QVERIFY(sim.stop());
    QCOMPARE(sim.standardError().split('\n', Qt::SkipEmptyParts),
             QStringList({"rx 02 03 00 00 00 05 85 FA",
                          "rx " + hex(ReadFive),
                          "tx " + hex(ReplyFive),
                          "ignored at 4800 baud: " + hex(ReadFive)}));
}

void TstSim::stopsOnSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

// With a client still holding the line, as the tool would.
void TstSim::stopsOnSignal()
{
    QFETCH(int, signal);
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    PtyClient line(sim.linkPath());
    QVERIFY(line.isOpen());
    QVERIFY(QFileInfo(sim.linkPath()).isSymLink());
    QVERIFY2(sim.stop(signal), qPrintable(sim.errorString()));
}

void TstSim::replacesStaleSymlink()
{
    SimProcess sim;
    QVERIFY(QFile::link(QStringLiteral("/dev/pts/no-such-pty"), sim.linkPath()));
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QCOMPARE(QFileInfo(sim.linkPath()).symLinkTarget(), sim.devicePath());
    PtyClient line(sim.linkPath());
    QVERIFY(line.send(ReadFive));
    QCOMPARE(hex(line.read(ReplyFive.size(), ReplyWaitMs)), hex(ReplyFive));
}

void TstSim::refusesRegularFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("com1");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();

    const Finished f = runSim({"--link", path});
    QCOMPARE(f.exitCode, 1);
    QVERIFY2(f.err.contains(path), qPrintable(f.err));
    QVERIFY(f.out.isEmpty());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep me"));
}

void TstSim::badOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("named");   // the message names what is wrong

    QTest::newRow("no --link") << QStringList{} << "--link";
    QTest::newRow("unknown option") << QStringList{"--speed", "9600"} << "--speed";
    QTest::newRow("address 0") << QStringList{"--address", "0"} << "--address";
    QTest::newRow("address 251") << QStringList{"--address", "251"} << "--address";
    QTest::newRow("temperature not a number") << QStringList{"--temp", "warm"} << "--temp";
    QTest::newRow("unknown fault") << QStringList{"--fault", "bad-crc,flaky"} << "flaky";
    QTest::newRow("register 8") << QStringList{"--reg", "8=1"} << "--reg";
    QTest::newRow("value missing") << QStringList{"--delay-ms"} << "--delay-ms";
    QTest::newRow("settle without the humidity") << QStringList{"--settle-to", "24.3"} << "--settle-to";
    QTest::newRow("settle beyond what the sensor measures") << QStringList{"--settle-to", "24.3,101"} << "--settle-to H";
    QTest::newRow("settle time 0") << QStringList{"--settle-s", "0"} << "--settle-s";
    QTest::newRow("come back without vanishing") << QStringList{"--come-back-ms", "5"} << "--vanish-after";
    QTest::newRow("stations from 0") << QStringList{"--stations", "0-3"} << "--stations";
    QTest::newRow("stations backwards") << QStringList{"--stations", "5-3"} << "--stations";
    QTest::newRow("a station twice") << QStringList{"--stations", "1-4,3"} << "station 3 twice";
    QTest::newRow("stations and an address") << QStringList{"--stations", "1-4", "--address", "7"} << "leave out --address";
    QTest::newRow("silent, not on the line") << QStringList{"--stations", "1-4", "--silent-station", "5"} << "--silent-station 5";
    QTest::newRow("silent, ending before it starts") << QStringList{"--silent-station", "1@5-4"} << "--silent-station TO";
    QTest::newRow("turnaround beyond a second") << QStringList{"--turnaround-ms", "1001"} << "--turnaround-ms";
}

void TstSim::badOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QString, named);
    QTemporaryDir dir;
    if (!args.isEmpty())
        args.prepend(dir.filePath("com1")), args.prepend("--link");
    const Finished f = runSim(args);
    QCOMPARE(f.exitCode, 2);
    QVERIFY2(f.err.contains(named), qPrintable(f.err));
    QVERIFY(f.out.isEmpty());
    QVERIFY(!QFileInfo(dir.filePath("com1")).isSymLink());
}

void TstSim::help()
{
    const Finished f = runSim({"--help"});
    QCOMPARE(f.exitCode, 0);
    for (const char *option : {"--link", "--address", "--temp", "--humidity", "--temp-offset",
                               "--hum-offset", "--baud", "--any-rate", "--reg", "--drift", "--settle-to", "--settle-s", "--delay-ms",
                               "--fault", "--split-gap-ms", "--vanish-after", "--come-back-ms", "--noise-burst", "--seed",
                               "--stations", "--step", "--silent-station", "--line-timing", "--turnaround-ms",
                               "--log"})
        QVERIFY2(f.out.contains(QLatin1String(option)), option);
    for (const char *fault : {"bad-crc", "exception", "silent", "short", "noise", "split"})
        QVERIFY2(f.out.contains(QLatin1String(fault)), fault);
}

QTEST_GUILESS_MAIN(TstSim)
#include "tst_sim.moc"
