// How each request's reply is recognised. The frames and their CRCs were
// built with pymodbus 3.0 (ModbusRtuFramer.buildPacket of the responses,
// utilities.computeCRC for the damaged ones), not with our own CRC.
#include <QtTest>

#include "awaited_reply.h"
#include "hex_bytes.h"

namespace {

// Station 1, function 3, five registers from 0: the count in the fifth and sixth bytes fixes the
// length of the reply.
const char *const Read5 = "01 03 00 00 00 05 85 C9";
// Sent to 0xFA, which is 250, so the first byte of the reply cannot be matched against the first
// byte of the request.
const char *const AddressRead = "FA 03 00 00 00 01 91 81";
const char *const Write = "FA 06 0A 00 00 96 1F F7";
const char *const Change = "01 06 0B 00 00 05 4B ED";

// 25.00 ℃, 55.00 %Rh, offsets 0 and 0.30, 9600 baud, from station 1.
const char *const Read5Reply = "01 03 0A 09 C4 15 7C 00 00 00 1E 25 80 91 9E";
const char *const AddressReply = "07 03 02 00 07 71 86"; // the sensor at 7

// The frame starts zeroed and takes the request byte for byte. std::copy stops at the end of the
// request, not of the frame, so a request must fit; those used here are 8 bytes long.
modbus::AwaitedReply awaitedFor(const QByteArray &request)
{
    modbus::Frame f{};
    std::copy(request.begin(), request.end(), f.begin());
    return modbus::awaitedReply(f);
}

// The pointer holds only while the byte array lives and is not changed, so pass a named array and
// not a temporary that ends before the pointer is used.
const std::uint8_t *bytes(const QByteArray &b) { return reinterpret_cast<const std::uint8_t *>(b.constData()); }

} // namespace

// The judgement is tested by table: Qt runs judge once for each row of judge_data. All the
// functions that look at received bytes get the same row, so a change to one that breaks its
// agreement with the others shows up here.
class TestAwaitedReply : public QObject
{
    Q_OBJECT
private slots:
    // A read reply is station, function, byte count, two bytes a register and two of CRC: 5 + 2 ×
    // 5 = 15, 5 + 2 × 8 = 21, 5 + 2 × 1 = 7. A write is echoed, so its reply is as long as the
    // request, 8.
    void length()
    {
        QCOMPARE(awaitedFor(hexBytes(Read5)).length(), std::size_t(15));
        QCOMPARE(awaitedFor(hexBytes("01 03 00 00 00 08 44 0C")).length(), std::size_t(21));
        QCOMPARE(awaitedFor(hexBytes(AddressRead)).length(), std::size_t(7));
        QCOMPARE(awaitedFor(hexBytes(Write)).length(), std::size_t(8));
        QCOMPARE(awaitedFor(hexBytes(Change)).length(), std::size_t(8));
    }

    // whole: the bytes are exactly the reply; at: where the first awaited
    // reply stands; missing: what a reply begun at the end still lacks;
    // exception: the code of an exception from the awaited station. -1: none.
    // verdict: what an exchange makes of the bytes when it ends there.
    void judge_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("missing");
        QTest::addColumn<int>("exception");
        QTest::addColumn<QString>("verdict");
        const QByteArray read5 = hexBytes(Read5), address = hexBytes(AddressRead),
                         write = hexBytes(Write), change = hexBytes(Change);
        const QByteArray reply = hexBytes(Read5Reply), addressReply = hexBytes(AddressReply);

        QTest::newRow("read: its reply") << read5 << reply << true << 0 << -1 << -1 << QString("reply");
        QTest::newRow("read: nothing") << read5 << QByteArray() << false << -1 << -1 << -1 << QString("nothing");
        QTest::newRow("read: wrong station")
            << read5 << hexBytes("02 03 0A 09 C4 15 7C 00 00 00 1E 25 80 94 5D") << false << -1 << -1 << -1 << QString("no sound frame");
        QTest::newRow("read: wrong function")
            << read5 << hexBytes("01 04 0A 09 C4 15 7C 00 00 00 1E 25 80 64 55") << false << -1 << -1 << -1 << QString("no sound frame");
        // The frame is whole in itself, but its count byte says 8 where five registers need 10
        // (0A). The third byte already rules it out, so nothing is missing either.
        QTest::newRow("read: wrong byte count, sound CRC")
            << read5 << hexBytes("01 03 08 09 C4 15 7C 00 00 00 1E 03 76") << false << -1 << -1 << -1 << QString("no sound frame");
        // The count byte promises 10 data bytes and 8 came, 13 bytes in all of 15: 2 are missing.
        // That the last two happen to be a sound CRC of the rest does not make it a reply.
        QTest::newRow("read: one register short, sound CRC")
            << read5 << hexBytes("01 03 0A 09 C4 15 7C 00 00 00 1E 1A 16") << false << -1 << 2 << -1 << QString("short");
        // All 15 bytes are there, so there is nothing to wait for, and the header fits: that is
        // what sets this verdict apart from "no sound frame".
        QTest::newRow("read: bad CRC")
            << read5 << hexBytes("01 03 0A 09 C4 15 7C 00 00 00 1E 25 80 91 9F") << false << -1 << -1 << -1 << QString("bad CRC");
        QTest::newRow("read: a byte after it") << read5 << reply + hexBytes("00") << false << 0 << -1 << -1 << QString("reply");
        // The foreign frame takes 7 bytes, so the reply is found at 7. It is a reply, though the
        // bytes as a whole are not exactly one.
        QTest::newRow("read: the address reply in front") << read5 << addressReply + reply << false << 7 << -1 << -1 << QString("reply");
        // The last 8 bytes begin a reply of 15, so 7 are missing. The verdict is still not
        // "short", because other bytes stand in front of that beginning.
        QTest::newRow("read: the address reply and 8 bytes of its own")
            << read5 << addressReply + reply.left(8) << false << -1 << 7 << -1 << QString("no sound frame");
        QTest::newRow("read: the tail of an earlier reply in front")
            << read5 << reply.right(5) + reply << false << 5 << -1 << -1 << QString("reply");
        QTest::newRow("read: first 14 bytes") << read5 << reply.left(14) << false << -1 << 1 << -1 << QString("short");
        // An exception carries the function with its top bit set: 0x03 becomes 0x83, and the code
        // follows it. The last byte, F1, is not station 1, so no reply is beginning there.
        QTest::newRow("read: exception 2") << read5 << hexBytes("01 83 02 C0 F1") << false << -1 << -1 << 2 << QString("exception");
        QTest::newRow("read: exception from station 2") << read5 << hexBytes("02 83 02 30 F1") << false << -1 << -1 << -1 << QString("no sound frame");
        QTest::newRow("read: exception, bad CRC") << read5 << hexBytes("01 83 02 C0 F0") << false << -1 << -1 << -1 << QString("no sound frame");
        // 0x86 is an exception to function 6. The station and the CRC fit, but the read asked with
        // function 3.
        QTest::newRow("read: exception to function 6") << read5 << hexBytes("01 86 02 C3 A1") << false << -1 << -1 << -1 << QString("no sound frame");

        // To 250 the sensor answers with its own address; any last byte may
        // be that address, so a reply may always be beginning there.
        QTest::newRow("address: reply from 7") << address << addressReply << true << 0 << 6 << -1 << QString("reply");
        // Two beginnings fit here, all six bytes (1 missing) and the last byte alone (6 missing).
        // The longer one counts.
        QTest::newRow("address: first six bytes") << address << addressReply.left(6) << false << -1 << 1 << -1 << QString("short");
        QTest::newRow("address: six bytes of a late data reply")
            << address << hexBytes("01 03 0A 09 E6 15") << false << -1 << 6 << -1 << QString("no sound frame");
        QTest::newRow("address: its reply after the six bytes")
            << address << hexBytes("01 03 0A 09 E6 15") + addressReply << false << 6 << 6 << -1 << QString("reply");
        QTest::newRow("address: a data reply") << address << reply << false << -1 << 6 << -1 << QString("no sound frame");
        QTest::newRow("address: bad CRC") << address << hexBytes("07 03 02 00 07 71 87") << false << -1 << 6 << -1 << QString("bad CRC");
        // Both answers are given at once: the exception is recognised, and its last byte could
        // still begin a 7-byte reply. The verdict goes to the exception.
        QTest::newRow("address: exception from 7") << address << hexBytes("07 83 02 20 F0") << false << -1 << 6 << 2 << QString("exception");

        // The echo bears the sensor's own station, 1, in place of 250, so its CRC differs from
        // that of the request. The 7 missing are the 8 of an echo less its last byte.
        QTest::newRow("write: echo from 1") << write << hexBytes("01 06 0A 00 00 96 0A 7C") << true << 0 << 7 << -1 << QString("reply");
        // An echo has to repeat the value too: 0x0096 was written and 0x0097 came back.
        QTest::newRow("write: echo of another value, sound CRC")
            << write << hexBytes("01 06 0A 00 00 97 CB BC") << false << -1 << 7 << -1 << QString("no sound frame");
        QTest::newRow("write: echo, bad CRC") << write << hexBytes("01 06 0A 00 00 96 0A 7D") << false << -1 << 7 << -1 << QString("bad CRC");
        QTest::newRow("write: first six bytes") << write << hexBytes("01 06 0A 00 00 96") << false << -1 << 2 << -1 << QString("short");
        QTest::newRow("write: the tail of a data reply") << write << hexBytes("00 05 25 80 12 34") << false << -1 << 7 << -1 << QString("no sound frame");

        // Here the station is known to be 1, so the last byte, ED, cannot begin another reply and
        // nothing is missing, unlike in the rows sent to 250.
        QTest::newRow("change: echo") << change << hexBytes("01 06 0B 00 00 05 4B ED") << true << 0 << -1 << -1 << QString("reply");
        QTest::newRow("change: echo from 7") << change << hexBytes("07 06 0B 00 00 05 4B 8B") << false << -1 << -1 << -1 << QString("no sound frame");
        QTest::newRow("change: echo of another address")
            << change << hexBytes("01 06 0B 00 00 06 0B EC") << false << -1 << -1 << -1 << QString("no sound frame");
        QTest::newRow("change: five bytes") << change << hexBytes("01 06 0B 00 00") << false << -1 << 3 << -1 << QString("short");
    }
    void judge()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, received);
        QFETCH(bool, whole);
        QFETCH(int, at);
        QFETCH(int, missing);
        QFETCH(int, exception);
        const modbus::AwaitedReply a = awaitedFor(request);
        const std::size_t n = std::size_t(received.size());
        QCOMPARE(modbus::isAwaitedReply(a, bytes(received), n), whole);
        const auto found = modbus::findAwaitedReply(a, bytes(received), n);
        // Positions, counts and codes are not negative, so -1 can stand for an empty optional in
        // the table.
        QCOMPARE(found ? int(*found) : -1, at);
        const auto lacking = modbus::awaitedMissing(a, bytes(received), n);
        QCOMPARE(lacking ? int(*lacking) : -1, missing);
        const auto code = modbus::awaitedException(a, bytes(received), n);
        QCOMPARE(code ? int(*code) : -1, exception);
        QFETCH(QString, verdict);
        const modbus::Judgement j = modbus::judgeReply(a, bytes(received), n);
        // Indexed by the kind, so the order of the texts must follow the order of the enumerators
        // in Judgement. A kind added there needs its text here at the same place.
        const char *const kinds[] = {"reply", "exception", "nothing", "bad CRC", "short", "no sound frame"};
        QCOMPARE(QString(kinds[j.kind]), verdict);
        // The position is compared only for a reply, and the code below only for an exception; for
        // the other kinds the table says nothing of these fields.
        if (j.kind == modbus::Judgement::Reply)
            QCOMPARE(int(j.at), at);
        if (j.kind == modbus::Judgement::Exception)
            QCOMPARE(int(j.code), exception);
        // A reply cut short is one that had begun: the wait goes on for it.
        if (verdict == "short" || verdict == "nothing")
            QCOMPARE(modbus::awaitedBegun(a, bytes(received), n), verdict == "short");
    }
};

// No application object is made: the tests work on bytes in memory and need no event loop.
QTEST_APPLESS_MAIN(TestAwaitedReply)
#include "tst_awaited_reply.moc"
