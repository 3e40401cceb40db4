#include "window_fixture.h"

namespace {
const QString NotNumberMsg = QStringLiteral("你输入的定时时长格式有误，应该为数字，值范围为100-60000!");
const QString RangeMsg = QStringLiteral("你输入的定时时长格式有误，应该为数字，值范围为50-60000!");
const QString PortMsg = QStringLiteral("打开串口出错，请确定串口是否已被占用");
const QString StationMsg = QStringLiteral("你输入的设备地址格式有误!");
const QString StartMsg = QStringLiteral("你输入的起始地址格式有误!");
const QString LengthRangeMsg = QStringLiteral("你输入的数据长度格式有误,正确的值应该为1-8!");
const QString DefaultRead = QStringLiteral("01 03 00 00 00 05 85 C9");

// Polls with a period no test outlasts, so only the ticks a test drives come.
void startPolling(WindowFixture &f)
{
    f.type(f.ui().txtTimerSet, QStringLiteral("60000"));
    f.click(f.ui().cmdOneM);
    QVERIFY(f.w->Timer2.isActive());
    f.comm->clearRecord();
}
} // namespace

class TestPolling : public QObject
{
    Q_OBJECT
private slots:
    // Entry -> message, or the period the timer runs with.
    void cyclicStart_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("message"); // empty: started
        QTest::addColumn<int>("period");
        QTest::newRow("49") << "49" << RangeMsg << 0;
        QTest::newRow("49.9 tested rounded down") << "49.9" << RangeMsg << 0;
        QTest::newRow("50") << "50" << "" << 50;
        QTest::newRow("50.5 halves to even") << "50.5" << "" << 50;
        QTest::newRow("99 despite the 100 in the other message") << "99" << "" << 99;
        QTest::newRow("60000") << "60000" << "" << 60000;
        QTest::newRow("60000.7 ticks at 60001") << "60000.7" << "" << 60001;
        QTest::newRow("60001") << "60001" << RangeMsg << 0;
        QTest::newRow("abc") << "abc" << NotNumberMsg << 0;
        QTest::newRow("empty") << "" << NotNumberMsg << 0;
    }
    void cyclicStart()
    {
        QFETCH(QString, entry);
        QFETCH(QString, message);
        QFETCH(int, period);
        WindowFixture f;
        auto &ui = f.ui();
        ui.lblCounter->setText(QStringLiteral("40"));
        ui.lblErrCounter->setText(QStringLiteral("42"));
        f.w->CommEventCount = 42;
        f.w->PollEnabled = false;
        f.comm->clearRecord();
        f.type(ui.txtTimerSet, entry);
        f.click(ui.cmdOneM);
        // The counters are reset whether or not the entry is taken.
        QCOMPARE(ui.lblCounter->text(), QStringLiteral("1"));
        QCOMPARE(ui.lblErrCounter->text(), QStringLiteral("1"));
        QCOMPARE(f.w->CommEventCount, 1);
        QVERIFY(f.comm->written.isEmpty()); // the first read comes with the first tick
        if (message.isEmpty()) {
            QVERIFY(f.boxes.shown.isEmpty());
            QVERIFY(f.w->Timer2.isActive());
            QCOMPARE(f.w->Timer2.interval(), period);
            QVERIFY(f.w->PollEnabled);
        } else {
            QCOMPARE(f.boxes.texts(), QStringList{message});
            QCOMPARE(f.boxes.shown[0].title, QString());
            QCOMPARE(f.boxes.shown[0].icon, MessageBoxes::Icon::None);
            QVERIFY(!f.w->Timer2.isActive());
            QVERIFY(!f.w->PollEnabled);
        }
        f.w->Timer2.stop();
    }

    // A refused interval leaves a running timer on its old period.
    void refusedIntervalKeepsTimer()
    {
        WindowFixture f;
        auto &ui = f.ui();
        f.click(ui.cmdOneM); // the form's 1000
        QCOMPARE(f.w->Timer2.interval(), 1000);
        for (const char *entry : {"49", "abc"}) {
            f.type(ui.txtTimerSet, QString::fromLatin1(entry));
            f.click(ui.cmdOneM);
            QVERIFY(f.w->Timer2.isActive());
            QCOMPARE(f.w->Timer2.interval(), 1000);
        }
        QCOMPARE(f.boxes.texts(), (QStringList{RangeMsg, NotNumberMsg}));
        f.w->Timer2.stop();
    }

    // The real timer drives the read: one period after the start, not at once.
    void timerTicksRead()
    {
        WindowFixture f;
        f.type(f.ui().txtTimerSet, QStringLiteral("50"));
        f.comm->clearRecord();
        f.click(f.ui().cmdOneM);
        QVERIFY(f.comm->written.isEmpty());
        QTRY_VERIFY(!f.comm->written.isEmpty());
        QCOMPARE(f.sent().first(), DefaultRead);
        f.click(f.ui().cmdStopOnce);
        QVERIFY(!f.w->Timer2.isActive());
    }

    // The tick repairs a non-numeric register count, and only that field.
    void tickRepairsDataLength_data()
    {
        QTest::addColumn<QString>("length");
        QTest::newRow("empty") << "";
        QTest::newRow("abc") << "abc";
        QTest::newRow("12a") << "12a";
    }
    void tickRepairsDataLength()
    {
        QFETCH(QString, length);
        WindowFixture f;
        startPolling(f);
        f.type(f.ui().txtDataLength, length);
        f.w->Timer2_Timer();
        QCOMPARE(f.ui().txtDataLength->text(), QStringLiteral("1"));
        QCOMPARE(f.sent(), QStringList{"01 03 00 00 00 01 84 0A"});
        QCOMPARE(f.comm->threshold, 7);
        QVERIFY(f.boxes.shown.isEmpty());
        f.w->Timer2.stop();
    }
    void tickLeavesOtherFields()
    {
        WindowFixture f;
        startPolling(f);
        f.type(f.ui().txtStartID, QStringLiteral("abc"));
        f.w->Timer2_Timer();
        QCOMPARE(f.ui().txtStartID->text(), QStringLiteral("abc"));
        QCOMPARE(f.boxes.texts(), QStringList{StartMsg});
        QVERIFY(f.comm->written.isEmpty());
        f.w->Timer2.stop();
    }

    // Past 65535 both counters restart together, so every tick still sends.
    void counterWrapKeepsPolling()
    {
        WindowFixture f;
        startPolling(f);
        auto &ui = f.ui();
        ui.lblCounter->setText(QStringLiteral("65534"));
        ui.lblErrCounter->setText(QStringLiteral("65534"));
        f.w->CommEventCount = 65534;
        const QStringList counts{"65535", "65536", "1", "2", "3"};
        for (int i = 0; i < counts.size(); ++i) {
            f.w->Timer2_Timer();
            QCOMPARE(ui.lblCounter->text(), counts[i]);
            QCOMPARE(f.comm->written.size(), i + 1);
            if (counts[i] == QLatin1String("1"))
                QCOMPARE(ui.lblErrCounter->text(), QStringLiteral("0")); // restarted by the tick
            f.comm->raiseEvent(SerialControl::Receive); // the reply
            QCOMPARE(ui.lblErrCounter->text(), counts[i]);
        }
        QVERIFY(f.boxes.shown.isEmpty());
        f.w->Timer2.stop();
    }

    // A closed port stops the reads, not the timer; a port choice resumes them.
    void closedPortWhilePolling()
    {
        WindowFixture f([](FakeSerialControl &c) { c.absentPorts = {1}; });
        startPolling(f);
        frmMain::Lamp lampDuringBox = frmMain::Lamp::Red;
        bool flagDuringBox = false;
        f.ui().ImgYellow->raise();
        f.boxes.whileOpen = [&] {
            lampDuringBox = f.w->lamp();
            flagDuringBox = f.w->PollEnabled;
        };
        f.w->Timer2_Timer();
        QCOMPARE(f.boxes.texts(), QStringList{PortMsg});
        // Message first, then the lamp, then the flag.
        QCOMPARE(lampDuringBox, frmMain::Lamp::Yellow);
        QVERIFY(flagDuringBox);
        QCOMPARE(f.w->lamp(), frmMain::Lamp::Red);
        QVERIFY(!f.w->PollEnabled);
        QVERIFY(f.w->Timer2.isActive());

        const QString counter = f.ui().lblCounter->text();
        for (int i = 0; i < 3; ++i)
            f.w->Timer2_Timer();
        QCOMPARE(f.boxes.shown.size(), 1);
        QVERIFY(f.comm->log.isEmpty());
        QCOMPARE(f.ui().lblCounter->text(), counter);

        f.w->chooseItem(f.ui().Combo1, 1);
        QVERIFY(f.comm->open);
        f.comm->clearRecord();
        f.w->Timer2_Timer();
        f.w->Timer2_Timer();
        QCOMPARE(f.sent(), (QStringList{DefaultRead, DefaultRead}));
        QCOMPARE(f.boxes.shown.size(), 1);
        f.w->Timer2.stop();
    }

    void stopThenSingleRead()
    {
        WindowFixture f;
        startPolling(f);
        f.click(f.ui().cmdStopOnce);
        QVERIFY(!f.w->Timer2.isActive());
        QVERIFY(f.w->PollEnabled); // only the timer is off
        QCOMPARE(f.w->Timer2.interval(), 60000);
        f.click(f.ui().comDoOnce);
        QCOMPARE(f.sent(), QStringList{DefaultRead});
    }

    // A tick that comes while one of the tool's boxes is open does nothing:
    // here the box of a refused 循环 while polling runs.
    void tickDuringOtherBox()
    {
        WindowFixture f;
        startPolling(f);
        auto &ui = f.ui();
        ui.txtDataLength->clear(); // a tick that ran would repair it and send
        f.boxes.whileOpen = [&] {
            f.w->Timer2_Timer();
            f.w->Timer2_Timer();
        };
        f.type(ui.txtTimerSet, QStringLiteral("49"));
        f.click(ui.cmdOneM);
        QCOMPARE(f.boxes.texts(), QStringList{RangeMsg});
        QCOMPARE(ui.txtDataLength->text(), QString());
        QCOMPARE(ui.lblCounter->text(), QStringLiteral("1"));
        QVERIFY(f.comm->log.isEmpty());
        f.w->Timer2.stop();
    }

    // The tick's own port message: ticks under it stack no second box.
    void tickDuringPortBox()
    {
        WindowFixture f([](FakeSerialControl &c) { c.absentPorts = {1}; });
        startPolling(f);
        int depth = 0;
        f.boxes.whileOpen = [&] {
            if (depth++ > 0)
                return; // a box inside the box: do not recurse further
            f.w->Timer2_Timer();
            f.w->Timer2_Timer();
        };
        f.w->Timer2_Timer();
        QCOMPARE(f.boxes.texts(), QStringList{PortMsg});
        QCOMPARE(f.ui().lblCounter->text(), QStringLiteral("2")); // the one tick's count
        QVERIFY(!f.w->PollEnabled);
        f.w->Timer2.stop();
    }

    // A tick's input message comes once while the field stays wrong, nothing
    // goes out meanwhile, and the first tick after it is put right reads.
    void badFieldShownOnceThenReads_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("wrong");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("message");
        QTest::newRow("station abc") << "txtStationID" << "abc" << "1" << StationMsg;
        QTest::newRow("data length 9") << "txtDataLength" << "9" << "5" << LengthRangeMsg;
        QTest::newRow("start 300") << "txtStartID" << "300" << "0" << StartMsg;
    }
    void badFieldShownOnceThenReads()
    {
        QFETCH(QString, field);
        QFETCH(QString, wrong);
        QFETCH(QString, right);
        QFETCH(QString, message);
        WindowFixture f;
        startPolling(f);
        auto *edit = f.w->findChild<QLineEdit *>(field);
        QVERIFY(edit);
        edit->setText(wrong);
        for (int i = 0; i < 4; ++i)
            f.w->Timer2_Timer();
        QCOMPARE(f.boxes.texts(), QStringList{message});
        QVERIFY(f.comm->written.isEmpty());
        QVERIFY(f.w->PollEnabled);

        edit->setText(right);
        f.w->Timer2_Timer();
        QCOMPARE(f.sent(), QStringList{DefaultRead});
        // Wrong again after a read: said again, once.
        edit->setText(wrong);
        f.w->Timer2_Timer();
        f.w->Timer2_Timer();
        QCOMPARE(f.boxes.texts(), (QStringList{message, message}));
        QCOMPARE(f.sent(), QStringList{DefaultRead});
        f.w->Timer2.stop();
    }

    // A second field going wrong while the first still is says so too.
    void anotherFieldWrongSaysSo()
    {
        WindowFixture f;
        startPolling(f);
        f.ui().txtStartID->setText(QStringLiteral("abc"));
        f.w->Timer2_Timer();
        f.ui().txtStationID->setText(QStringLiteral("abc"));
        f.w->Timer2_Timer();
        f.w->Timer2_Timer();
        QCOMPARE(f.boxes.texts(), (QStringList{StartMsg, StationMsg}));
        QVERIFY(f.comm->written.isEmpty());
        f.w->Timer2.stop();
    }

    // A cyclic start says once more what is still wrong.
    void cyclicStartSaysItAgain()
    {
        WindowFixture f;
        startPolling(f);
        f.ui().txtStationID->setText(QStringLiteral("abc"));
        f.w->Timer2_Timer();
        f.click(f.ui().cmdOneM);
        f.w->Timer2_Timer();
        f.w->Timer2_Timer();
        QCOMPARE(f.boxes.texts(), (QStringList{StationMsg, StationMsg}));
        QVERIFY(f.w->PollEnabled);
        f.w->Timer2.stop();
    }

    // 单次 keeps its behaviour: the message at every click, the flag untouched.
    void singleClickBadFieldRepeats()
    {
        WindowFixture f;
        startPolling(f);
        f.ui().txtStationID->setText(QStringLiteral("abc"));
        for (int i = 0; i < 3; ++i)
            f.click(f.ui().comDoOnce);
        QCOMPARE(f.boxes.texts(), (QStringList{StationMsg, StationMsg, StationMsg}));
        QVERIFY(f.w->PollEnabled);
        f.w->Timer2.stop();
    }
};

QTEST_MAIN(TestPolling)
#include "tst_polling.moc"
