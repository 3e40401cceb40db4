// The simulated sensor's logic without the pty: framing, replies, drift and
// the timing of its output.
#include "drift.h"
#include "faults.h"
#include "framing.h"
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

} // namespace

class TstSimSensor : public QObject
{
    Q_OBJECT

private slots:
    void conversations_data() { addSensorConversations(); }
    void conversations();
    void requestLength_data();
    void requestLength();
    void driftStaysPlausible();
    void outputGapsCountFromThePreviousChunk();
};

// Each request goes through the framing and the reply faults as the
// simulator's loop does, minus the pty.
void TstSimSensor::conversations()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, requests);
    QFETCH(QStringList, replies);

    std::vector<std::string> argv{"--link", "unused"};
    for (const QString &a : args)
        argv.push_back(a.toStdString());
    const ParsedOptions parsed = parseOptions(argv);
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
    };
    // 25.34 ℃ 55.30 %Rh; -39.90 ℃ near the sensor's floor; 99.50 %Rh near saturation.
    for (const Start start : {Start{2534, 5530}, Start{std::uint16_t(-3990), 4000}, Start{2000, 9950}}) {
        RegisterFile regs{start.temperature, start.humidity, 0, 0, 9600, 1, 4095, 750};
        Sensor sensor(1, regs);
        const Drift drift(sensor);
        const auto t0 = static_cast<std::int16_t>(start.temperature);
        int lastT = t0, lastH = start.humidity, changes = 0;
        for (unsigned s = 1; s <= 3 * 3600; ++s) {
            drift.apply(sensor, s);
            const int t = static_cast<std::int16_t>(sensor.reg(Temperature));
            const int h = sensor.reg(Humidity);
            QVERIFY2(qAbs(t - lastT) <= 3 && qAbs(h - lastH) <= 7, qPrintable(QString::number(s)));
            QVERIFY(qAbs(t - t0) <= 150 && t >= -4000);
            QVERIFY(qAbs(h - start.humidity) <= 210 && h <= 10000);
            changes += (t != lastT);
            lastT = t;
            lastH = h;
        }
        QVERIFY(changes > 3 * 3600 / 2);
        QCOMPARE(lastT, int(t0));
        QCOMPARE(sensor.reg(BaudRate), std::uint16_t(9600));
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

QTEST_APPLESS_MAIN(TstSimSensor)
#include "tst_sim_sensor.moc"
