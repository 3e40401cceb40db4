#include "sensor_conversations.h"

#include <QStringList>
#include <QTest>

#include <initializer_list>
#include <utility>

namespace {

using Step = std::pair<const char *, const char *>;

void row(const char *name, const QStringList &args, std::initializer_list<Step> steps)
{
    QStringList requests, replies;
    for (const Step &s : steps) {
        requests << QString::fromLatin1(s.first);
        replies << QString::fromLatin1(s.second);
    }
    QTest::newRow(name) << args << requests << replies;
}

} // namespace

// Every CRC below came from pymodbus (pymodbus.utilities.computeCRC), not
// from our own function. Defaults: 25.34 ℃ (09 E6), 55.30 %Rh (15 9A),
// offsets 0, 9600 baud (25 80), then 1, 4095, 750. Registers 0 and 1 read
// as the measured value plus the offset.
void addSensorConversations()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QStringList>("replies");

    row("read five registers, defaults", {},
        {{"01 03 00 00 00 05 85 C9", "01 03 0A 09 E6 15 9A 00 00 00 00 25 80 F6 F7"}});
    row("read all eight, starting values set",
        {"--temp", "-1.50", "--humidity", "99.99", "--temp-offset", "-1.00", "--hum-offset", "0.50",
         "--baud", "19200", "--reg", "7=65535"},
        {{"01 03 00 00 00 08 44 0C",
          "01 03 10 FF 06 27 41 FF 9C 00 32 4B 00 00 01 0F FF FF FF 2A 7C"}});
    row("read one register in the middle", {},
        {{"01 03 00 04 00 01 C5 CB", "01 03 02 25 80 A3 74"}});
    row("station 250 answers with the own address", {"--address", "17"},
        {{"FA 03 00 00 00 01 91 81", "11 03 02 09 E6 FE 5D"},
         {"11 03 00 01 00 01 D7 5A", "11 03 02 15 9A F7 7C"},
         {"01 03 00 00 00 05 85 C9", ""}});

    row("write temperature offset -1.00, read back", {},
        {{"01 06 0A 00 FF 9C CB 8B", "01 06 0A 00 FF 9C CB 8B"},
         {"01 03 00 02 00 01 25 CA", "01 03 02 FF 9C F9 DD"},
         {"01 03 00 00 00 01 84 0A", "01 03 02 09 82 3E 75"}});
    row("write through 250 echoes the own address", {"--address", "3"},
        {{"FA 06 0A 00 00 96 1F F7", "03 06 0A 00 00 96 0B 9E"},
         {"03 03 00 02 00 01 24 28", "03 03 02 00 96 41 EA"}});
    row("humidity offset at both limits", {},
        {{"01 06 0A 02 03 E8 2B 6C", "01 06 0A 02 03 E8 2B 6C"},
         {"01 06 0A 02 FC 18 6A D8", "01 06 0A 02 FC 18 6A D8"},
         {"01 03 00 03 00 01 74 0A", "01 03 02 FC 18 F9 4E"},
         {"01 03 00 01 00 01 D5 CA", "01 03 02 11 B2 34 61"}});
    row("write baud rate 19200, read back", {},
        {{"01 06 0A 04 4B 00 FD 23", "01 06 0A 04 4B 00 FD 23"},
         {"01 03 00 04 00 01 C5 CB", "01 03 02 4B 00 8E B4"}});
    row("broadcast write applied without a reply", {},
        {{"00 06 0A 04 12 C0 C6 F2", ""},
         {"01 03 00 04 00 01 C5 CB", "01 03 02 12 C0 B4 B4"}});

    row("address change", {},
        {{"01 06 0B 00 00 05 4B ED", "01 06 0B 00 00 05 4B ED"},
         {"01 03 00 00 00 05 85 C9", ""},
         {"05 03 00 00 00 01 85 8E", "05 03 02 09 E6 CE 5E"},
         {"FA 03 00 00 00 01 91 81", "05 03 02 09 E6 CE 5E"}});
    row("address change through 250 echoes the old address", {},
        {{"FA 06 0B 00 00 07 DF A7", "01 06 0B 00 00 07 CA 2C"},
         {"07 03 00 00 00 01 84 6C", "07 03 02 09 E6 B7 9E"}});

    row("reads outside 0..7 or of 0 or 9 registers", {},
        {{"01 03 00 06 00 03 E5 CA", "01 83 02 C0 F1"},
         {"01 03 00 00 00 00 45 CA", "01 83 02 C0 F1"},
         {"01 03 00 00 00 09 85 CC", "01 83 02 C0 F1"},
         {"01 03 00 08 00 01 05 C8", "01 83 02 C0 F1"}});
    row("functions other than 3 and 6", {},
        {{"01 04 00 00 00 01 31 CA", "01 84 01 82 C0"},
         {"01 10 0A 00 00 02 04 00 01 00 02 5D 0E", "01 90 01 8D C0"}});
    row("refused values leave registers and address", {},
        {{"01 06 0A 00 03 E9 4B 6C", "01 86 03 02 61"},
         {"01 06 0A 02 FC 17 2A DC", "01 86 03 02 61"},
         {"01 06 0A 04 25 81 11 23", "01 86 03 02 61"},
         {"01 06 0B 00 00 00 8B EE", "01 86 03 02 61"},
         {"01 06 0B 00 00 FB CA 6D", "01 86 03 02 61"},
         {"01 03 00 00 00 05 85 C9", "01 03 0A 09 E6 15 9A 00 00 00 00 25 80 F6 F7"}});
    row("registers without a write", {},
        {{"01 06 00 00 00 01 48 0A", "01 86 02 C3 A1"},
         {"FA 06 0A 06 00 01 BE 58", "01 86 02 C3 A1"}});
    row("not for us: other station, bad CRC, broadcast read", {},
        {{"02 03 00 00 00 05 85 FA", ""},
         {"01 03 00 00 00 05 85 C8", ""},
         {"00 03 00 00 00 05 84 18", ""},
         {"01 03 00 00 00 01 84 0A", "01 03 02 09 E6 3F 9E"}});

    row("fault bad-crc", {"--fault", "bad-crc"},
        {{"01 03 00 00 00 01 84 0A", "01 03 02 09 E6 3F 61"}});
    row("fault exception", {"--fault", "exception"},
        {{"01 03 00 00 00 05 85 C9", "01 83 04 40 F3"},
         {"01 06 0A 04 4B 00 FD 23", "01 86 04 43 A3"},
         {"02 03 00 00 00 05 85 FA", ""}});
    row("fault silent", {"--fault", "silent"},
        {{"01 03 00 00 00 05 85 C9", ""},
         {"FA 03 00 00 00 01 91 81", ""}});
    row("fault short", {"--fault", "short"},
        {{"01 03 00 00 00 05 85 C9", "01 03 0A 09 E6 15 9A"},
         {"01 06 0A 04 4B 00 FD 23", "01 06 0A 04"}});
    // A write echoed as though taken, the sensor as it was: the offset, the address.
    row("fault keep-old", {"--fault", "keep-old"},
        {{"FA 06 0A 00 00 96 1F F7", "01 06 0A 00 00 96 0A 7C"},
         {"01 03 00 00 00 05 85 C9", "01 03 0A 09 E6 15 9A 00 00 00 00 25 80 F6 F7"},
         {"01 06 0B 00 00 05 4B ED", "01 06 0B 00 00 05 4B ED"},
         {"FA 03 00 00 00 01 91 81", "01 03 02 09 E6 3F 9E"}}); // still station 1
    // A write's echo spoiled, the write taken; other replies sound.
    row("fault bad-echo", {"--fault", "bad-echo"},
        {{"FA 06 0A 00 00 96 1F F7", "01 06 0A 00 00 96 0A 83"},
         {"01 03 00 00 00 05 85 C9", "01 03 0A 0A 7C 15 9A 00 96 00 00 25 80 9C 43"}});
    row("faults combined: exception, bad-crc", {"--fault", "exception,bad-crc"},
        {{"01 03 00 00 00 05 85 C9", "01 83 04 40 0C"}});
    row("faults repeated: short, exception", {"--fault", "short", "--fault", "exception"},
        {{"01 03 00 00 00 05 85 C9", "01 83"}});
}
