#include "crc16.h"
#include "hex_bytes.h"
#include "window_fixture.h"

namespace {

// A reply to a read from `station`, with a correct CRC unless told otherwise.
QByteArray dataReply(const QList<int> &words, bool goodCrc = true)
{
    QByteArray b;
    b.append(char(1)).append(char(3)).append(char(2 * words.size()));
    for (int w : words)
        b.append(char(w >> 8)).append(char(w & 0xFF));
    std::uint16_t crc = modbus::crc16(reinterpret_cast<const std::uint8_t *>(b.constData()), std::size_t(b.size()));
    if (!goodCrc)
        crc ^= 0x0101;
    return b.append(char(crc & 0xFF)).append(char(crc >> 8));
}

QStringList values(const FormControls &ui)
{
    QStringList v;
    for (QLineEdit *e : ui.txtValue)
        v << e->text();
    return v;
}

} // namespace

class TestReceive : public QObject
{
    Q_OBJECT
private slots:
    void readReplyFillsFields()
    {
        WindowFixture f;
        f.click(f.ui().comDoOnce);
        const QByteArray reply = dataReply({2534, 5530, 65436, 50, 9600});
        f.comm->deliver(reply.left(14));
        QCOMPARE(f.ui().lblErrCounter->text(), QStringLiteral("0")); // below the threshold: no event
        f.comm->deliver(reply.mid(14));
        QCOMPARE(values(f.ui()), (QStringList{"25.34", "55.30", "-1.00", "0.50", "9600", "0", "0", "0"}));
        QCOMPARE(f.ui().txtState->toPlainText(), QString::fromLatin1(" " + reply.toHex(' ').toUpper()));
        QCOMPARE(f.ui().lblErrCounter->text(), QStringLiteral("1"));
        QCOMPARE(f.w->lamp(), frmMain::Lamp::Green);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(f.ui().txtValue[i]->palette().color(QPalette::Text), QColor(Qt::black));
        QVERIFY(f.comm->waiting.isEmpty());
    }

    // The start field at the time of the reply decides where register 0 goes.
    void offsetAtDecodeTime()
    {
        WindowFixture f;
        f.ui().txtDataLength->setText(QStringLiteral("3"));
        f.click(f.ui().comDoOnce);
        f.ui().txtStartID->setText(QStringLiteral("2"));
        f.comm->deliver(dataReply({1, 2, 9600}));
        QCOMPARE(values(f.ui()), (QStringList{"0", "0", "0.01", "0.02", "9600", "0", "0", "0"}));
    }

    // A reply that does not check is shown, counted, and goes no further.
    void unsoundReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("bad CRC") << dataReply({2534, 5530, 100, 200, 9600}, false);
        QTest::newRow("exception, padded to the threshold") << hexBytes("01 83 02 C0 F1 00 00 00 00 00 00 00 00 00 00");
        QTest::newRow("noise") << hexBytes("55 AA 55 AA 55 AA 55 AA 55 AA 55 AA 55 AA 55");
    }
    void unsoundReplies()
    {
        QFETCH(QByteArray, reply);
        WindowFixture f;
        f.click(f.ui().comDoOnce);
        f.comm->deliver(reply);
        QCOMPARE(values(f.ui()), QStringList(8, QStringLiteral("0")));
        QCOMPARE(f.ui().txtState->toPlainText(), QString::fromLatin1(" " + reply.toHex(' ').toUpper()));
        QCOMPARE(f.ui().lblErrCounter->text(), QStringLiteral("1"));
        QCOMPARE(f.w->lamp(), frmMain::Lamp::Yellow);
    }

    // Mode 6 and 5 take the address only from the reply the request awaits.
    void addressReplies_data()
    {
        QTest::addColumn<QString>("command"); // read, write, change
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("address"); // empty: fields keep "1"
        // Frames built with pymodbus 3.0 (utilities.computeCRC).
        QTest::newRow("address read") << "read" << hexBytes("07 03 02 00 07 71 86") << "7";
        QTest::newRow("address read, first six bytes") << "read" << hexBytes("07 03 02 00 07 71") << "";
        QTest::newRow("address read, bad CRC") << "read" << hexBytes("07 03 02 00 07 71 87") << "";
        QTest::newRow("address read, noise") << "read" << hexBytes("99 88 77 66 55 44 33") << "";
        QTest::newRow("address read, exception") << "read" << hexBytes("07 83 02 20 F0 00") << "";
        QTest::newRow("write echo") << "write" << hexBytes("09 06 0A 00 00 96 0B 34") << "9";
        QTest::newRow("write echo, bad CRC") << "write" << hexBytes("09 06 0A 00 00 96 0B 35") << "";
        QTest::newRow("write, tail of a data reply") << "write" << hexBytes("00 05 25 80 12 34 56 78") << "";
        QTest::newRow("change echo, byte 3") << "change" << hexBytes("01 06 0B 00 00 05 4B ED") << "0";
        QTest::newRow("change, wrong echo") << "change" << hexBytes("01 06 0B 00 00 06 0B EC") << "";
    }
    void addressReplies()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, reply);
        QFETCH(QString, address);
        WindowFixture f;
        auto &ui = f.ui();
        if (command == QLatin1String("read")) {
            f.click(ui.cmdReadAdd);
        } else if (command == QLatin1String("write")) {
            f.ui().txtValue[2]->setText(QStringLiteral("1.5"));
            f.click(f.ui().cmdSet[0]);
        } else {
            f.ui().txtSetID[1]->setText(QStringLiteral("5"));
            f.w->cmdChangeID_Click();
        }
        // Sent and not yet answered: yellow, as for a read.
        QCOMPARE(f.w->lamp(), frmMain::Lamp::Yellow);
        const QStringList before = values(f.ui());
        f.comm->deliver(reply);
        const QString want = address.isEmpty() ? QStringLiteral("1") : address;
        QCOMPARE(f.ui().txtSetID[0]->text(), want);
        QCOMPARE(ui.txtStationID->text(), want);
        QCOMPARE(f.w->lamp(), address.isEmpty() ? frmMain::Lamp::Yellow : frmMain::Lamp::Green);
        QCOMPARE(values(f.ui()), before);
    }

    // The awaited reply is gathered across receive events and taken from
    // behind a stale frame; a frame that is not it fills nothing. Each take
    // is delivered whole; the last one's reply text is shown. However many
    // takes the bytes came in, they count as one event.
    void gatheredReplies_data()
    {
        QTest::addColumn<QString>("command"); // read, address, write
        QTest::addColumn<QByteArrayList>("takes");
        QTest::addColumn<QString>("result"); // temperature or address; empty: unchanged
        QTest::addColumn<QString>("shown");
        const QByteArray address = hexBytes("07 03 02 00 07 71 86");
        // The simulator's default reply to the default read, from pymodbus.
        const QByteArray read = hexBytes("01 03 0A 09 E6 15 9A 00 00 00 00 25 80 F6 F7");
        auto text = [](const QByteArray &b) { return QString::fromLatin1(" " + b.toHex(' ').toUpper()); };

        QTest::newRow("address reply, six then one") << "address" << QByteArrayList{address.left(6), address.mid(6)}
                                                     << "7" << text(address);
        // Any byte may be the sensor's own address: the last one taken waits
        // for the rest and is shown with it.
        QTest::newRow("address read, a late data reply")
            << "address" << QByteArrayList{read.left(6), read.mid(6)} << "" << text(read.mid(5));
        QTest::newRow("address read, a late data reply in front")
            << "address" << QByteArrayList{read + address} << "7" << text(read + address);
        QTest::newRow("write echo, six then two")
            << "write" << QByteArrayList{hexBytes("09 06 0A 00 00 96"), hexBytes("0B 34")} << "9"
            << " 09 06 0A 00 00 96 0B 34";
        QTest::newRow("write echo, six then two, bad CRC")
            << "write" << QByteArrayList{hexBytes("09 06 0A 00 00 96"), hexBytes("0B 35")} << ""
            << " 09 06 0A 00 00 96 0B 35";
        QTest::newRow("read, the address reply in front, all at once")
            << "read" << QByteArrayList{address + read} << "25.34" << text(address + read);
        QTest::newRow("read, the address reply in front, the rest after")
            << "read" << QByteArrayList{address + read.left(8), read.mid(8)} << "25.34" << text(read);
        QTest::newRow("read, the address reply and part of the read's")
            << "read" << QByteArrayList{address + read.left(8)} << "" << text(address + read.left(8));
    }
    void gatheredReplies()
    {
        QFETCH(QString, command);
        QFETCH(QByteArrayList, takes);
        QFETCH(QString, result);
        QFETCH(QString, shown);
        WindowFixture f;
        auto &ui = f.ui();
        int threshold = 6;
        if (command == QLatin1String("read")) {
            f.click(ui.comDoOnce);
            threshold = 15;
        } else if (command == QLatin1String("address")) {
            f.click(ui.cmdReadAdd);
        } else {
            f.ui().txtValue[2]->setText(QStringLiteral("1.5"));
            f.click(f.ui().cmdSet[0]);
        }
        QCOMPARE(f.comm->threshold, threshold);
        for (const QByteArray &take : takes)
            f.comm->deliver(take);
        QCOMPARE(ui.lblErrCounter->text(), QStringLiteral("1"));
        QCOMPARE(ui.txtState->toPlainText(), shown);
        QLineEdit *filled = command == QLatin1String("read") ? f.ui().txtValue[0] : f.ui().txtSetID[0];
        const QString before = command == QLatin1String("read") ? QStringLiteral("0") : QStringLiteral("1");
        QCOMPARE(filled->text(), result.isEmpty() ? before : result);
        if (command != QLatin1String("read"))
            QCOMPARE(ui.txtStationID->text(), result.isEmpty() ? before : result);
        QCOMPARE(f.w->lamp(), result.isEmpty() ? frmMain::Lamp::Yellow : frmMain::Lamp::Green);
        // Once the reply is judged whole, the request's threshold again.
        if (!result.isEmpty())
            QCOMPARE(f.comm->threshold, threshold);
        // The event after it counts as ever.
        f.comm->raiseEvent(SerialControl::ReadFault);
        QCOMPARE(ui.lblErrCounter->text(), QStringLiteral("2"));
    }

    // After start-up, before any command: bytes show, nothing is decoded,
    // and the lamp stays: nothing was asked.
    void modeZeroShowsOnly()
    {
        WindowFixture f;
        QCOMPARE(f.w->ReplyMode, std::int16_t(0));
        f.comm->deliver(hexBytes("42"));
        QCOMPARE(f.ui().txtState->toPlainText(), QStringLiteral(" 42"));
        QCOMPARE(f.w->lamp(), frmMain::Lamp::Red);
        QCOMPARE(f.ui().txtStationID->text(), QStringLiteral("1"));
    }

    void otherEventsOnlyCount()
    {
        WindowFixture f;
        f.click(f.ui().comDoOnce);
        f.comm->waiting = dataReply({1, 2, 3, 4, 5});
        f.comm->raiseEvent(SerialControl::PortLost);
        QCOMPARE(f.ui().lblErrCounter->text(), QStringLiteral("1"));
        QCOMPARE(f.ui().txtState->toPlainText(), QString());
        QCOMPARE(values(f.ui()), QStringList(8, QStringLiteral("0")));
        QCOMPARE(f.w->lamp(), frmMain::Lamp::Yellow);
    }

    // A later reply under the same mode is decoded again.
    void lateReplyOverwrites()
    {
        WindowFixture f;
        f.click(f.ui().comDoOnce);
        f.comm->deliver(dataReply({100, 200, 0, 0, 9600}));
        f.comm->deliver(dataReply({300, 400, 0, 0, 4800}));
        QCOMPARE(values(f.ui()).mid(0, 5), (QStringList{"3.00", "4.00", "0.00", "0.00", "4800"}));
        QCOMPARE(f.ui().lblErrCounter->text(), QStringLiteral("2"));
    }

    // Eight registers make three lines in a box that shows two; the tool
    // tips show both hex texts whole, and follow them.
    void wholeTextsInToolTips()
    {
        WindowFixture f;
        auto &ui = f.ui();
        ui.txtDataLength->setText(QStringLiteral("8"));
        f.click(ui.comDoOnce);
        QCOMPARE(ui.txtCommand->toolTip(), QStringLiteral("01 03 00 00 00 08 44 0C "));
        const QByteArray reply = dataReply({1, 2, 3, 4, 9600, 6, 7, 8});
        f.comm->deliver(reply);
        const QString text = QString::fromLatin1(" " + reply.toHex(' ').toUpper());
        QCOMPARE(ui.txtState->toPlainText(), text);
        QCOMPARE(ui.txtState->toolTip(), text);
        f.click(ui.comDoOnce);
        QCOMPARE(ui.txtState->toolTip(), QString());
    }

    void eventCounterStopsAtItsTop()
    {
        WindowFixture f;
        f.w->CommEventCount = std::numeric_limits<std::int32_t>::max() - 1;
        f.comm->raiseEvent(SerialControl::ReadFault);
        f.comm->raiseEvent(SerialControl::ReadFault);
        QCOMPARE(f.ui().lblErrCounter->text(), QStringLiteral("2147483647"));
    }
};

QTEST_MAIN(TestReceive)
#include "tst_receive.moc"
