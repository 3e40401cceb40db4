#include "window_fixture.h"

namespace {
const QString StationMsg = QStringLiteral("你输入的设备地址格式有误!");
const QString FunctionMsg = QStringLiteral("你输入的功能码格式有误!");
const QString LengthMsg = QStringLiteral("你输入的数据长度格式有误!");
const QString StartMsg = QStringLiteral("你输入的起始地址格式有误!");
const QString RangeMsg = QStringLiteral("你输入的数据长度格式有误,正确的值应该为1-8!");
const QString PortMsg = QStringLiteral("打开串口出错，请确定串口是否已被占用");
} // namespace

class TestSingleRead : public QObject
{
    Q_OBJECT
private slots:
    // The four request fields: which message comes first, or what goes out.
    void fields_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("message"); // empty: sent
        QTest::addColumn<QString>("frame");
        QTest::newRow("defaults") << "1" << "3" << "0" << "5" << "" << "01 03 00 00 00 05 85 C9";
        QTest::newRow("station abc, all wrong") << "abc" << "x" << "y" << "z" << StationMsg << "";
        QTest::newRow("function empty") << "1" << "" << "0" << "5" << FunctionMsg << "";
        QTest::newRow("length before start") << "1" << "3" << "abc" << "abc" << LengthMsg << "";
        QTest::newRow("start before range") << "1" << "3" << "abc" << "9" << StartMsg << "";
        QTest::newRow("length 9") << "1" << "3" << "0" << "9" << RangeMsg << "";
        QTest::newRow("length 0") << "1" << "3" << "0" << "0" << RangeMsg << "";
        QTest::newRow("length 0.5") << "1" << "3" << "0" << "0.5" << RangeMsg << "";
        QTest::newRow("length -1") << "1" << "3" << "0" << "-1" << RangeMsg << "";
        QTest::newRow("length 1E400") << "1" << "3" << "0" << "1E400" << RangeMsg << "";
        QTest::newRow("length 8.9 sends 8") << "1" << "3" << "0" << "8.9" << "" << "01 03 00 00 00 08 44 0C";
        QTest::newRow("function 3.5 sends 4") << "1" << "3.5" << "0" << "1" << "" << "01 04 00 00 00 01 31 CA";
        QTest::newRow("function 2.5 sends 2") << "1" << "2.5" << "0" << "1" << "" << "01 02 00 00 00 01 B9 CA";
        QTest::newRow("station 2.9 sends 2") << "2.9" << "3" << "0" << "1" << "" << "02 03 00 00 00 01 84 39";
        // Station 0 is the broadcast, which no sensor answers.
        QTest::newRow("station 0") << "0" << "3" << "0" << "1" << StationMsg << "";
        QTest::newRow("start 255, bytes 0A-0F shown") << "10" << "15" << "255" << "1" << "" << "0A 0F 00 FF 00 01 A5 40";
        // Out of their byte: refused with the field's own message, never sent as 0.
        QTest::newRow("station 300") << "300" << "3" << "0" << "5" << StationMsg << "";
        QTest::newRow("station 256") << "256" << "3" << "0" << "5" << StationMsg << "";
        QTest::newRow("station -1") << "-1" << "3" << "0" << "5" << StationMsg << "";
        QTest::newRow("function 255.5 rounds to 256") << "1" << "255.5" << "0" << "5" << FunctionMsg << "";
        QTest::newRow("function -0.6") << "1" << "-0.6" << "0" << "5" << FunctionMsg << "";
        QTest::newRow("start -1") << "1" << "3" << "-1" << "5" << StartMsg << "";
        QTest::newRow("start 1E400") << "1" << "3" << "1E400" << "5" << StartMsg << "";
        QTest::newRow("range test before the byte tests") << "300" << "3" << "0" << "9" << RangeMsg << "";
    }
    void fields()
    {
        QFETCH(QString, station);
        QFETCH(QString, function);
        QFETCH(QString, start);
        QFETCH(QString, length);
        QFETCH(QString, message);
        QFETCH(QString, frame);
        WindowFixture f;
        auto &ui = f.ui();
        ui.txtStationID->setText(station);
        ui.txtFunID->setText(function);
        ui.txtStartID->setText(start);
        ui.txtDataLength->setText(length);
        const Untouched before(f);
        f.click(ui.comDoOnce);
        if (!message.isEmpty())
            return before.checkRefused(message); // before anything changes
        QVERIFY(f.boxes.shown.isEmpty());
        QCOMPARE(f.sent(), QStringList{frame});
        QCOMPARE(ui.txtCommand->toPlainText(), frame + QLatin1Char(' '));
        QCOMPARE(f.w->CmdText, frame + QLatin1Char(' '));
        QCOMPARE(ui.txtState->toPlainText(), QString());
        QCOMPARE(ui.lblCounter->text(), QStringLiteral("1"));
        QCOMPARE(f.w->lamp(), frmMain::Lamp::Yellow);
        QCOMPARE(f.w->ReplyMode, std::int16_t(1));
    }

    // The receive side is quiet while the frame is built, then armed with the
    // whole reply's length before the frame goes out.
    void receiveSideOrder()
    {
        WindowFixture f;
        f.ui().txtDataLength->setText(QStringLiteral("8"));
        f.comm->clearRecord();
        f.click(f.ui().comDoOnce);
        QCOMPARE(f.comm->log, (QStringList{"InBufferCount=0", "InputLen=0", "InputMode=1", "RThreshold=0",
                                           "RThreshold=21", "Output=01 03 00 00 00 08 44 0C"}));
        QCOMPARE(f.w->ReplyLength, std::int16_t(21));
    }

    void counterTest()
    {
        WindowFixture f;
        auto &ui = f.ui();
        ui.lblErrCounter->setText(QStringLiteral("5"));
        ui.lblCounter->setText(QStringLiteral("3"));
        f.comm->clearRecord();
        f.click(ui.comDoOnce);
        QCOMPARE(ui.lblCounter->text(), QStringLiteral("4"));
        QVERIFY(f.comm->log.isEmpty());
        QCOMPARE(f.w->lamp(), frmMain::Lamp::Red);
        f.click(ui.comDoOnce);
        QCOMPARE(ui.lblCounter->text(), QStringLiteral("5"));
        QCOMPARE(f.sent().size(), 1);
    }

    void closedPort()
    {
        WindowFixture f([](FakeSerialControl &c) { c.absentPorts = {1}; });
        auto &ui = f.ui();
        ui.txtCommand->setPlainText(QStringLiteral("previous"));
        QVERIFY(f.w->PollEnabled);
        // The lamp is still as it was while the box is open; red comes after it.
        frmMain::Lamp lampDuringBox = frmMain::Lamp::Green;
        f.ui().imgConnected->raise();
        f.boxes.whileOpen = [&] { lampDuringBox = f.w->lamp(); };
        f.click(ui.comDoOnce);
        QCOMPARE(f.boxes.texts(), QStringList{PortMsg});
        QCOMPARE(lampDuringBox, frmMain::Lamp::Green);
        QCOMPARE(f.w->lamp(), frmMain::Lamp::Red);
        QVERIFY(!f.w->PollEnabled);
        QCOMPARE(ui.lblCounter->text(), QStringLiteral("1"));
        QCOMPARE(ui.txtCommand->toPlainText(), QStringLiteral("previous"));
        QVERIFY(f.comm->written.isEmpty());
    }

    // A click works whatever the polling flag says.
    void clickIgnoresPollFlag()
    {
        WindowFixture f;
        f.w->PollEnabled = false;
        f.comm->clearRecord();
        f.click(f.ui().comDoOnce);
        QCOMPARE(f.sent(), QStringList{"01 03 00 00 00 05 85 C9"});
    }
};

QTEST_MAIN(TestSingleRead)
#include "tst_single_read.moc"
