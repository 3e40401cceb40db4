/*
 * Checks the Modbus CRC and the byte layout of requests against values written out in hex, with no
 * serial port and no application object. Qt Test pairs the slots by name: a slot ending in _data
 * fills a table, and its partner runs once per row and fetches the columns by name, so a column's
 * name and type must agree in both.
 */
#include <QtTest>

#include "crc16.h"
#include "frames.h"
#include "hex_bytes.h"

using modbus::Frame;

class TestFraming : public QObject
{
    Q_OBJECT
private slots:
    void checkValue()
    {
        const char digits[] = "123456789";
        // The length 9 leaves out the terminating zero that the array also holds; a length of 10
        // would give another CRC.
        QCOMPARE(modbus::crc16(reinterpret_cast<const std::uint8_t *>(digits), 9), std::uint16_t(0x4B37));
        // With no bytes to work on, the starting value 0xFFFF comes back unchanged.
        QCOMPARE(modbus::crc16(nullptr, 0), std::uint16_t(0xFFFF));
    }

    void crcOfFrames_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("crc");
        QTest::newRow("01 03 00 00 00 05") << hexBytes("01 03 00 00 00 05") << hexBytes("85 C9");
        QTest::newRow("FA 03 00 00 00 01") << hexBytes("FA 03 00 00 00 01") << hexBytes("91 81");
        QTest::newRow("FA 06 0A 00 00 96") << hexBytes("FA 06 0A 00 00 96") << hexBytes("1F F7");
        QTest::newRow("01 06 0B 00 00 05") << hexBytes("01 06 0B 00 00 05") << hexBytes("4B ED");
        QTest::newRow("02 06 0B 00 00 01") << hexBytes("02 06 0B 00 00 01") << hexBytes("4A 1D");
        // This CRC has a zero byte: DE 00 is the value 0x00DE, so r >> 8 must give 0.
        QTest::newRow("FA 06 0A 00 FF 9C") << hexBytes("FA 06 0A 00 FF 9C") << hexBytes("DE 00");
        QTest::newRow("FA 06 0A 06 FF FF") << hexBytes("FA 06 0A 06 FF FF") << hexBytes("7E 28");
    }
    void crcOfFrames()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, crc);
        const auto *b = reinterpret_cast<const std::uint8_t *>(request.constData());
        const std::uint16_t r = modbus::crc16(b, std::size_t(request.size()));
        // The low byte travels first: 85 C9 in a row stands for the CRC value 0xC985.
        QCOMPARE(std::uint8_t(r & 0xFF), std::uint8_t(crc[0]));
        QCOMPARE(std::uint8_t(r >> 8), std::uint8_t(crc[1]));
        // A whole frame, CRC low byte first, checks to 0.
        const QByteArray whole = request + crc;
        // The length is the six request bytes plus the two CRC bytes.
        QCOMPARE(modbus::crc16(reinterpret_cast<const std::uint8_t *>(whole.constData()), 8),
                 std::uint16_t(0));
    }

    void formatHex_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        // The first element names the pair type and the bare braces after it convert to that, so
        // it must stay spelled out.
        for (auto [v, t] : {std::pair{0, "00"}, {9, "09"}, {10, "0A"}, {15, "0F"}, {16, "10"},
                            {171, "AB"}, {250, "FA"}, {255, "FF"}})
            QTest::newRow(t) << v << QString(t);
    }
    void formatHex()
    {
        QFETCH(int, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(modbus::formatHex(std::uint8_t(value))), text);
    }

    void layouts_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("expected");
        // Copies the first six bytes, so the temporary frame may go; the CRC is covered by
        // crcOfFrames.
        auto bytes = [](const Frame &f) { return QByteArray(reinterpret_cast<const char *>(f.data()), 6); };
        QTest::newRow("read 1,3,0,5") << bytes(modbus::readRequest(1, 3, 0, 5)) << hexBytes("01 03 00 00 00 05");
        QTest::newRow("read 255,4,9,8") << bytes(modbus::readRequest(255, 4, 9, 8)) << hexBytes("FF 04 00 09 00 08");
        QTest::newRow("write 0 = 150") << bytes(modbus::parameterWriteRequest(0, 150)) << hexBytes("FA 06 0A 00 00 96");
        // The register's low byte is twice the parameter number, so 2 gives 0A 04; 19200 is 4B 00
        // in hex, high byte first.
        QTest::newRow("write 2 = 19200") << bytes(modbus::parameterWriteRequest(2, 19200)) << hexBytes("FA 06 0A 04 4B 00");
        QTest::newRow("write 5 = 65535") << bytes(modbus::parameterWriteRequest(5, 65535)) << hexBytes("FA 06 0A 0A FF FF");
        QTest::newRow("address read") << bytes(modbus::addressReadRequest()) << hexBytes("FA 03 00 00 00 01");
        QTest::newRow("address change 1->5") << bytes(modbus::addressChangeRequest(1, 5)) << hexBytes("01 06 0B 00 00 05");
    }
    void layouts()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, expected);
        QCOMPARE(frame.toHex(' '), expected.toHex(' '));
    }
};

QTEST_APPLESS_MAIN(TestFraming)
#include "tst_framing.moc"
