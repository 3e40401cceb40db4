// The simulated sensor's logic without the pty: framing, replies, drift and
// the timing of its output.
#include "drift.h"
#include "faults.h"
#include "framing.h"
#include "line.h"
#include "options.h"
#include "output_queue.h"
#include "sensor.h"
#include "sensor_conversations.h"

#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace sim;
using namespace std::chrono_literals;

namespace {

Bytes bytes(const QString &hex)
{
    const QByteArray b = QByteArray::fromHex(hex.toLatin1());
    return Bytes(b.begin(), b.end());
}

QString hex(const Bytes &b)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size())).toHex(' ').toUpper());
}

// The simulator's options as its command line would give them.
ParsedOptions parseWithLink(const QStringList &args)
{
    std::vector<std::string> argv{"--link", "unused"};
    for (const QString &a : args)
        argv.push_back(a.toStdString());
    return parseOptions(argv);
}

} // namespace

class TstSimSensor : public QObject
{
    Q_OBJECT

private slots:
    void crcMatchesPublishedVectors_data();
    void crcMatchesPublishedVectors();
    void conversations_data() { addSensorConversations(); }
    void conversations();
    void readingsCarryTheOffsets_data();
    void readingsCarryTheOffsets();
    void requestLength_data();
    void requestLength();
    void driftStaysPlausible();
    void settlesOnItsTarget_data();
    void settlesOnItsTarget();
    void outputGapsCountFromThePreviousChunk();
    void pacedChunkGoesAByteAtATime();
    void stationsOnOneLine_data();
    void stationsOnOneLine();
};

// Published CRC-16/MODBUS check values and frames, so the simulator's CRC is
// held against the standard rather than against the tool's own function.
void TstSimSensor::crcMatchesPublishedVectors_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("crcOnTheLine"); // low byte first

    QTest::newRow("\"123456789\" (check 0x4B37)") << "31 32 33 34 35 36 37 38 39" << "37 4B";
    QTest::newRow("read 5 registers at 1") << "01 03 00 00 00 05" << "85 C9";
    QTest::newRow("read the address at 250") << "FA 03 00 00 00 01" << "91 81";
    QTest::newRow("write 150 to 0x0A00 at 250") << "FA 06 0A 00 00 96" << "1F F7";
    QTest::newRow("change address 1 to 5") << "01 06 0B 00 00 05" << "4B ED";
    QTest::newRow("read 3 registers at 0x6B, station 17") << "11 03 00 6B 00 03" << "76 87";
}

void TstSimSensor::crcMatchesPublishedVectors()
{
    QFETCH(QString, message);
    QFETCH(QString, crcOnTheLine);
    Bytes frame = bytes(message);
    appendCrc(frame);
    const Bytes crc(frame.end() - 2, frame.end());
    QCOMPARE(hex(crc), crcOnTheLine);
    QVERIFY(crcValid(frame.data(), frame.size()));
    frame.back() ^= 0x01;
    QVERIFY(!crcValid(frame.data(), frame.size()));
}

// Each request goes through the framing and the reply faults as the
// simulator's loop does, minus the pty.
void TstSimSensor::conversations()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, requests);
    QFETCH(QStringList, replies);

    const ParsedOptions parsed = parseWithLink(args);
    QCOMPARE(parsed.outcome, ParsedOptions::Run);
    Sensor sensor(parsed.options.address, parsed.options.registers);

    for (qsizetype i = 0; i < requests.size(); ++i) {
        const Bytes request = bytes(requests[i]);
        Bytes reply;
        // What is not one whole request is dropped at the next pause.
        if (completeRequestLength(request) == request.size())
            reply = respond(sensor, parsed.options.faults, request);
        QCOMPARE(hex(reply), replies[i]);
    }
}

void TstSimSensor::readingsCarryTheOffsets_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("temperature"); // register 0 as read, signed
    QTest::addColumn<int>("humidity");    // register 1 as read

    QTest::newRow("no offsets") << QStringList{} << 2534 << 5530;
    QTest::newRow("both offsets")
        << QStringList{"--temp-offset", "1.5", "--hum-offset", "-2.25"} << 2684 << 5305;
    QTest::newRow("below zero") << QStringList{"--temp", "-0.5", "--temp-offset", "-1"} << -150 << 5530;
    QTest::newRow("--reg 0 and 1 set the measured values")
        << QStringList{"--reg", "0=-100", "--reg", "1=200", "--temp-offset", "0.5", "--hum-offset", "0.5"}
        << -50 << 250;
    QTest::newRow("temperature held at the top")
        << QStringList{"--temp", "327.6", "--temp-offset", "0.08"} << 32767 << 5530;
    QTest::newRow("temperature held at the bottom")
        << QStringList{"--temp", "-327.6", "--temp-offset", "-0.09"} << -32768 << 5530;
    QTest::newRow("humidity held at 0") << QStringList{"--humidity", "5", "--hum-offset", "-10"} << 2534 << 0;
    QTest::newRow("humidity held at the top")
        << QStringList{"--humidity", "655.35", "--hum-offset", "0.01"} << 2534 << 65535;
    // Offsets far beyond what a write allows, set as raw registers.
    QTest::newRow("raw offsets at their ends")
        << QStringList{"--reg", "0=-32768", "--reg", "2=-32768", "--reg", "1=65535", "--reg", "3=32767"}
        << -32768 << 65535;
}

void TstSimSensor::readingsCarryTheOffsets()
{
    QFETCH(QStringList, args);
    QFETCH(int, temperature);
    QFETCH(int, humidity);
    const ParsedOptions parsed = parseWithLink(args);
    QCOMPARE(parsed.outcome, ParsedOptions::Run);
    const Sensor sensor(1, parsed.options.registers);
    QCOMPARE(int(static_cast<std::int16_t>(sensor.reg(Temperature))), temperature);
    QCOMPARE(int(sensor.reg(Humidity)), humidity);
}

void TstSimSensor::requestLength_data()
{
    QTest::addColumn<QString>("buffer");
    QTest::addColumn<int>("length");

    QTest::newRow("01 03 00 00 00 05 85 C9") << "01 03 00 00 00 05 85 C9" << 8;
    QTest::newRow("seven bytes") << "01 03 00 00 00 05 85" << 0;
    QTest::newRow("bad CRC") << "01 03 00 00 00 05 C9 85" << 0;
    QTest::newRow("a request and the start of the next")
        << "01 03 00 00 00 05 85 C9 01 03 00" << 8;
    QTest::newRow("function 16, whole") << "01 10 0A 00 00 02 04 00 01 00 02 5D 0E" << 13;
    QTest::newRow("function 16, CRC missing") << "01 10 0A 00 00 02 04 00 01 00 02" << 0;
}

void TstSimSensor::requestLength()
{
    QFETCH(QString, buffer);
    QFETCH(int, length);
    QCOMPARE(int(completeRequestLength(bytes(buffer))), length);
}

void TstSimSensor::driftStaysPlausible()
{
    struct Start
    {
        std::uint16_t temperature, humidity;
        std::int16_t tempOffset, humOffset;
    };
    // 25.34 ℃ 55.30 %Rh; -39.90 ℃ near the sensor's floor; 99.50 %Rh near
    // saturation, read with offsets: they move the readings, not the centre
    // the measured values wander round.
    for (const Start start : {Start{2534, 5530, 0, 0}, Start{std::uint16_t(-3990), 4000, 0, 0},
                              Start{2000, 9950, 100, -50}}) {
        RegisterFile regs{start.temperature, start.humidity, std::uint16_t(start.tempOffset),
                          std::uint16_t(start.humOffset), 9600, 1, 4095, 750};
        Sensor sensor(1, regs);
        Motion wander;
        wander.wander = true;
        const Drift drift(sensor, wander);
        const int t0 = static_cast<std::int16_t>(start.temperature) + start.tempOffset;
        const int h0 = start.humidity + start.humOffset;
        int lastT = t0, lastH = h0, changes = 0;
        for (unsigned s = 1; s <= 3 * 3600; ++s) {
            drift.apply(sensor, s);
            const int t = static_cast<std::int16_t>(sensor.reg(Temperature));
            const int h = sensor.reg(Humidity);
            QVERIFY2(qAbs(t - lastT) <= 3 && qAbs(h - lastH) <= 7, qPrintable(QString::number(s)));
            QVERIFY(qAbs(t - t0) <= 150 && t >= -4000 + start.tempOffset);
            QVERIFY(qAbs(h - h0) <= 210 && h <= 10000 + start.humOffset);
            changes += (t != lastT);
            lastT = t;
            lastH = h;
        }
        QVERIFY(changes > 3 * 3600 / 2);
        QCOMPARE(lastT, t0);
        QCOMPARE(sensor.reg(BaudRate), std::uint16_t(9600));
    }
}

void TstSimSensor::settlesOnItsTarget_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("temperature"); // register 0 once settled, with the offset
    QTest::addColumn<int>("humidity");
    QTest::addColumn<int>("settledBy");   // second from which it holds

    // 2.30 ℃ and 3.30 %Rh away, the gap 1/e each second: under half a
    // hundredth from the 7th second on (330 / e^7 = 0.3).
    QTest::newRow("from below") << QStringList{"--temp", "22", "--humidity", "50", "--settle-to", "24.30,53.30",
                                               "--settle-s", "1"}
                                << 2430 << 5330 << 7;
    QTest::newRow("from above, with offsets in the readings")
        << QStringList{"--temp", "30", "--humidity", "60", "--temp-offset", "0.5", "--hum-offset", "-1",
                       "--settle-to", "24.30,53.30", "--settle-s", "0.5"}
        << 2480 << 5230 << 4;
    QTest::newRow("below zero") << QStringList{"--temp", "-20", "--settle-to", "-25,55.30", "--settle-s", "2"}
                                << -2500 << 5530 << 14;
}

void TstSimSensor::settlesOnItsTarget()
{
    QFETCH(QStringList, args);
    QFETCH(int, temperature);
    QFETCH(int, humidity);
    QFETCH(int, settledBy);
    const ParsedOptions parsed = parseWithLink(args);
    QCOMPARE(parsed.outcome, ParsedOptions::Run);
    Sensor sensor(1, parsed.options.registers);
    const Drift drift(sensor, parsed.options.drift);
    QVERIFY(bool(parsed.options.drift));
    int lastT = static_cast<std::int16_t>(sensor.reg(Temperature)), lastH = sensor.reg(Humidity);
    for (unsigned s = 1; s <= 120; ++s) {
        drift.apply(sensor, s);
        const int t = static_cast<std::int16_t>(sensor.reg(Temperature));
        const int h = sensor.reg(Humidity);
        // Straight towards the target, never past it.
        QVERIFY2(qAbs(temperature - t) <= qAbs(temperature - lastT) && qAbs(humidity - h) <= qAbs(humidity - lastH),
                 qPrintable(QString::number(s)));
        if (int(s) >= settledBy) {
            QCOMPARE(t, temperature);
            QCOMPARE(h, humidity);
        } else if (int(s) == settledBy - 1) {
            QVERIFY2(t != temperature || h != humidity, "settled sooner than the gap allows");
        }
        lastT = t;
        lastH = h;
    }
}

void TstSimSensor::outputGapsCountFromThePreviousChunk()
{
    int pipeFds[2];
    QCOMPARE(::pipe2(pipeFds, O_NONBLOCK), 0);
    auto drain = [&] {
        char buf[64];
        const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
        return n > 0 ? QByteArray(buf, n) : QByteArray();
    };

    OutputQueue out;
    const auto t0 = OutputQueue::Clock::now();
    out.push({'a'}, 0ms, t0);
    out.push({'b', 'c'}, 5ms, t0);
    // A slow start: the first chunk goes out 20 ms late, the second still waits its gap.
    QVERIFY(out.flush(pipeFds[1], t0 + 20ms));
    QCOMPARE(drain(), QByteArray("a"));
    QVERIFY(out.flush(pipeFds[1], t0 + 24ms));
    QCOMPARE(drain(), QByteArray());
    QVERIFY(out.due() == t0 + 25ms);
    QVERIFY(out.flush(pipeFds[1], t0 + 25ms));
    QCOMPARE(drain(), QByteArray("bc"));
    QVERIFY(out.empty());

    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

void TstSimSensor::pacedChunkGoesAByteAtATime()
{
    int pipeFds[2];
    QCOMPARE(::pipe2(pipeFds, O_NONBLOCK), 0);
    auto drain = [&] {
        char buf[64];
        const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
        return n > 0 ? QByteArray(buf, n) : QByteArray();
    };

    OutputQueue out;
    const auto t0 = OutputQueue::Clock::now();
    out.push({'a', 'b', 'c', 'd'}, 4ms, t0, 1ms);
    out.push({'e'}, 0ms, t0, 1ms);
    // A byte has come once its last bit has.
    QVERIFY(out.due() == t0 + 5ms);
    QVERIFY(out.flush(pipeFds[1], t0 + 4ms));
    QCOMPARE(drain(), QByteArray());
    QVERIFY(out.flush(pipeFds[1], t0 + 5ms));
    QCOMPARE(drain(), QByteArray("a"));
    QVERIFY(out.due() == t0 + 6ms);
    // A little late: the next byte keeps its time.
    QVERIFY(out.flush(pipeFds[1], t0 + 6400us));
    QCOMPARE(drain(), QByteArray("b"));
    QVERIFY(out.due() == t0 + 7ms);
    // Woken late by more than half a character: one byte, and the rest
    // keep their spacing from it.
    QVERIFY(out.flush(pipeFds[1], t0 + 8500us));
    QCOMPARE(drain(), QByteArray("c"));
    QVERIFY(out.due() == t0 + 9500us);
    QVERIFY(out.flush(pipeFds[1], t0 + 9500us));
    QCOMPARE(drain(), QByteArray("d"));
    // The next chunk's first byte takes its own character time.
    QVERIFY(out.due() == t0 + 10500us);
    QVERIFY(out.flush(pipeFds[1], t0 + 10400us));
    QCOMPARE(drain(), QByteArray());
    QVERIFY(out.flush(pipeFds[1], t0 + 10500us));
    QCOMPARE(drain(), QByteArray("e"));
    QVERIFY(out.empty());

    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

void TstSimSensor::stationsOnOneLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("requests"); // in order, to the same line
    QTest::addColumn<QStringList>("replies");  // what the line carries back for each

    const QString read1 = "01 03 00 00 00 02 C4 0B", read3 = "03 03 00 00 00 02 C5 E9",
                  read9 = "09 03 00 00 00 02 C5 43", address = "FA 03 00 00 00 01 91 81";
    // 25.34 and 55.30, then 0.10 ℃ and 0.05 %Rh more a station.
    QTest::newRow("each station its own values")
        << QStringList{"--stations", "1-3", "--step", "0.1,0.05"} << QStringList{read1, read3}
        << QStringList{"01 03 04 09 E6 15 9A 96 A3", "03 03 04 09 FA 15 A4 F5 75"};
    QTest::newRow("nobody at 9") << QStringList{"--stations", "1,3"} << QStringList{read9} << QStringList{""};
    // 01 03 02 09 E6 3F 9E and 03 03 02 09 F0 C7 90 (register 0 from each,
    // each its own address first), each bit the AND.
    QTest::newRow("250 answered by all at once")
        << QStringList{"--stations", "1,3", "--step", "0.1,0"} << QStringList{address} << QStringList{"01 03 02 09 E0 07 90"};
    QTest::newRow("silent from the start, at 250 too")
        << QStringList{"--stations", "1,3", "--silent-station", "3"} << QStringList{read3, address, read1}
        << QStringList{"", "01 03 02 09 E6 3F 9E", "01 03 04 09 E6 15 9A 96 A3"};
    QTest::newRow("silent for its 2nd and 3rd request")
        << QStringList{"--stations", "1-3", "--silent-station", "3@2-3"} << QStringList{read3, read3, read1, read3, read3}
        << QStringList{"03 03 04 09 E6 15 9A B5 63", "", "01 03 04 09 E6 15 9A 96 A3", "", "03 03 04 09 E6 15 9A B5 63"};
    QTest::newRow("silent from its 2nd request on")
        << QStringList{"--stations", "3", "--silent-station", "3@2"} << QStringList{read3, read3, read3}
        << QStringList{"03 03 04 09 E6 15 9A B5 63", "", ""};
    QTest::newRow("--second-address is a line of two")
        << QStringList{"--address", "1", "--second-address", "3"} << QStringList{read3, address}
        << QStringList{"03 03 04 09 E6 15 9A B5 63", "01 03 02 09 E6 06 1E"};
}

void TstSimSensor::stationsOnOneLine()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, requests);
    QFETCH(QStringList, replies);
    const ParsedOptions parsed = parseWithLink(args);
    QVERIFY2(parsed.outcome == ParsedOptions::Run, parsed.error.c_str());
    const Options &o = parsed.options;
    Line line(lineAddresses(o), o.registers, o.step, o.silences, o.drift);
    for (int i = 0; i < requests.size(); ++i) {
        const Line::Answer a = line.handle(bytes(requests[i]), 9600, false, o.faults);
        QVERIFY(a.heard);
        QCOMPARE(hex(a.reply), replies[i]);
    }
    // At another rate nobody hears anything.
    QVERIFY(!line.handle(bytes(requests[0]), 19200, false, o.faults).heard);
}

QTEST_APPLESS_MAIN(TstSimSensor)
#include "tst_sim_sensor.moc"
