// ht7250 publish apart from the line: the --sensor lines and the rig they
// make, when a station is asked and counts as online, the metrics text and
// the MQTT messages with Home Assistant's discovery.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "metrics.h"
#include "metrics_server.h"
#include "mqtt_messages.h"
#include "rig.h"
#include "station_health.h"

using namespace publish;

namespace {

// COM<n> as a machine with a USB adapter behind each would map it.
cli::PortName fakeResolve(const QString &given)
{
    // COM2 becomes /dev/fake/ttyUSB1, one less than its number. The rigs() row that names one line
    // both ways depends on this offset.
    if (given.startsWith(QLatin1String("COM")))
        return {given, given.mid(3).toInt(), QStringLiteral("/dev/fake/ttyUSB") + QString::number(given.mid(3).toInt() - 1)};
    // Anything else is its own device and has the number 0. This includes \\.\COM12, which does
    // not start with COM.
    return {given, 0, given};
}

QString stationsText(const QList<int> &stations)
{
    QStringList s;
    for (int n : stations)
        s << QString::number(n);
    return s.join(QLatin1Char(','));
}

// A sound reply's reading, from the register words.
cli::Reading readingOf(std::initializer_list<std::uint16_t> words)
{
    // The third byte, 0x0A, is 10: the length of the five two-byte words that each caller here
    // passes. Another number of words would no longer match it.
    QByteArray reply("\x01\x03\x0A", 3);
    for (std::uint16_t w : words)
        reply.append(char(w >> 8)).append(char(w & 0xFF));
    // The length must be given, because append() on a plain C string would stop at the first zero
    // byte and add nothing.
    reply.append("\0\0", 2); // the CRC plays no part in decoding
    return cli::readingFrom(reply);
}

// The sensor is an index into the rig's sensors, counted from 0, and not the station's address:
// with COM1:1-3, station 1 is sensor 0.
StationRead answered(int sensor, const cli::Reading &r, double seconds)
{
    StationRead read;
    read.sensor = sensor;
    read.kind = cli::Outcome::Answer;
    read.reading = r;
    read.seconds = seconds;
    // A fixed time, in milliseconds, so that metricsText() can compare the timestamp it prints to
    // the last digit.
    read.time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1767225600123LL));
    return read;
}

// The reading and the time keep whatever StationRead starts with, since a failed read has neither
// to give.
StationRead failed(int sensor, cli::Outcome::Kind kind, double seconds)
{
    StationRead read;
    read.sensor = sensor;
    read.kind = kind;
    read.seconds = seconds;
    return read;
}

// Gives the whole lines, in the order of the text. A start that ends in { or a blank keeps out
// families whose names merely begin alike, and no # HELP or # TYPE line matches a bare metric
// name.
QStringList linesStarting(const QByteArray &text, const QByteArray &start)
{
    QStringList found;
    for (const QByteArray &line : text.split('\n'))
        if (line.startsWith(start))
            found << QString::fromUtf8(line);
    return found;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named with _data first fills the table for
// the slot of the same name, which then runs once for each row. The rows share nothing, so one can
// be added or dropped without touching the others. metricsText() and discovery() have no table and
// run once.
class TstPublish : public QObject
{
    Q_OBJECT
private slots:
    void sensorLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("port");   // empty: refused
        // 0 stands for a text that names no rate. The parser leaves it at that, and the rigs()
        // rows show such a line running at 9600.
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("stations"); // or the refusal's words
        QTest::newRow("a range") << "COM1:1-8" << "COM1" << 0 << "1,2,3,4,5,6,7,8";
        QTest::newRow("a rate and a list") << "/dev/ttyUSB1@19200:3,7" << "/dev/ttyUSB1" << 19200 << "3,7";
        QTest::newRow("ranges and single ones") << "COM2:1,4-6,250" << "COM2" << 0 << "1,4,5,6,250";
        // The port ends at the last colon. Cut at the first one, this port would be
        // /dev/serial/by-path/pci-0000 and the rest no list of stations.
        QTest::newRow("colons in the device's path")
            << "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0@2400:5" << "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0"
            << 2400 << "5";
        QTest::newRow("a Windows device path") << "\\\\.\\COM12@4800:9" << "\\\\.\\COM12" << 4800 << "9";
        QTest::newRow("no stations") << "COM1" << "" << 0 << "not PORT[@RATE]:STATIONS";
        QTest::newRow("empty stations") << "COM1:" << "" << 0 << "not a list of addresses 1 to 250";
        QTest::newRow("no port") << ":1-3" << "" << 0 << "not PORT[@RATE]:STATIONS";
        QTest::newRow("no port before the rate") << "@9600:1" << "" << 0 << "names no port";
        // This row and the next stand just outside the two ends of 1 to 250. Here the 0 is the
        // start of a range whose other addresses are sound, and the whole line is still refused.
        QTest::newRow("station 0") << "COM1:0-3" << "" << 0 << "not a list of addresses 1 to 250";
        QTest::newRow("station 251") << "COM1:251" << "" << 0 << "not a list of addresses 1 to 250";
        QTest::newRow("a range backwards") << "COM1:5-3" << "" << 0 << "not a list";
        // The 3 lies inside 1-4, so duplicates have to be looked for after the ranges are spread
        // out, not among the items as written.
        QTest::newRow("a station twice") << "COM1:1-4,3" << "" << 0 << "names station 3 twice";
        QTest::newRow("an empty item") << "COM1:1,,2" << "" << 0 << "not a list";
        QTest::newRow("a blank") << "COM1: 1" << "" << 0 << "not a list";
        QTest::newRow("an exponent") << "COM1:1e1" << "" << 0 << "not a list";
        QTest::newRow("a rate the sensor lacks") << "COM1@9601:1" << "" << 0 << "'9601' is not a rate";
        // As a floating-point number 96e2 is 9600, a rate that is taken elsewhere, so it is the
        // spelling alone that is refused. In the same way 1e1 above would be station 10.
        QTest::newRow("a rate as an exponent") << "COM1@96e2:1" << "" << 0 << "'96e2' is not a rate";
        // An @ with nothing after it is an error, unlike a text without @, which gives the rate 0.
        QTest::newRow("an empty rate") << "COM1@:1" << "" << 0 << "'' is not a rate";
    }
    void sensorLines()
    {
        QFETCH(QString, text);
        QFETCH(QString, port);
        QFETCH(int, rate);
        QFETCH(QString, stations);
        QString error;
        const std::optional<SensorLine> given = parseSensorLine(text, &error);
        if (port.isEmpty()) {
            QVERIFY(!given);
            // For a refused row the stations column holds part of the message. The message must
            // also quote the text as given, so that the user can tell which of several --sensor
            // options is meant.
            QVERIFY2(error.contains(stations), qPrintable(error));
            QVERIFY2(error.contains(text), qPrintable(error));
            return;
        }
        // A failed QVERIFY2 returns from the test, so the lines below never look into an empty
        // optional.
        QVERIFY2(given, qPrintable(error));
        QCOMPARE(given->port, port);
        QCOMPARE(given->rate, rate);
        QCOMPARE(stationsText(given->stations), stations);
    }

    void rigs_data()
    {
        QTest::addColumn<QStringList>("sensors");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("expected"); // each line: PORT RATE NAMES..., or the refusal
        // A sensor's name is the last part of its port's name, a hyphen and the station:
        // /dev/ttyS4 and 7 give ttyS4-7.
        QTest::newRow("two lines") << QStringList{"COM1:1-2", "/dev/ttyS4@19200:7"} << true
                                   << "COM1 9600 COM1-1 COM1-2|/dev/ttyS4 19200 ttyS4-7";
        // The first text names no rate and the second names 9600. They agree because a missing
        // rate counts as 9600, and the stations are joined in the order given.
        QTest::newRow("one port twice is one line")
            << QStringList{"COM1:1-2", "COM1@9600:5"} << true << "COM1 9600 COM1-1 COM1-2 COM1-5";
        // fakeResolve() gives both the device /dev/fake/ttyUSB1, and it is the device that decides
        // what one line is. The name given first stays, so station 2 is COM2-2 although it was
        // named by the device.
        QTest::newRow("a COM number and its device are one line")
            << QStringList{"COM2@4800:1", "/dev/fake/ttyUSB1@4800:2"} << true << "COM2 4800 COM2-1 COM2-2";
        // The 9600 in the message is the default rate of the first text, which clashes with the
        // second just as a written rate would.
        QTest::newRow("one line at two rates") << QStringList{"COM1:1", "COM1@19200:2"} << false
                                               << "COM1 is named at 9600 and at 19200 baud: one line has one rate";
        QTest::newRow("a station on two lines") << QStringList{"COM1:1-3", "COM1:3"} << false
                                                << "station 3 on COM1 is named twice";
        // These are two different lines, but only the last part of the path goes into the name.
        // The name is part of the MQTT topics, as discovery() shows, so two sensors sharing one
        // would also share their topics.
        QTest::newRow("two devices of one name") << QStringList{"/dev/a/ttyUSB0:1", "/dev/b/ttyUSB0:1"} << false
                                                 << "/dev/a/ttyUSB0 and /dev/b/ttyUSB0 both give the sensor name ttyUSB0-1";
    }
    void rigs()
    {
        QFETCH(QStringList, sensors);
        QFETCH(bool, taken);
        QFETCH(QString, expected);
        QList<SensorLine> parsed;
        for (const QString &text : sensors) {
            QString error;
            const auto given = parseSensorLine(text, &error);
            // Each text has to parse here, as the refusals in this table are makeRig()'s own.
            QVERIFY2(given, qPrintable(error));
            parsed << *given;
        }
        QString error;
        const std::optional<Rig> rig = makeRig(parsed, fakeResolve, &error);
        QCOMPARE(bool(rig), taken);
        if (!rig) {
            // The whole message is compared, not a part of it as in sensorLines(), so a change in
            // its wording has to be made in the table too.
            QCOMPARE(error, expected);
            return;
        }
        QStringList lines;
        for (const RigPort &p : rig->ports) {
            QStringList words{p.port.name, QString::number(p.rate)};
            // A port holds indices into the rig's one list of sensors, not the sensors themselves.
            for (int s : p.sensors)
                words << rig->sensors[s].name;
            lines << words.join(QLatin1Char(' '));
        }
        QCOMPARE(lines.join(QLatin1Char('|')), expected);
    }

    // Forty rounds of one station; "y" answers when asked, "n" does not.
    void stationHealth_data()
    {
        QTest::addColumn<QString>("script");   // the station's behaviour in each round
        QTest::addColumn<int>("lostAt");       // the port lost after this round; -1: never
        QTest::addColumn<QString>("asked");    // the rounds it was asked in
        QTest::addColumn<QString>("changes");  // round:on / round:off
        const QString dead(40, QLatin1Char('n'));
        // The third miss in a row, in round 2, makes the station offline, even though it was never
        // online. The next reads come ten rounds after the last one: 12, 22 and 32; 42 would lie
        // past the forty rounds.
        QTest::newRow("dead from the start: three reads, then every tenth round")
            << dead << -1 << "0,1,2,12,22,32" << "2:off";
        // The misses are in rounds 2, 3 and 4, so the ten-round wait counts from round 4 and not
        // from a fixed multiple of ten: 14, 24, 34.
        QTest::newRow("dies after two answers")
            << QString("yy") + QString(38, 'n') << -1 << "0,1,2,3,4,14,24,34" << "0:on|4:off";
        // The answers in rounds 3 and 6 each start the count of misses afresh. Were the two pairs
        // of misses added up, the station would go offline in round 4.
        QTest::newRow("two misses are not offline")
            << QString("ynnynny") + QString(33, 'y') << -1 << "0-39" << "0:on";
        // The station answers again from round 15, but after the miss in round 13 it is not asked
        // until round 23. One answer is then enough to bring it online and back to a read in every
        // round.
        QTest::newRow("back on its first sound answer while offline")
            << QString("y") + QString(14, 'n') + QString(25, 'y') << -1 << "0,1,2,3,13,23-39" << "0:on|3:off|23:on";
        // A lost port does not bring the ten-round wait that three misses do: round 3 is asked
        // although the station is offline. The misses in rounds 5, 6 and 7 then count from zero,
        // and the wait begins at 7.
        QTest::newRow("port lost: offline at once, asked each round once back")
            << QString("yyyyy") + QString(35, 'n') << 2 << "0,1,2,3,4,5,6,7,17,27,37" << "0:on|2:off|3:on|7:off";
    }
    void stationHealth()
    {
        QFETCH(QString, script);
        QFETCH(int, lostAt);
        QFETCH(QString, asked);
        QFETCH(QString, changes);
        StationHealth h;
        QStringList askedIn, changed;
        for (int n = 0; n < script.size(); ++n) {
            // Only a round that was asked is recorded, as a skipped one is no miss. The round's
            // number goes along because the next read is reckoned from it.
            if (h.due(n)) {
                askedIn << QString::number(n);
                const auto c = h.record(script[n] == QLatin1Char('y'), n);
                if (c != StationHealth::Change::None)
                    changed << QStringLiteral("%1:%2").arg(n).arg(c == StationHealth::Change::Online ? "on" : "off");
                // The reported change and the state must agree: online() is true right after
                // Online and false right after Offline.
                QCOMPARE(h.online(), c == StationHealth::Change::Online || (c == StationHealth::Change::None && h.online()));
            }
            // The loss comes after the round's own read, so its entry follows that round's in the
            // list. With lostAt at -1 the first test never holds and portLost() is not called.
            if (n == lostAt && h.portLost() == StationHealth::Change::Offline)
                changed << QStringLiteral("%1:off").arg(n);
        }
        // "a-b" in the expected list stands for every round from a to b.
        QStringList want;
        for (const QString &item : asked.split(QLatin1Char(','))) {
            const QStringList ends = item.split(QLatin1Char('-'));
            // An item without a hyphen is both its own first and last end, so the loop runs once
            // for it.
            for (int n = ends[0].toInt(); n <= ends.last().toInt(); ++n)
                want << QString::number(n);
        }
        QCOMPARE(askedIn.join(QLatin1Char(',')), want.join(QLatin1Char(',')));
        QCOMPARE(changed.join(QLatin1Char('|')), changes);
    }

    void metricsText()
    {
        QString error;
        const auto a = parseSensorLine(QStringLiteral("COM1:1-3"), &error);
        const auto b = parseSensorLine(QStringLiteral("\\\\.\\COM12:4"), &error);
        const Rig rig = *makeRig({*a, *b}, fakeResolve, &error);
        // The quotes in the node and the backslashes in the second port are there to test the
        // escaping of label values: each of them must come out with a backslash before it.
        Metrics m(rig, QStringLiteral("rig \"1\""));
        // Station 1 answers: 25.34 ℃, 55.30 %Rh, offsets -1.00 ℃ and 0xFFFF (read as 0.00).
        m.reading(answered(0, readingOf({2534, 5530, 65436, 65535, 9600}), 0.004));
        m.availability(0, true);
        // This second read replaces the first in the gauges, while the counters and the histogram
        // keep both. 65000 is 536 below 65536 and so -5.36; 32769 is 32767 below it and so
        // -327.67.
        m.reading(answered(0, readingOf({65000, 32769, 0, 100, 9600}), 0.03)); // -5.36 ℃, -327.67 %Rh, 1 %Rh
        // Station 2 answered once, then went offline; station 3 never answered.
        m.reading(answered(1, readingOf({2000, 4000, 0, 0, 9600}), 0.02));
        m.availability(1, true);
        for (int i = 0; i < 3; ++i)
            m.reading(failed(1, cli::Outcome::NoAnswer, 0.116));
        // Going offline takes station 2's measurements out of the text, which is why the gauges
        // below expect station 1 alone, although station 2 once read 20.00 ℃.
        m.availability(1, false);
        m.reading(failed(2, cli::Outcome::BadCrc, 0.2));
        m.reading(failed(3, cli::Outcome::PortLost, 0));
        const QByteArray text = QByteArray::fromStdString(m.exposition());

        const QString one = QStringLiteral("{node=\"rig \\\"1\\\"\",port=\"COM1\",station=\"1\"}");
        QCOMPARE(linesStarting(text, "ht7250_temperature_celsius{"), QStringList{"ht7250_temperature_celsius" + one + " -5.36"});
        // A ratio is the percentage divided by 100, with two more decimals so that nothing is
        // lost: -327.67 %Rh becomes -3.2767, and the offset of 1 %Rh below becomes 0.01.
        QCOMPARE(linesStarting(text, "ht7250_humidity_ratio{"), QStringList{"ht7250_humidity_ratio" + one + " -3.2767"});
        QCOMPARE(linesStarting(text, "ht7250_temperature_offset_celsius{"),
                 QStringList{"ht7250_temperature_offset_celsius" + one + " 0.00"});
        QCOMPARE(linesStarting(text, "ht7250_humidity_offset_ratio{"), QStringList{"ht7250_humidity_offset_ratio" + one + " 0.01"});
        // Unlike the measurements, this family has a line for every station of the rig, with 0
        // also for those that never answered, so an alert can tell a dead station from one that is
        // not set up.
        QCOMPARE(linesStarting(text, "ht7250_up{"),
                 (QStringList{"ht7250_up" + one + " 1",
                              "ht7250_up{node=\"rig \\\"1\\\"\",port=\"COM1\",station=\"2\"} 0",
                              "ht7250_up{node=\"rig \\\"1\\\"\",port=\"COM1\",station=\"3\"} 0",
                              "ht7250_up{node=\"rig \\\"1\\\"\",port=\"\\\\\\\\.\\\\COM12\",station=\"4\"} 0"}));
        // One answer and three misses: the total counts the failed reads as well.
        QVERIFY(text.contains("ht7250_reads_total{node=\"rig \\\"1\\\"\",port=\"COM1\",station=\"2\"} 4\n"));
        QVERIFY(text.contains("ht7250_read_failures_total{node=\"rig \\\"1\\\"\",port=\"COM1\",station=\"2\",cause=\"no_answer\"} 3\n"));
        QVERIFY(text.contains("ht7250_read_failures_total{node=\"rig \\\"1\\\"\",port=\"COM1\",station=\"3\",cause=\"bad_crc\"} 1\n"));
        // A cause that has not occurred yet is still written, as 0, so that its series exists
        // before the first failure and the step to 1 can be seen.
        QVERIFY(text.contains("ht7250_read_failures_total{node=\"rig \\\"1\\\"\",port=\"COM1\",station=\"3\",cause=\"no_answer\"} 0\n"));
        QVERIFY(text.contains("port=\"\\\\\\\\.\\\\COM12\",station=\"4\",cause=\"port_lost\"} 1\n"));
        // The last sound read's time, for those that ever answered.
        QCOMPARE(linesStarting(text, "ht7250_last_read_timestamp_seconds{").size(), 2);
        // The time handed in was 1767225600123 ms; it is printed in seconds with all three
        // decimals. Station 2 keeps its line too, though it is offline by now.
        QVERIFY(text.contains("ht7250_last_read_timestamp_seconds" + one.toUtf8() + " 1767225600.123\n"));
        // The histogram is cumulative, its count the reads.
        const QByteArray bucket = "ht7250_read_duration_seconds_bucket" + one.left(one.size() - 1).toUtf8();
        // The bucket text is station 1's labels without the closing brace, so that le can follow.
        // Its reads took 0.004 s and 0.03 s: the first falls under 0.005, the second only under
        // 0.05, so the 0.025 bucket still holds 1.
        QVERIFY(text.contains(bucket + ",le=\"0.005\"} 1\n"));
        QVERIFY(text.contains(bucket + ",le=\"0.025\"} 1\n"));
        QVERIFY(text.contains(bucket + ",le=\"0.05\"} 2\n"));
        QVERIFY(text.contains(bucket + ",le=\"+Inf\"} 2\n"));
        QVERIFY(text.contains("ht7250_read_duration_seconds_count" + one.toUtf8() + " 2\n"));
        QVERIFY(text.contains("ht7250_read_duration_seconds_sum" + one.toUtf8() + " 0.034\n"));
        // Every family says what it is, once.
        for (const char *name : {"ht7250_temperature_celsius", "ht7250_up", "ht7250_reads_total",
                                 "ht7250_read_failures_total", "ht7250_read_duration_seconds"}) {
            QCOMPARE(linesStarting(text, QByteArray("# TYPE ") + name + ' ').size(), 1);
            QCOMPARE(linesStarting(text, QByteArray("# HELP ") + name + ' ').size(), 1);
        }
    }

    void discovery()
    {
        QString error;
        const Rig rig = *makeRig({*parseSensorLine(QStringLiteral("/dev/ttyUSB1:3"), &error)}, fakeResolve, &error);
        MqttNames names;
        // The dot is there on purpose: topics keep it, while the ids turn it into an underscore,
        // since Home Assistant takes only letters, digits, underscores and hyphens in a discovery
        // topic's id.
        names.node = QStringLiteral("lab.pc-2");
        const QList<MqttMessage> configs = discoveryMessages(names, rig.sensors[0]);
        QCOMPARE(configs.size(), 4);
        QStringList ids;
        for (const MqttMessage &m : configs) {
            // Retained, so that a Home Assistant that starts later still receives the configs from
            // the broker.
            QVERIFY(m.retain);
            QCOMPARE(m.qos, 1);
            const QJsonObject c = QJsonDocument::fromJson(m.payload).object();
            const QString id = c.value(QStringLiteral("unique_id")).toString();
            ids << id;
            QCOMPARE(m.topic, QStringLiteral("homeassistant/sensor/%1/config").arg(id));
            QCOMPARE(c.value(QStringLiteral("state_topic")).toString(), QStringLiteral("ht7250/lab.pc-2/ttyUSB1-3/state"));
            // With all, an entity is available only while both topics say so: the status of the
            // publishing program and the availability of this one station.
            QCOMPARE(c.value(QStringLiteral("availability_mode")).toString(), QStringLiteral("all"));
            const QJsonArray availability = c.value(QStringLiteral("availability")).toArray();
            QCOMPARE(availability.size(), 2);
            QCOMPARE(availability[0].toObject().value(QStringLiteral("topic")).toString(), QStringLiteral("ht7250/lab.pc-2/status"));
            QCOMPARE(availability[1].toObject().value(QStringLiteral("topic")).toString(),
                     QStringLiteral("ht7250/lab.pc-2/ttyUSB1-3/availability"));
            const QJsonObject device = c.value(QStringLiteral("device")).toObject();
            QCOMPARE(device.value(QStringLiteral("name")).toString(), QStringLiteral("HT7250 ttyUSB1-3"));
            QCOMPARE(device.value(QStringLiteral("model")).toString(), QStringLiteral("HT7250"));
            // All four configs carry the same identifier, by which Home Assistant gathers them
            // into one device.
            QCOMPARE(device.value(QStringLiteral("identifiers")).toArray(), QJsonArray{"ht7250_lab_pc-2_ttyUSB1-3"});
            QCOMPARE(c.value(QStringLiteral("state_class")).toString(), QStringLiteral("measurement"));
            // What follows the sensor's name in the id, such as temp_offset. The value template
            // must name the same key, as that is the field stateMessage() writes into its JSON.
            const QString key = id.section(QStringLiteral("ttyUSB1-3_"), 1);
            QCOMPARE(c.value(QStringLiteral("value_template")).toString(), QStringLiteral("{{ value_json.%1 }}").arg(key));
            const bool offset = key.endsWith(QLatin1String("offset"));
            // A key missing from the object reads as an empty string, so QString() here means the
            // key is left out. The offsets are diagnostic and have no device class; the two
            // measurements have a device class and no category.
            QCOMPARE(c.value(QStringLiteral("entity_category")).toString(), offset ? QStringLiteral("diagnostic") : QString());
            QCOMPARE(c.value(QStringLiteral("device_class")).toString(), offset ? QString() : key);
            QCOMPARE(c.value(QStringLiteral("unit_of_measurement")).toString(),
                     key.startsWith(QLatin1String("temp")) ? QStringLiteral("°C") : QStringLiteral("%"));
        }
        QCOMPARE(ids, (QStringList{"ht7250_lab_pc-2_ttyUSB1-3_temperature", "ht7250_lab_pc-2_ttyUSB1-3_humidity",
                                   "ht7250_lab_pc-2_ttyUSB1-3_temp_offset", "ht7250_lab_pc-2_ttyUSB1-3_hum_offset"}));

        // The state: the companion's decoding, 0xFFFF read as 0.00; a
        // measurement, not kept by the broker.
        const MqttMessage state = stateMessage(names, rig.sensors[0], QStringLiteral("2026-12-31T23:00:00.000+01:00"),
                                               readingOf({65000, 65535, 65436, 32768, 19200}));
        QCOMPARE(state.topic, QStringLiteral("ht7250/lab.pc-2/ttyUSB1-3/state"));
        QVERIFY(!state.retain);
        // Compared byte for byte, so the order of the fields and the two decimals count as well.
        // 32768 reads as 327.68, whereas 32769 in metricsText() reads as -327.67: only words above
        // 32768 are negative. The baud rate is the word as it stands.
        QCOMPARE(state.payload, QByteArray("{\"time\":\"2026-12-31T23:00:00.000+01:00\",\"temperature\":-5.36,"
                                           "\"humidity\":0.00,\"temp_offset\":-1.00,\"hum_offset\":327.68,\"baud_rate\":19200}"));
        QCOMPARE(availabilityMessage(names, rig.sensors[0], false).payload, QByteArray("offline"));
        QVERIFY(availabilityMessage(names, rig.sensors[0], true).retain);
        QCOMPARE(statusMessage(names, true).topic, QStringLiteral("ht7250/lab.pc-2/status"));
    }

    void topicParts_data()
    {
        QTest::addColumn<QString>("part");
        // Whether the part must be a single topic level. The same kind of text with a slash passes
        // as a prefix and is refused as a node.
        QTest::addColumn<bool>("oneLevel");
        QTest::addColumn<QString>("problem");
        QTest::newRow("a host name") << "lab-pc.example" << true << "";
        QTest::newRow("a prefix of two levels") << "site/ht7250" << false << "";
        QTest::newRow("a node of two levels") << "site/pc" << true << "holds a /";
        // + and # are MQTT's wildcards for subscribing and are not allowed in a topic that is
        // published to.
        QTest::newRow("a wildcard") << "lab+1" << false << "holds + or #";
        QTest::newRow("empty") << "" << false << "is empty";
        QTest::newRow("an empty level") << "site//ht7250" << false << "has an empty level";
    }
    void topicParts()
    {
        QFETCH(QString, part);
        QFETCH(bool, oneLevel);
        QFETCH(QString, problem);
        const QString said = topicPartProblem(part, oneLevel);
        // Every string contains the empty one, so a row without a problem has to ask for an empty
        // answer outright.
        QVERIFY2(problem.isEmpty() ? said.isEmpty() : said.contains(problem), qPrintable(said));
    }

    void listenAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address"); // empty: refused
        QTest::addColumn<int>("port");
        QTest::newRow("a port alone binds the loopback") << "9250" << "127.0.0.1" << 9250;
        QTest::newRow("every address") << "0.0.0.0:9250" << "0.0.0.0" << 9250;
        QTest::newRow("IPv6") << "[::1]:9250" << "::1" << 9250;
        QTest::newRow("localhost") << "localhost:80" << "127.0.0.1" << 80;
        // Port 0 asks the system for any free port when the socket is bound, so it is valid here.
        QTest::newRow("a free port") << "0" << "127.0.0.1" << 0;
        QTest::newRow("a port too high") << "65536" << "" << 0;
        QTest::newRow("not a port") << "127.0.0.1:http" << "" << 0;
        // Host names are not looked up; localhost above is the one name that is taken.
        QTest::newRow("a host name") << "example.org:9250" << "" << 0;
        // Without brackets this text is itself a whole IPv6 address, so where the port begins
        // could not be told.
        QTest::newRow("IPv6 without brackets") << "::1:9250" << "" << 0;
    }
    void listenAddresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, address);
        QFETCH(int, port);
        QString error;
        const auto at = parseListenAddress(text, &error);
        if (address.isEmpty()) {
            QVERIFY(!at);
            // As with the sensor lines, a refusal must quote what was given.
            QVERIFY(error.contains(text));
            return;
        }
        QVERIFY2(at, qPrintable(error));
        QCOMPARE(at->host, address);
        QCOMPARE(at->port, port);
    }
};

// This main makes no application object, so the tests run without an event loop, and one that
// needed sockets or timers would need another main. The moc file has to be included below because
// the Q_OBJECT class is defined in this source and not in a header.
QTEST_APPLESS_MAIN(TstPublish)
#include "tst_publish.moc"
