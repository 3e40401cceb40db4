/*
 * Checks what a press of a parameter row puts on the line, from the typed text to the bytes sent.
 * A table pairs each row index and entry with either the whole frame or the message of a refusal,
 * and one test body tells the two apart and checks the serial log, the text fields, the reply
 * state and the lamp. Every run builds its own window over a fake serial control, so rows share no
 * state. The last case repeats a write with the port closed.
 */
#include "window_fixture.h"

// Expected frames come from pymodbus's computeCRC, not from our CRC.
namespace {
// These texts are compared whole, so a change of wording in the window has to be made here too. A
// sign, a decimal point and an exponent still count as numeric: the 1e40 rows get past this
// message to the range checks.
const QString NumericMsg = QStringLiteral("你输入的值有误，请输入0-9的数据，不能含字母！");
const QString OffsetMsg = QStringLiteral("你输入的值有误，正确的值范围为-10到10!");
const QString BaudMsg = QStringLiteral("你输入的值有误，正确的值范围为2400,4800,9600或19200!");
const QString RegisterMsg = QStringLiteral("你输入的值有误，超出了寄存器的范围0-65535!");

// The visible rows through their buttons, the hidden ones through the handler.
void press(WindowFixture &f, int index)
{
    if (index <= 2)
        f.click(f.ui().cmdSet[std::size_t(index)]);
    else
        f.w->cmdSet_Click(index);
}
} // namespace

class TestParameterWrite : public QObject
{
    Q_OBJECT
private slots:
    // A frame is station FA (250), function 06, the register, the value and the CRC with its low
    // byte first. The register is 0A00 hex plus twice the index, so index 5 writes 0A0A. Indices 0
    // and 1 send the entry times 100, so 1.5 becomes 150, 0096 hex; the others send it unscaled.
    void write_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("expected"); // a frame, or the message shown
        // Every row of the table of frames.
        QTest::newRow("temp 1.5") << 0 << "1.5" << "FA 06 0A 00 00 96 1F F7";
        QTest::newRow("temp -1") << 0 << "-1" << "FA 06 0A 00 FF 9C DE 00";
        // Halves round to the even neighbour: 12.5 gives 12 here, and 37.5 gives 38 further down.
        QTest::newRow("temp 0.125 -> 12") << 0 << "0.125" << "FA 06 0A 00 00 0C 9F 9C";
        QTest::newRow("hum 10") << 1 << "10" << "FA 06 0A 02 03 E8 3E E7";
        QTest::newRow("hum -10") << 1 << "-10" << "FA 06 0A 02 FC 18 7F 53";
        QTest::newRow("baud 2400") << 2 << "2400" << "FA 06 0A 04 09 60 D8 20";
        QTest::newRow("baud 4800") << 2 << "4800" << "FA 06 0A 04 12 C0 D2 A8";
        QTest::newRow("baud 9600") << 2 << "9600" << "FA 06 0A 04 25 80 C5 68";
        QTest::newRow("baud 19200") << 2 << "19200" << "FA 06 0A 04 4B 00 E8 A8";
        QTest::newRow("hidden 3, -1") << 3 << "-1" << "FA 06 0A 06 FF FF 7E 28";
        // Bounds, rounding and two's complement.
        QTest::newRow("temp 10") << 0 << "10" << "FA 06 0A 00 03 E8 9F 27";
        QTest::newRow("temp -10") << 0 << "-10" << "FA 06 0A 00 FC 18 DE 93";
        QTest::newRow("temp 0.375 -> 38") << 0 << "0.375" << "FA 06 0A 00 00 26 1E 43";
        QTest::newRow("temp -0.004 -> 0") << 0 << "-0.004" << "FA 06 0A 00 00 00 9F 99";
        QTest::newRow("baud 9600.0") << 2 << "9600.0" << "FA 06 0A 04 25 80 C5 68";
        QTest::newRow("hidden 3, 65535") << 3 << "65535" << "FA 06 0A 06 FF FF 7E 28";
        // Negative entries wrap by 65536, so -65536 is the lowest that fits and -65537 is refused
        // below.
        QTest::newRow("hidden 4, -65536 -> 0") << 4 << "-65536" << "FA 06 0A 08 00 00 1E 5B";
        QTest::newRow("hidden 5, 65534.5 -> 65534") << 5 << "65534.5" << "FA 06 0A 0A FF FE 7F EB";
        QTest::newRow("hidden 5, 65535.4 -> 65535") << 5 << "65535.4" << "FA 06 0A 0A FF FF BE 2B";
        // Single precision: these differ from the double-precision result.
        QTest::newRow("temp 0.125000001 is 12.5 -> 12") << 0 << "0.125000001" << "FA 06 0A 00 00 0C 9F 9C";
        QTest::newRow("temp 10.0000001 is 10") << 0 << "10.0000001" << "FA 06 0A 00 03 E8 9F 27";
        QTest::newRow("baud 9600.0001 is 9600") << 2 << "9600.0001" << "FA 06 0A 04 25 80 C5 68";
        // Near 65535 a float moves in steps of 1/256, so 65535.499 is held as 65535.5, which
        // rounds to 65536 and no longer fits.
        QTest::newRow("hidden 65535.499 is 65535.5") << 5 << "65535.499" << RegisterMsg;
        QTest::newRow("temp 0.015: 1.5 in float -> 2") << 0 << "0.015" << "FA 06 0A 00 00 02 1E 58";
        QTest::newRow("hum 0.025: 2.5 in float -> 2") << 1 << "0.025" << "FA 06 0A 02 00 02 BF 98";
        // -12.501 plus 65536 is 65523.499, which a float holds as 65523.5; the half goes to the
        // even 65524, FFF4 hex.
        QTest::newRow("temp -0.12501: 65523.5 in float -> 65524") << 0 << "-0.12501" << "FA 06 0A 00 FF F4 DF EE";
        // The checks, each on its own rows and in order.
        QTest::newRow("empty") << 0 << "" << NumericMsg;
        QTest::newRow("abc") << 1 << "abc" << NumericMsg;
        QTest::newRow("12a on the baud row") << 2 << "12a" << NumericMsg;
        QTest::newRow("abc on a hidden row") << 3 << "abc" << NumericMsg;
        QTest::newRow("temp 10.01") << 0 << "10.01" << OffsetMsg;
        QTest::newRow("hum -10.01") << 1 << "-10.01" << OffsetMsg;
        QTest::newRow("temp 9600") << 0 << "9600" << OffsetMsg;
        QTest::newRow("temp 1e40") << 0 << "1e40" << OffsetMsg;
        QTest::newRow("baud 9601") << 2 << "9601" << BaudMsg;
        QTest::newRow("baud 1200") << 2 << "1200" << BaudMsg;
        QTest::newRow("baud 38400") << 2 << "38400" << BaudMsg;
        QTest::newRow("baud 10.01, no offset check") << 2 << "10.01" << BaudMsg;
        // Times 100 this would be 9600 and pass, so the row fails if the rate is ever scaled.
        QTest::newRow("baud 96, never scaled") << 2 << "96" << BaudMsg;
        // Values that do not fit the register.
        QTest::newRow("hidden -65537") << 3 << "-65537" << RegisterMsg;
        QTest::newRow("hidden 65535.5") << 4 << "65535.5" << RegisterMsg;
        QTest::newRow("hidden 1e40") << 5 << "1e40" << RegisterMsg;
        // Too large even for a double, yet still a number: the register message is expected, not
        // the numeric one.
        QTest::newRow("hidden 1E400") << 5 << "1E400" << RegisterMsg;
        QTest::newRow("hidden -1E400") << 3 << "-1E400" << RegisterMsg;
    }
    void write()
    {
        QFETCH(int, index);
        QFETCH(QString, entry);
        QFETCH(QString, expected);
        const bool sent = isFrame(expected);
        WindowFixture f;
        auto &ui = f.ui();
        ui.txtStationID->setText(QStringLiteral("7")); // the write goes to 250 all the same
        // The entry field for an index lies two places further on in txtValue, so index 0 types
        // into txtValue[2].
        f.ui().txtValue[std::size_t(index) + 2]->setText(entry);
        const Untouched before(f);
        press(f, index);
        if (!sent)
            return before.checkRefused(expected);
        QVERIFY(f.boxes.shown.isEmpty());
        QCOMPARE(f.comm->log, serviceRequestLog(expected)); // the receive side armed before the write
        QCOMPARE(f.sent(), QStringList{expected});
        QCOMPARE(ui.txtCommand->toPlainText(), expected + QLatin1Char(' '));
        QCOMPARE(ui.txtState->toPlainText(), QString());
        QCOMPARE(f.w->ReplyMode, std::int16_t(6));
        QCOMPARE(f.comm->threshold, 6);
        QCOMPARE(f.w->lamp(), frmMain::Lamp::Yellow); // green only with the awaited answer
    }

    // With the port closed the request is prepared and shown, not sent.
    void closedPort()
    {
        WindowFixture f([](FakeSerialControl &c) { c.absentPorts = {1}; });
        auto &ui = f.ui();
        // The old text and the raised lamp image give the clearing of the reply and the change to
        // red something to show.
        ui.txtState->setPlainText(QStringLiteral("old reply"));
        ui.imgConnected->raise();
        f.comm->clearRecord();
        f.ui().txtValue[2]->setText(QStringLiteral("1.5"));
        f.click(f.ui().cmdSet[0]);
        QVERIFY(f.boxes.shown.isEmpty());
        QCOMPARE(f.comm->log, serviceRequestLog({}));
        QVERIFY(f.comm->written.isEmpty());
        QCOMPARE(ui.txtCommand->toPlainText(), QStringLiteral("FA 06 0A 00 00 96 1F F7 "));
        QCOMPARE(ui.txtState->toPlainText(), QString());
        QCOMPARE(f.w->ReplyMode, std::int16_t(6));
        QCOMPARE(f.w->lamp(), frmMain::Lamp::Red);
    }
};

QTEST_MAIN(TestParameterWrite)
#include "tst_parameter_write.moc"
