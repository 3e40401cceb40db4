/*
 * Types entries into the fields of a window on a recording serial port, then compares the message
 * boxes shown and the bytes written with the row's expectations. The _data slots build the tables
 * through columns(), row() and the shared lists; their partners hand over to singleRead,
 * parameterWrite or addressChange, while the timer field has a test body of its own. Every row
 * gets a new WindowFixture, so no entry carries over to the next. The record is cleared after the
 * field is set and before the action.
 */
#include "window_fixture.h"

// Careless typing, field by field: the message each entry shows (or that it
// is accepted) and the exact bytes it puts on the line (or none). Only
// decimal numbers pass, in every field alike (modbus::isNumeric). Expected
// frames carry CRCs computed by pymodbus (pymodbus.utilities.computeCRC),
// and the parameter rows' register values come from the single-precision
// steps worked out in Python, not from this tool's code.
namespace {
// A null string, which one() turns into an empty list: an accepted row therefore demands that no
// box at all was shown.
const QString Accepted; // no message
const QString StationMsg = QStringLiteral("你输入的设备地址格式有误!");
const QString FunctionMsg = QStringLiteral("你输入的功能码格式有误!");
// The count field has two messages: this one for an entry that is no number, and RangeMsg for a
// number outside 1 to 8.
const QString LengthMsg = QStringLiteral("你输入的数据长度格式有误!");
const QString StartMsg = QStringLiteral("你输入的起始地址格式有误!");
const QString RangeMsg = QStringLiteral("你输入的数据长度格式有误,正确的值应该为1-8!");
// Text that is no number gets this message, with 100 as the lower limit; a number out of range
// gets Timer50Msg. The rows pin both wordings, and 50 is the limit that is applied.
const QString Timer100Msg = QStringLiteral("你输入的定时时长格式有误，应该为数字，值范围为100-60000!");
const QString Timer50Msg = QStringLiteral("你输入的定时时长格式有误，应该为数字，值范围为50-60000!");
const QString ValueMsg = QStringLiteral("你输入的值有误，请输入0-9的数据，不能含字母！");
const QString OffsetMsg = QStringLiteral("你输入的值有误，正确的值范围为-10到10!");
const QString BaudMsg = QStringLiteral("你输入的值有误，正确的值范围为2400,4800,9600或19200!");
const QString RegisterMsg = QStringLiteral("你输入的值有误，超出了寄存器的范围0-65535!");
const QString OldAddressMsg = QStringLiteral("你输入的原设备地址格式有误!");
const QString NewAddressMsg = QStringLiteral("你输入的目标设备地址格式有误!");
// Shown when an address comes to 0 once its fraction is dropped, as 0.9 does. It differs from
// AddressMsg by the missing exclamation mark at the end, so the two must not be merged.
const QString ZeroAddressMsg = QStringLiteral("请指定正确的设备地址，正确值范围为1-250");
const QString AddressMsg = QStringLiteral("请指定正确的设备地址，正确值范围为1-250!");

// A 1 and 9999 zeros, a number far beyond what a double can hold. The rows expect the field's
// ordinary message for it.
const QString TenThousandDigits = QLatin1Char('1') + QString(9999, QLatin1Char('0'));
// Just as long as the entry above but worth 12, because the zeros lead. It shows that an entry is
// judged by its value and not by its length.
const QString TenThousandChars12 = QString(9998, QLatin1Char('0')) + QStringLiteral("12");

// Must run before the first row() of a table, since Qt Test needs the columns to exist when a row
// is added. The order here is the order in which row() streams its values.
void columns()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::addColumn<QString>("frame");   // empty: nothing on the line
}

// The frame defaults to a null string, so a refused entry names its message and nothing more, and
// the test then demands that nothing was sent.
void row(const char *name, const QString &entry, const QString &message, const QString &frame = {})
{
    QTest::newRow(name) << entry << message << frame;
}

// What no field takes for a number.
const std::pair<const char *, QString> NotNumbers[] = {
    {"empty", QString()},
    {"blanks only", QStringLiteral("  \t ")},
    {"NaN", QStringLiteral("NaN")},
    {"inf", QStringLiteral("inf")},
    {"0x10", QStringLiteral("0x10")},
    {"1,5", QStringLiteral("1,5")},
    {"full-width 12", QStringLiteral("１２")},
    {"12abc", QStringLiteral("12abc")},
};

// Adds the shared non-numeric entries, all expecting the one message given and no frame. The
// columns must already be there.
void notNumbers(const QString &message)
{
    for (const auto &[name, entry] : NotNumbers)
        row(name, entry, message);
}

// The hidden rows take any register word (negatives as two's complement) and
// differ only in their register: each gives the frames of the words 000C,
// 0005, 0000, 0064 and FFFF that the rows below put on the line.
struct HiddenFrames {
    // Callers fill these by position in braces, so their order matters: a swapped pair would still
    // compile and put the wrong frame in a row.
    QString w000C, w0005, w0000, w0064, wFFFF;
};

// Builds the whole table for a hidden parameter, columns included, so its callers must not call
// columns() themselves.
void hiddenRow(const HiddenFrames &f)
{
    columns();
    notNumbers(ValueMsg);
    row("' 12 '", " 12 ", Accepted, f.w000C);
    row("+5", "+5", Accepted, f.w0005);
    row("-0", "-0", Accepted, f.w0000);
    row("1e2", "1e2", Accepted, f.w0064);
    row("1E400", "1E400", RegisterMsg);
    row("-1e400", "-1e400", RegisterMsg);
    row("10,000 digits", TenThousandDigits, RegisterMsg);
    row("10,000 characters worth 12", TenThousandChars12, Accepted, f.w000C);
    // The lower limit is -65536 itself: -65536.5 and -65537 are refused. At the limit the word
    // wraps to 0000, since -65536 + 65536 is 0, and in the same way -1 becomes FFFF.
    row("-65537", "-65537", RegisterMsg);
    row("-65536.5", "-65536.5", RegisterMsg);
    row("-65536", "-65536", Accepted, f.w0000);
    row("-1", "-1", Accepted, f.wFFFF);
    row("-0.3", "-0.3", Accepted, f.w0000);
    row("65535", "65535", Accepted, f.wFFFF);
    // A fraction is rounded before it becomes the word: 65535.4 goes out as 65535, or FFFF, while
    // 65535.5 would round to 65536, which no longer fits in 16 bits.
    row("65535.4", "65535.4", Accepted, f.wFFFF);
    row("65535.5", "65535.5", RegisterMsg);
}

// Turns an expected text into a list of one, or none when it is empty. Comparing whole lists makes
// a second box or a second frame fail the test too.
QStringList one(const QString &s) { return s.isEmpty() ? QStringList() : QStringList{s}; }
} // namespace

class TestHostileInput : public QObject
{
    Q_OBJECT

    // One field of the single read; the others keep their defaults
    // (station 1, function 3, start 0, count 5).
    void singleRead(QLineEdit *const FormControls::*field)
    {
        QFETCH(QString, entry);
        QFETCH(QString, message);
        QFETCH(QString, frame);
        // A new window for every row brings the other fields back to their defaults; the expected
        // frames rely on those.
        WindowFixture f;
        (f.ui().*field)->setText(entry);
        // Comes after the window is built and before the click, so that the bytes compared below
        // are those the click caused.
        f.comm->clearRecord();
        f.click(f.ui().comDoOnce);
        QCOMPARE(f.boxes.texts(), one(message));
        QCOMPARE(f.sent(), one(frame));
    }

    // Writes parameter n, from 0 to 5. The handler is called directly instead of through its
    // button, so whether that button can be clicked plays no part, which matters for the hidden
    // parameters.
    void parameterWrite(int n)
    {
        QFETCH(QString, entry);
        QFETCH(QString, message);
        QFETCH(QString, frame);
        WindowFixture f;
        // The value fields for writing start at index 2, so parameter 0 is read from txtValue[2]
        // and parameter 5 from txtValue[7].
        f.ui().txtValue[std::size_t(n) + 2]->setText(entry);
        f.comm->clearRecord();
        f.w->cmdSet_Click(n);
        QCOMPARE(f.boxes.texts(), one(message));
        QCOMPARE(f.sent(), one(frame));
    }

    // One address field; the other holds 1.
    void addressChange(int which)
    {
        QFETCH(QString, entry);
        QFETCH(QString, message);
        QFETCH(QString, frame);
        WindowFixture f;
        f.ui().txtSetID[std::size_t(which)]->setText(entry);
        // As which is 0 or 1, 1 - which is the other field. It holds a valid address, so a message
        // can come only from the field under test.
        f.ui().txtSetID[std::size_t(1 - which)]->setText(QStringLiteral("1"));
        f.comm->clearRecord();
        f.w->cmdChangeID_Click();
        QCOMPARE(f.boxes.texts(), one(message));
        QCOMPARE(f.sent(), one(frame));
    }

private slots:
    // The station is the first byte of the frame and runs from 1 to 255. A fraction is dropped:
    // 255.9 is sent as FF, and .5 is refused because it comes to 0.
    void txtStationID_data()
    {
        columns();
        notNumbers(StationMsg);
        row("' 12 '", " 12 ", Accepted, "0C 03 00 00 00 05 84 D4");
        row("+5", "+5", Accepted, "05 03 00 00 00 05 84 4D");
        // The broadcast, which no sensor answers.
        row("-0", "-0", StationMsg);
        row("1e2", "1e2", Accepted, "64 03 00 00 00 05 8C 3C");
        row("1E400", "1E400", StationMsg);
        row("-1e400", "-1e400", StationMsg);
        row("10,000 digits", TenThousandDigits, StationMsg);
        row("10,000 characters worth 12", TenThousandChars12, Accepted, "0C 03 00 00 00 05 84 D4");
        row("-0.1", "-0.1", StationMsg);
        row("0", "0", StationMsg);
        row(".5", ".5", StationMsg);
        row("1", "1", Accepted, "01 03 00 00 00 05 85 C9");
        row("255", "255", Accepted, "FF 03 00 00 00 05 90 17");
        row("255.9", "255.9", Accepted, "FF 03 00 00 00 05 90 17");
        row("256", "256", StationMsg);
    }
    void txtStationID() { singleRead(&FormControls::txtStationID); }

    // The function code is the second byte, from 0 to 255, and is rounded with halves going to the
    // even neighbour. So 254.5 gives 254, or FE, and -0.5 gives 0, while 255.5 would be 256 and
    // -0.6 would be -1, and both are refused.
    void txtFunID_data()
    {
        columns();
        notNumbers(FunctionMsg);
        row("' 12 '", " 12 ", Accepted, "01 0C 00 00 00 05 D1 C8");
        row("+5", "+5", Accepted, "01 05 00 00 00 05 0D C9");
        row("-0", "-0", Accepted, "01 00 00 00 00 05 C1 C9");
        row("1e2", "1e2", Accepted, "01 64 00 00 00 05 B0 01");
        row("1E400", "1E400", FunctionMsg);
        row("-1e400", "-1e400", FunctionMsg);
        row("10,000 digits", TenThousandDigits, FunctionMsg);
        row("10,000 characters worth 12", TenThousandChars12, Accepted, "01 0C 00 00 00 05 D1 C8");
        row("-0.6", "-0.6", FunctionMsg);
        row("-0.5", "-0.5", Accepted, "01 00 00 00 00 05 C1 C9");
        row("254.5", "254.5", Accepted, "01 FE 00 00 00 05 E8 1D");
        row("255.4", "255.4", Accepted, "01 FF 00 00 00 05 D5 DD");
        row("255.5", "255.5", FunctionMsg);
    }
    void txtFunID() { singleRead(&FormControls::txtFunID); }

    // The start address runs from 0 to 255 here, so just the low byte of its two changes. A
    // fraction is dropped, as 255.9 gives FF, but -0.1 is refused and not taken for 0.
    void txtStartID_data()
    {
        columns();
        notNumbers(StartMsg);
        row("' 12 '", " 12 ", Accepted, "01 03 00 0C 00 05 45 CA");
        row("+5", "+5", Accepted, "01 03 00 05 00 05 95 C8");
        row("-0", "-0", Accepted, "01 03 00 00 00 05 85 C9");
        row("1e2", "1e2", Accepted, "01 03 00 64 00 05 C4 16");
        row("1E400", "1E400", StartMsg);
        row("-1e400", "-1e400", StartMsg);
        row("10,000 digits", TenThousandDigits, StartMsg);
        row("10,000 characters worth 12", TenThousandChars12, Accepted, "01 03 00 0C 00 05 45 CA");
        row("-0.1", "-0.1", StartMsg);
        row("0", "0", Accepted, "01 03 00 00 00 05 85 C9");
        row("255.9", "255.9", Accepted, "01 03 00 FF 00 05 B5 F9");
        row("256", "256", StartMsg);
    }
    void txtStartID() { singleRead(&FormControls::txtStartID); }

    // The count runs from 1 to 8 after its fraction is dropped: 8.9 reads 8 registers, and 0.9
    // comes to 0 and is refused. Numbers too large to hold count as out of range, not as
    // malformed.
    void txtDataLength_data()
    {
        columns();
        notNumbers(LengthMsg);
        row("' 12 '", " 12 ", RangeMsg);
        row("+5", "+5", Accepted, "01 03 00 00 00 05 85 C9");
        row("-0", "-0", RangeMsg);
        row("1e2", "1e2", RangeMsg);
        row("1E400", "1E400", RangeMsg);
        row("-1e400", "-1e400", RangeMsg);
        row("10,000 digits", TenThousandDigits, RangeMsg);
        row("10,000 characters worth 12", TenThousandChars12, RangeMsg);
        row("0.9", "0.9", RangeMsg);
        row("1", "1", Accepted, "01 03 00 00 00 01 84 0A");
        row("8.9", "8.9", Accepted, "01 03 00 00 00 08 44 0C");
        row("9", "9", RangeMsg);
    }
    void txtDataLength() { singleRead(&FormControls::txtDataLength); }

    // Nothing goes out at once: the first read comes with the first tick.
    void txtTimerSet_data()
    {
        // This table has its own columns, because an accepted entry shows as a timer period and
        // not as a frame. That is why row() and notNumbers() cannot be used here.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("period"); // 0: the timer does not start
        auto timerRow = [](const char *name, const QString &entry, const QString &message, int period) {
            QTest::newRow(name) << entry << message << period;
        };
        for (const auto &[name, entry] : NotNumbers)
            timerRow(name, entry, Timer100Msg, 0);
        timerRow("' 12 '", " 12 ", Timer50Msg, 0);
        timerRow("+5", "+5", Timer50Msg, 0);
        timerRow("-0", "-0", Timer50Msg, 0);
        timerRow("1e2", "1e2", Accepted, 100);
        timerRow("1E400", "1E400", Timer50Msg, 0);
        timerRow("-1e400", "-1e400", Timer50Msg, 0);
        timerRow("10,000 digits", TenThousandDigits, Timer50Msg, 0);
        timerRow("10,000 characters worth 12", TenThousandChars12, Timer50Msg, 0);
        timerRow("49.9", "49.9", Timer50Msg, 0);
        timerRow("50", "50", Accepted, 50);
        timerRow("50.5", "50.5", Accepted, 50);
        timerRow("60000", "60000", Accepted, 60000);
        // The limits and the period treat a fraction differently. 60000.7 still passes the upper
        // limit, yet the timer then runs at the rounded 60001, which is refused when typed as
        // such. At the other end 49.9 is refused although it would round to 50.
        timerRow("60000.7", "60000.7", Accepted, 60001);
        timerRow("60001", "60001", Timer50Msg, 0);
    }
    void txtTimerSet()
    {
        QFETCH(QString, entry);
        QFETCH(QString, message);
        QFETCH(int, period);
        WindowFixture f;
        f.ui().txtTimerSet->setText(entry);
        f.comm->clearRecord();
        f.click(f.ui().cmdOneM);
        QCOMPARE(f.boxes.texts(), one(message));
        // A refused entry must also leave the timer stopped, so the interval is compared just for
        // rows that start it.
        QCOMPARE(f.w->Timer2.isActive(), period > 0);
        if (period > 0)
            QCOMPARE(f.w->Timer2.interval(), period);
        QVERIFY(f.comm->written.isEmpty());
    }

    // The offset is sent in hundredths as a 16-bit word, negatives in two's complement: 5 becomes
    // 500, or 01F4, and -10 becomes -1000, or FC18. Both limits, -10 and 10, are themselves
    // accepted. Half a step, 0.005, comes out as 0 with either sign.
    void txtValue2_data()
    {
        columns();
        notNumbers(ValueMsg);
        row("' 12 '", " 12 ", OffsetMsg);
        row("+5", "+5", Accepted, "FA 06 0A 00 01 F4 9F 8E");
        row("-0", "-0", Accepted, "FA 06 0A 00 00 00 9F 99");
        row("1e2", "1e2", OffsetMsg);
        row("1E400", "1E400", OffsetMsg);
        row("-1e400", "-1e400", OffsetMsg);
        row("10,000 digits", TenThousandDigits, OffsetMsg);
        row("10,000 characters worth 12", TenThousandChars12, OffsetMsg);
        row("-10.01", "-10.01", OffsetMsg);
        row("-10", "-10", Accepted, "FA 06 0A 00 FC 18 DE 93");
        row("-0.01", "-0.01", Accepted, "FA 06 0A 00 FF FF 9E 29");
        row("-0.004", "-0.004", Accepted, "FA 06 0A 00 00 00 9F 99");
        row("-0.005", "-0.005", Accepted, "FA 06 0A 00 00 00 9F 99");
        row("0.005", "0.005", Accepted, "FA 06 0A 00 00 00 9F 99");
        row("10", "10", Accepted, "FA 06 0A 00 03 E8 9F 27");
        row("10.01", "10.01", OffsetMsg);
    }
    void txtValue2() { parameterWrite(0); }

    // The same entries and words as for txtValue2, sent to register 0A02, so the frames differ in
    // the register byte and the CRC. A change to the offset rules has to be made in both tables.
    void txtValue3_data()
    {
        columns();
        notNumbers(ValueMsg);
        row("' 12 '", " 12 ", OffsetMsg);
        row("+5", "+5", Accepted, "FA 06 0A 02 01 F4 3E 4E");
        row("-0", "-0", Accepted, "FA 06 0A 02 00 00 3E 59");
        row("1e2", "1e2", OffsetMsg);
        row("1E400", "1E400", OffsetMsg);
        row("-1e400", "-1e400", OffsetMsg);
        row("10,000 digits", TenThousandDigits, OffsetMsg);
        row("10,000 characters worth 12", TenThousandChars12, OffsetMsg);
        row("-10.01", "-10.01", OffsetMsg);
        row("-10", "-10", Accepted, "FA 06 0A 02 FC 18 7F 53");
        row("-0.01", "-0.01", Accepted, "FA 06 0A 02 FF FF 3F E9");
        row("-0.004", "-0.004", Accepted, "FA 06 0A 02 00 00 3E 59");
        row("-0.005", "-0.005", Accepted, "FA 06 0A 02 00 00 3E 59");
        row("0.005", "0.005", Accepted, "FA 06 0A 02 00 00 3E 59");
        row("10", "10", Accepted, "FA 06 0A 02 03 E8 3E E7");
        row("10.01", "10.01", OffsetMsg);
    }
    void txtValue3() { parameterWrite(1); }

    // The rate must equal one of the four listed values, and it goes out as the plain number: 9600
    // is 2580 in hex. A number that is no listed rate gets the same message whether it is too
    // small, too large or between two rates.
    void txtValue4_data()
    {
        columns();
        notNumbers(ValueMsg);
        row("' 12 '", " 12 ", BaudMsg);
        row("+5", "+5", BaudMsg);
        row("-0", "-0", BaudMsg);
        row("1e2", "1e2", BaudMsg);
        row("1E400", "1E400", BaudMsg);
        row("-1e400", "-1e400", BaudMsg);
        row("10,000 digits", TenThousandDigits, BaudMsg);
        row("10,000 characters worth 12", TenThousandChars12, BaudMsg);
        row("1200", "1200", BaudMsg);
        row("2399.99", "2399.99", BaudMsg);
        row("2400", "2400", Accepted, "FA 06 0A 04 09 60 D8 20");
        // Accepted because single-precision numbers near 2400 lie about 0.00024 apart, so
        // 2400.0001 becomes exactly 2400. An error of 0.01, as in 2399.99 or 19200.01, is large
        // enough to survive and is refused.
        row("2400.0001", "2400.0001", Accepted, "FA 06 0A 04 09 60 D8 20");
        row("4800", "4800", Accepted, "FA 06 0A 04 12 C0 D2 A8");
        row("9600.0", "9600.0", Accepted, "FA 06 0A 04 25 80 C5 68");
        row("19200", "19200", Accepted, "FA 06 0A 04 4B 00 E8 A8");
        row("19200.01", "19200.01", BaudMsg);
        row("38400", "38400", BaudMsg);
    }
    void txtValue4() { parameterWrite(2); }

    void txtValue5_data()
    {
        // Parameter 3 writes register 0A06. The five frames follow the member order of
        // HiddenFrames: 12, 5, 0, 100 and FFFF.
        hiddenRow({"FA 06 0A 06 00 0C 7F 9D", "FA 06 0A 06 00 05 BF 9B", "FA 06 0A 06 00 00 7F 98",
                   "FA 06 0A 06 00 64 7E 73", "FA 06 0A 06 FF FF 7E 28"});
    }
    void txtValue5() { parameterWrite(3); }

    void txtValue6_data()
    {
        // Parameter 4 goes to register 0A08, so these frames must not be copied from another
        // parameter without new CRCs.
        hiddenRow({"FA 06 0A 08 00 0C 1E 5E", "FA 06 0A 08 00 05 DE 58", "FA 06 0A 08 00 00 1E 5B",
                   "FA 06 0A 08 00 64 1F B0", "FA 06 0A 08 FF FF 1F EB"});
    }
    void txtValue6() { parameterWrite(4); }

    void txtValue7_data()
    {
        // Parameter 5 goes to register 0A0A, the highest register written in these tables.
        hiddenRow({"FA 06 0A 0A 00 0C BF 9E", "FA 06 0A 0A 00 05 7F 98", "FA 06 0A 0A 00 00 BF 9B",
                   "FA 06 0A 0A 00 64 BE 70", "FA 06 0A 0A FF FF BE 2B"});
    }
    void txtValue7() { parameterWrite(5); }

    // The old address is the station the frame is sent to, its first byte, and may be anything
    // from 1 to 255, so 253 passes here though the new address stops at 250. With the fraction
    // dropped, 0.9 is an address of 0 and gets ZeroAddressMsg; -0.1 and 256 lie outside the range
    // and get AddressMsg.
    void txtSetID0_data()
    {
        columns();
        notNumbers(OldAddressMsg);
        row("' 12 '", " 12 ", Accepted, "0C 06 0B 00 00 01 4B 33");
        row("+5", "+5", Accepted, "05 06 0B 00 00 01 4B AA");
        row("-0", "-0", ZeroAddressMsg);
        row("1e2", "1e2", Accepted, "64 06 0B 00 00 01 43 DB");
        row("1E400", "1E400", AddressMsg);
        row("-1e400", "-1e400", AddressMsg);
        row("10,000 digits", TenThousandDigits, AddressMsg);
        row("10,000 characters worth 12", TenThousandChars12, Accepted, "0C 06 0B 00 00 01 4B 33");
        row("-0.1", "-0.1", AddressMsg);
        row("0.9", "0.9", ZeroAddressMsg);
        row("1", "1", Accepted, "01 06 0B 00 00 01 4A 2E");
        row("250", "250", Accepted, "FA 06 0B 00 00 01 5F A5");
        row("253", "253", Accepted, "FD 06 0B 00 00 01 5E 12");
        row("255.9", "255.9", Accepted, "FF 06 0B 00 00 01 5F F0");
        row("256", "256", AddressMsg);
    }
    void txtSetID0() { addressChange(0); }

    // The new address is the last byte before the CRC and runs from 1 to 250. The fraction is
    // dropped before the upper limit is applied: 250.9 is sent as FA, while 251 is refused.
    void txtSetID1_data()
    {
        columns();
        notNumbers(NewAddressMsg);
        row("' 12 '", " 12 ", Accepted, "01 06 0B 00 00 0C 8B EB");
        row("+5", "+5", Accepted, "01 06 0B 00 00 05 4B ED");
        row("-0", "-0", ZeroAddressMsg);
        row("1e2", "1e2", Accepted, "01 06 0B 00 00 64 8A 05");
        row("1E400", "1E400", AddressMsg);
        row("-1e400", "-1e400", AddressMsg);
        row("10,000 digits", TenThousandDigits, AddressMsg);
        row("10,000 characters worth 12", TenThousandChars12, Accepted, "01 06 0B 00 00 0C 8B EB");
        row("-0.1", "-0.1", AddressMsg);
        row("0.9", "0.9", ZeroAddressMsg);
        // The old address is 1 as well, and the frame still goes out: a change to the same address
        // is not refused.
        row("1", "1", Accepted, "01 06 0B 00 00 01 4A 2E");
        row("1.9", "1.9", Accepted, "01 06 0B 00 00 01 4A 2E");
        row("250.9", "250.9", Accepted, "01 06 0B 00 00 FA 0B AD");
        row("251", "251", AddressMsg);
    }
    void txtSetID1() { addressChange(1); }
};

// Starts a full QApplication, which the widgets of the window need.
QTEST_MAIN(TestHostileInput)
#include "tst_hostile_input.moc"
