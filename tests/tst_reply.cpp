/*
 * Checks the modbus reply functions on bytes in memory, with no port or window: the hex text, the
 * way from a start entry to a row offset, register words to numbers and texts, and the address
 * byte. The decoding tests build a frame, turn the start entry into an offset, pass both to
 * decodeData, and read the resulting register values either member by member or flattened into one
 * line of text. The slots share no state, and a slot paired with a _data slot runs once per row of
 * it.
 */
#include <QtTest>
#include <cstdio>

#include "crc16.h"
#include "hex_bytes.h"
#include "input_number.h"
#include "reply.h"

namespace {

// A data reply to station 1, function 3, with a correct CRC.
std::vector<std::uint8_t> dataReply(const std::vector<std::uint16_t> &words)
{
    // The count is a single byte, so 127 words are the most it can state; 128 would wrap it to 0.
    std::vector<std::uint8_t> b{1, 3, std::uint8_t(2 * words.size())};
    for (std::uint16_t w : words) {
        b.push_back(std::uint8_t(w >> 8));
        b.push_back(std::uint8_t(w & 0xFF));
    }
    // Taken before the CRC bytes are appended, because b.size() must cover header and data alone.
    // The CRC then goes low byte first, unlike the words, which go high byte first.
    const std::uint16_t crc = modbus::crc16(b.data(), b.size());
    b.push_back(std::uint8_t(crc & 0xFF));
    b.push_back(std::uint8_t(crc >> 8));
    return b;
}

// The offset a start-register entry gives, as the window reads the entry.
long offsetOf(const QString &start) { return modbus::fieldOffset(input::parseNumber(start.toStdString())); }

// What the window writes, in its order: a register's text into its row,
// then the text colour into the row of its position.
QString texts(const std::vector<modbus::RegisterValue> &values)
{
    QStringList out;
    for (const modbus::RegisterValue &v : values) {
        // Row and position part once the offset is not 0: with start 2, register 0 gives "2=0.01
        // 0:black", its text in row 2 but its colour in row 0. A register without a text still
        // leaves its colour entry.
        if (v.written())
            out << QStringLiteral("%1=%2").arg(v.row).arg(QString::fromStdString(v.text()));
        out << QStringLiteral("%1:black").arg(v.position);
    }
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestReply : public QObject
{
    Q_OBJECT
private slots:
    void replyText()
    {
        const auto b = hexVector("01 03 0A 00 FF");
        QCOMPARE(QString::fromStdString(modbus::replyText(b.data(), b.size())),
                 QStringLiteral(" 01 03 0A 00 FF"));
        // A null pointer with length 0 is a valid call and gives an empty text, without even the
        // leading space.
        QCOMPARE(QString::fromStdString(modbus::replyText(nullptr, 0)), QString());
    }

    void fieldOffset_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("offset");
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("1") << "1" << 0;
        // From 1 up, the offset is twice the start less one: 2 gives 2 * (2 - 1) = 2, and 3 gives
        // 4.
        QTest::newRow("2") << "2" << 2;
        QTest::newRow("3") << "3" << 4;
        // The fraction is dropped before the doubling: 2.9 counts as 2 and gives 2, where rounding
        // to 3 would give 4.
        QTest::newRow("2.9") << "2.9" << 2;
        QTest::newRow("0.5") << "0.5" << 0;
        QTest::newRow("not a number") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void fieldOffset()
    {
        QFETCH(QString, start);
        QFETCH(int, offset);
        QCOMPARE(offsetOf(start), long(offset));
    }

    // Word to text for each field's sign rule.
    void wordTexts_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("word");
        QTest::addColumn<QString>("text");
        // The rows sit on both sides of each field's turn to negative. Field 0 turns after 20000,
        // so 20001 becomes 20001 - 65536 = -45535, shown as -455.35; field 1 turns after 32768.
        // Field 4 is neither scaled nor signed, so 65534 stays as it is. 65535 reads as zero in
        // the fields tried with it, not as -0.01.
        const std::tuple<int, int, const char *> rows[] = {
            {0, 2534, "25.34"},  {0, 20000, "200.00"}, {0, 20001, "-455.35"}, {0, 65000, "-5.36"},
            {0, 65535, "0.00"},  {0, 0, "0.00"},       {1, 5530, "55.30"},    {1, 20001, "200.01"},
            {1, 32768, "327.68"}, {1, 32769, "-327.67"}, {2, 65436, "-1.00"}, {3, 65535, "0.00"},
            {3, 100, "1.00"},    {4, 9600, "9600"},     {4, 65535, "0"},       {4, 65534, "65534"},
        };
        for (const auto &[f, w, t] : rows)
            QTest::addRow("field %d word %d", f, w) << f << w << QString(t);
    }
    void wordTexts()
    {
        QFETCH(int, field);
        QFETCH(int, word);
        QFETCH(QString, text);
        // Start register 0 puts register k in field k: pad up to the field asked.
        std::vector<std::uint16_t> words(std::size_t(field), 0);
        words.push_back(std::uint16_t(word));
        const auto b = dataReply(words);
        const auto values = modbus::decodeData(b.data(), b.size(), 0);
        // The size is tested first because back() on an empty vector is undefined; && stops before
        // it when the count is wrong.
        QVERIFY(values.size() == std::size_t(field + 1) && values.back().written());
        QCOMPARE(QString::fromStdString(values.back().text()), text);
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("writes");
        // QByteArray copies the bytes here, so the temporary vector from dataReply may go once the
        // row is built.
        auto bytes = [](const std::vector<std::uint8_t> &v) { return QByteArray(reinterpret_cast<const char *>(v.data()), int(v.size())); };
        const auto five = bytes(dataReply({2534, 5530, 65436, 50, 9600}));
        QTest::newRow("five from 0") << five << "0"
            << "0=25.34 0:black 1=55.30 1:black 2=-1.00 2:black 3=0.50 3:black 4=9600 4:black";
        QTest::newRow("start 1 is 0") << five << "1"
            << "0=25.34 0:black 1=55.30 1:black 2=-1.00 2:black 3=0.50 3:black 4=9600 4:black";
        QTest::newRow("start 2 shifts by 2") << bytes(dataReply({1, 2, 9600})) << "2"
            << "2=0.01 0:black 3=0.02 1:black 4=9600 2:black";
        QTest::newRow("start text not a number") << bytes(dataReply({100})) << "x" << "0=1.00 0:black";
        QTest::newRow("eight registers: no text past 4")
            << bytes(dataReply({1, 2, 3, 4, 5, 6, 7, 8})) << "0"
            << "0=0.01 0:black 1=0.02 1:black 2=0.03 2:black 3=0.04 3:black 4=5 4:black "
               "5:black 6:black 7:black";
        // Start 3 gives offset 4, so only register 0 lands on a row with a text; the other eight
        // fall on rows 5 to 12 and leave just their colour, by position.
        QTest::newRow("nine registers colour position 8")
            << bytes(dataReply({0, 0, 0, 0, 0, 0, 0, 0, 0})) << "3"
            << "4=0 0:black 1:black 2:black 3:black 4:black 5:black 6:black 7:black 8:black";
        QTest::newRow("byte count 0") << hexBytes("01 03 00 20 F0") << "0" << "";
        // Registers are whole pairs of bytes: a count of 1 holds none, and a count of 3 holds one,
        // its odd byte ignored.
        QTest::newRow("byte count 1") << hexBytes("01 03 01 05 00 00") << "0" << "";
        QTest::newRow("byte count 3: one register") << hexBytes("01 03 03 00 64 07 00 00") << "0"
            << "0=1.00 0:black";
        // The count claims five registers, but only five bytes follow the header: two whole words
        // and a lone 01. Decoding stops at what is there, and it asks for no CRC and sets no bytes
        // aside for one.
        QTest::newRow("shorter than its count") << hexBytes("01 03 0A 00 64 00 C8 01") << "0"
            << "0=1.00 0:black 1=2.00 1:black";
        QTest::newRow("two bytes") << hexBytes("01 03") << "0" << "";
        QTest::newRow("nothing") << QByteArray() << "0" << "";
        // 1E400 is beyond the range of a double, yet the entry must still give an offset that puts
        // the register on no text row.
        QTest::newRow("huge start") << bytes(dataReply({1})) << "1E400" << "0:black";
        QTest::newRow("negative start") << bytes(dataReply({1, 2, 3})) << "-1" << "0:black 1:black 2:black";
    }
    void decode()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, start);
        QFETCH(QString, writes);
        const auto *b = reinterpret_cast<const std::uint8_t *>(reply.constData());
        QCOMPARE(texts(modbus::decodeData(b, std::size_t(reply.size()), offsetOf(start))), writes);
    }

    // What the companion and the window take from a register: the word as
    // it came, the number by the row's scale and sign rule, and whether the
    // row gets a text at all.
    void typedValues_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("word");
        QTest::addColumn<double>("number");
        QTest::addColumn<bool>("written");
        QTest::newRow("no reading is 0") << "0" << 0 << 0 << 0xFFFF << 0.0 << true;
        QTest::newRow("humidity turns above 32768") << "0" << 1 << 1 << 32769 << -327.67 << true;
        QTest::newRow("an offset of -1") << "0" << 2 << 2 << 65436 << -1.0 << true;
        QTest::newRow("baud rate unscaled") << "0" << 4 << 4 << 9600 << 9600.0 << true;
        QTest::newRow("hidden row: no text") << "0" << 5 << 5 << 7 << 7.0 << false;
        QTest::newRow("start 3: register 0 is the baud rate") << "3" << 0 << 4 << 0xFFFF << 0.0 << true;
        QTest::newRow("start 3: past the rows") << "3" << 4 << 8 << 100 << 100.0 << false;
        // The sign rule follows the row, not the position: register 0 lands in row 2 here, so
        // 20001 stays 200.01, where row 0 would make it -455.35.
        QTest::newRow("start 2: 20001 as humidity") << "2" << 0 << 2 << 20001 << 200.01 << true;
    }
    void typedValues()
    {
        QFETCH(QString, start);
        QFETCH(int, position);
        QFETCH(int, row);
        QFETCH(int, word);
        QFETCH(double, number);
        QFETCH(bool, written);
        // The words by position; the row looks one up by its position.
        const std::vector<std::uint16_t> words = start == "0"   ? std::vector<std::uint16_t>{0xFFFF, 32769, 65436, 0, 9600, 7}
                                                 : start == "3" ? std::vector<std::uint16_t>{0xFFFF, 0, 0, 0, 100}
                                                                : std::vector<std::uint16_t>{20001};
        const auto b = dataReply(words);
        const auto values = modbus::decodeData(b.data(), b.size(), offsetOf(start));
        // Must hold before the lookup below, since operator[] does not check its index.
        QCOMPARE(values.size(), words.size());
        const modbus::RegisterValue &v = values[std::size_t(position)];
        QCOMPARE(v.position, position);
        QCOMPARE(v.row, long(row));
        QCOMPARE(int(v.word), word);
        // QCOMPARE allows doubles a small relative difference, which -327.67 needs as it has no
        // exact binary form. Against 0.0 that leaves no room, so a missing reading must give zero
        // itself.
        QCOMPARE(v.number(), number);
        QCOMPARE(v.written(), written);
    }

    void scaledTexts()
    {
        QCOMPARE(QString::fromStdString(modbus::formatScaled(9600, 1)), QStringLiteral("9600"));
        // The divisor sets the number of decimals. The sign has to survive a whole part of 0: -5 /
        // 10 is 0 in integers, yet the text is "-0.5".
        QCOMPARE(QString::fromStdString(modbus::formatScaled(-5, 10)), QStringLiteral("-0.5"));
        QCOMPARE(QString::fromStdString(modbus::formatScaled(-12345, 1000)), QStringLiteral("-12.345"));
        QCOMPARE(QString::fromStdString(modbus::formatScaled(7, 1000)), QStringLiteral("0.007"));
    }

    // "#0.00" against printf for every value the decoding can produce.
    void hundredthsExact()
    {
        char expected[32];
        // The range covers every 16-bit word, both as it came and less 65536. The first mismatch
        // ends the test, as QFAIL returns from the slot.
        for (long h = -65536; h <= 65535; ++h) {
            std::snprintf(expected, sizeof expected, "%.2f", double(h) / 100.0);
            if (modbus::formatHundredths(h) != expected)
                QFAIL(qPrintable(QStringLiteral("%1 gave %2, not %3")
                                     .arg(h).arg(QString::fromStdString(modbus::formatHundredths(h)), expected)));
        }
        QCOMPARE(QString::fromStdString(modbus::formatHundredths(-5)), QStringLiteral("-0.05"));
        QCOMPARE(QString::fromStdString(modbus::formatHundredths(0)), QStringLiteral("0.00"));
    }

    void addressReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("address"); // -1: none
        QTest::newRow("mode 6 takes byte 0") << hexBytes("07 03 02 00 07 00") << 6 << 7;
        // Mode 6 needs only the first byte and takes it unsigned: FA is 250, not -6.
        QTest::newRow("mode 6 byte 250") << hexBytes("FA 06 0A 00") << 6 << 250;
        QTest::newRow("mode 5 takes byte 3") << hexBytes("01 06 0B 00 00 05") << 5 << 0;
        QTest::newRow("mode 6 empty") << QByteArray() << 6 << -1;
        // Mode 5 reads byte 3, so three bytes are one too few and must give no address rather than
        // a read past the end.
        QTest::newRow("mode 5 three bytes") << hexBytes("01 06 0B") << 5 << -1;
        QTest::newRow("mode 1 none") << hexBytes("01 06 0B 00") << 1 << -1;
    }
    void addressReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, mode);
        QFETCH(int, address);
        const auto a = modbus::addressReply(reinterpret_cast<const std::uint8_t *>(reply.constData()),
                                            std::size_t(reply.size()), mode);
        // An address of 0 is a result of its own, so "none" is mapped to -1, which no byte can
        // equal.
        QCOMPARE(a ? int(*a) : -1, address);
    }
};

// No application object is made: nothing here needs an event loop or a window.
QTEST_APPLESS_MAIN(TestReply)
#include "tst_reply.moc"
