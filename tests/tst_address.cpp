#include "window_fixture.h"

// Expected frames come from pymodbus's computeCRC, not from our CRC.
namespace {
const QString OldMsg = QStringLiteral("你输入的原设备地址格式有误!");
const QString NewMsg = QStringLiteral("你输入的目标设备地址格式有误!");
const QString ZeroMsg = QStringLiteral("请指定正确的设备地址，正确值范围为1-250");
const QString RangeMsg = QStringLiteral("请指定正确的设备地址，正确值范围为1-250!");
const QString ReadFrame = QStringLiteral("FA 03 00 00 00 01 91 81");
} // namespace

class TestAddress : public QObject
{
    Q_OBJECT
private slots:
    // The read is constant, whatever the fields hold, open or closed.
    void read_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("oldAddress");
        QTest::addColumn<bool>("portOpen");
        QTest::newRow("defaults") << "1" << "1" << true;
        QTest::newRow("other station") << "7" << "33" << true;
        QTest::newRow("fields not numbers") << "abc" << "" << true;
        QTest::newRow("port closed") << "7" << "abc" << false;
    }
    void read()
    {
        QFETCH(QString, station);
        QFETCH(QString, oldAddress);
        QFETCH(bool, portOpen);
        WindowFixture f([&](FakeSerialControl &c) {
            if (!portOpen)
                c.absentPorts = {1};
        });
        auto &ui = f.ui();
        ui.txtStationID->setText(station);
        f.ui().txtSetID[0]->setText(oldAddress);
        ui.txtState->setPlainText(QStringLiteral("old reply"));
        ui.imgConnected->raise(); // a sound reply before
        f.comm->clearRecord();
        f.click(ui.cmdReadAdd);
        QVERIFY(f.boxes.shown.isEmpty());
        QCOMPARE(f.comm->log, serviceRequestLog(portOpen ? ReadFrame : QString()));
        QCOMPARE(f.sent(), portOpen ? QStringList{ReadFrame} : QStringList{});
        QCOMPARE(ui.txtCommand->toPlainText(), ReadFrame + QLatin1Char(' '));
        QCOMPARE(ui.txtState->toPlainText(), QString());
        QCOMPARE(f.w->ReplyMode, std::int16_t(6));
        QCOMPARE(f.comm->threshold, 6);
        QCOMPARE(f.w->lamp(), portOpen ? frmMain::Lamp::Yellow : frmMain::Lamp::Red);
    }

    void change_data()
    {
        QTest::addColumn<QString>("oldAddress");
        QTest::addColumn<QString>("newAddress");
        QTest::addColumn<QString>("expected"); // a frame, or the message shown
        QTest::newRow("1 to 5") << "1" << "5" << "01 06 0B 00 00 05 4B ED";
        QTest::newRow("2 to 1") << "2" << "1" << "02 06 0B 00 00 01 4A 1D";
        QTest::newRow("new 250.9 -> 250") << "1" << "250.9" << "01 06 0B 00 00 FA 0B AD";
        QTest::newRow("new 1.9 -> 1") << "1" << "1.9" << "01 06 0B 00 00 01 4A 2E";
        QTest::newRow("old 250") << "250" << "1" << "FA 06 0B 00 00 01 5F A5";
        QTest::newRow("old 253, no upper bound") << "253" << "1" << "FD 06 0B 00 00 01 5E 12";
        QTest::newRow("old 255, new 250") << "255" << "250" << "FF 06 0B 00 00 FA 1E 73";
        // The four messages, in order.
        QTest::newRow("old abc before a bad new") << "abc" << "abc" << OldMsg;
        QTest::newRow("old empty") << "" << "5" << OldMsg;
        QTest::newRow("new abc") << "1" << "abc" << NewMsg;
        QTest::newRow("new abc before old 0") << "0" << "abc" << NewMsg;
        QTest::newRow("old 0.5") << "0.5" << "5" << ZeroMsg;
        QTest::newRow("new 0") << "1" << "0" << ZeroMsg;
        QTest::newRow("0 before 251") << "0" << "251" << ZeroMsg;
        QTest::newRow("new 251") << "1" << "251" << RangeMsg;
        // Beyond the address byte.
        QTest::newRow("old -1") << "-1" << "5" << RangeMsg;
        QTest::newRow("old -0.5 counts as -1") << "-0.5" << "5" << RangeMsg;
        QTest::newRow("old 256") << "256" << "5" << RangeMsg;
        QTest::newRow("old 1E400") << "1E400" << "5" << RangeMsg;
        QTest::newRow("new -1") << "1" << "-1" << RangeMsg;
        QTest::newRow("new -0.5 counts as -1") << "1" << "-0.5" << RangeMsg;
    }
    void change()
    {
        QFETCH(QString, oldAddress);
        QFETCH(QString, newAddress);
        QFETCH(QString, expected);
        const bool sent = isFrame(expected);
        WindowFixture f;
        auto &ui = f.ui();
        f.ui().txtSetID[0]->setText(oldAddress);
        f.ui().txtSetID[1]->setText(newAddress);
        const Untouched before(f);
        f.w->cmdChangeID_Click(); // its button stays hidden
        if (!sent)
            return before.checkRefused(expected);
        QVERIFY(f.boxes.shown.isEmpty());
        QCOMPARE(f.comm->log, serviceRequestLog(expected));
        QCOMPARE(f.sent(), QStringList{expected});
        QCOMPARE(ui.txtCommand->toPlainText(), expected + QLatin1Char(' '));
        QCOMPARE(ui.txtState->toPlainText(), QString());
        QCOMPARE(f.w->ReplyMode, std::int16_t(5));
        QCOMPARE(f.w->ReplyLength, std::int16_t(6));
        QCOMPARE(f.comm->threshold, 6);
        QCOMPARE(f.w->lamp(), frmMain::Lamp::Yellow); // green only with the awaited answer
    }

    void changeWithPortClosed()
    {
        WindowFixture f([](FakeSerialControl &c) { c.absentPorts = {1}; });
        auto &ui = f.ui();
        f.ui().txtSetID[0]->setText(QStringLiteral("1"));
        f.ui().txtSetID[1]->setText(QStringLiteral("5"));
        ui.txtState->setPlainText(QStringLiteral("old reply"));
        ui.imgConnected->raise();
        f.comm->clearRecord();
        f.w->cmdChangeID_Click();
        QVERIFY(f.boxes.shown.isEmpty());
        QCOMPARE(f.comm->log, serviceRequestLog({}));
        QVERIFY(f.comm->written.isEmpty());
        QCOMPARE(ui.txtCommand->toPlainText(), QStringLiteral("01 06 0B 00 00 05 4B ED "));
        QCOMPARE(ui.txtState->toPlainText(), QString());
        QCOMPARE(f.w->ReplyMode, std::int16_t(5));
        QCOMPARE(f.w->lamp(), frmMain::Lamp::Red);
    }

    // Service replies count as events but not as requests: after four
    // writes the counter test holds three reads back, and the fourth goes out.
    void readsCatchUpAfterServiceRequests()
    {
        WindowFixture f;
        auto &ui = f.ui();
        f.ui().txtValue[2]->setText(QStringLiteral("1.5"));
        for (int i = 0; i < 4; ++i) {
            f.click(f.ui().cmdSet[0]);
            f.comm->deliver(QByteArray::fromHex("01060A000096"));
        }
        QCOMPARE(ui.lblErrCounter->text(), QStringLiteral("4"));
        QCOMPARE(ui.lblCounter->text(), QStringLiteral("0"));
        f.comm->clearRecord();
        for (int click = 1; click <= 3; ++click) {
            f.click(ui.comDoOnce);
            QCOMPARE(ui.lblCounter->text(), QString::number(click));
            QVERIFY2(f.comm->log.isEmpty(), qPrintable(f.comm->log.join(", ")));
        }
        QCOMPARE(f.w->ReplyMode, std::int16_t(6));
        f.click(ui.comDoOnce);
        QCOMPARE(f.sent(), QStringList{"01 03 00 00 00 05 85 C9"});
        QCOMPARE(ui.lblCounter->text(), QStringLiteral("4"));
    }
};

QTEST_MAIN(TestAddress)
#include "tst_address.moc"
