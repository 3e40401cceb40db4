#include "real_window.h"

namespace {

const QString PortMessage = QStringLiteral("打开串口出错，请确定串口是否已被占用");

// Hundredths in a value field's text: "25.37" gives 2537.
int hundredths(const QString &text) { return qRound(text.toDouble() * 100); }

void startPolling(RealWindow &rw, const QString &interval)
{
    rw.ui().txtTimerSet->setText(interval);
    rw.click(rw.ui().cmdOneM);
}

} // namespace

// Cyclic polling through the real window and serial layer against ht7250-sim.
class TestE2ePolling : public QObject
{
    Q_OBJECT
private slots:
    void followsTheDrift()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--drift"}), qPrintable(sim.errorString()));
        RealWindow rw(sim.linkPath());
        QStringList temperatures, humidities;
        connect(rw.ui().txtValue[0], &QLineEdit::textChanged, [&](const QString &t) { temperatures << t; });
        connect(rw.ui().txtValue[1], &QLineEdit::textChanged, [&](const QString &t) { humidities << t; });

        startPolling(rw, QStringLiteral("50"));
        QVERIFY(rw.w->Timer2.isActive());
        QCOMPARE(rw.w->Timer2.interval(), 50);
        QTRY_VERIFY_WITH_TIMEOUT(temperatures.size() >= 3 && humidities.size() >= 3, 8000);
        rw.click(rw.ui().cmdStopOnce);

        // The simulator moves 0.03 ℃ and 0.07 %Rh a second; at 50 ms the
        // fields catch every step and nothing between the steps.
        for (int i = 1; i < temperatures.size(); ++i)
            QCOMPARE(hundredths(temperatures[i]) - hundredths(temperatures[i - 1]), 3);
        for (int i = 1; i < humidities.size(); ++i)
            QCOMPARE(hundredths(humidities[i]) - hundredths(humidities[i - 1]), 7);
        QVERIFY(rw.boxes.shown.isEmpty());

        // Stopped: a reply on its way is still counted and turns the lamp
        // green (the last tick's request may have just gone out), then
        // nothing is sent.
        QTRY_COMPARE(rw.ui().lblErrCounter->text(), rw.ui().lblCounter->text());
        QCOMPARE(rw.w->lamp(), frmMain::Lamp::Green);
        const QString requests = rw.ui().lblCounter->text();
        // A whole second lies between the second and the third value: some 20
        // reads at 50 ms, where a slower timer would have sent one or two.
        QVERIFY2(requests.toInt() >= 10, qPrintable(requests));
        QTest::qWait(250);
        QCOMPARE(rw.ui().lblCounter->text(), requests);
        QVERIFY(rw.w->PollEnabled);
    }

    // A box opened by a click runs its own event loop while the user reads
    // it; the timer ticks in there and those ticks must send nothing.
    void ticksWaitWhileABoxIsOpen()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        RealWindow rw(sim.linkPath());
        QStringList countsWhileOpen;
        rw.boxes.whileOpen = [&] {
            countsWhileOpen << rw.ui().lblCounter->text();
            QTest::qWait(300);
            countsWhileOpen << rw.ui().lblCounter->text();
        };

        startPolling(rw, QStringLiteral("50"));
        QTRY_VERIFY(rw.ui().lblCounter->text().toInt() >= 3);
        rw.ui().txtValue[2]->setText(QStringLiteral("abc"));
        rw.click(rw.ui().cmdSet[0]);
        QCOMPARE(rw.boxes.texts(), QStringList{"你输入的值有误，请输入0-9的数据，不能含字母！"});
        QCOMPARE(countsWhileOpen.size(), 2);
        QCOMPARE(countsWhileOpen[1], countsWhileOpen[0]);

        // Once it is closed, polling goes on by itself.
        QTRY_VERIFY(rw.ui().lblCounter->text().toInt() > countsWhileOpen[1].toInt() + 2);
        rw.click(rw.ui().cmdStopOnce);
        QTRY_COMPARE(rw.ui().lblErrCounter->text(), rw.ui().lblCounter->text());
    }

    // The adapter pulled out while polling, and plugged in again.
    void vanishedSensorStopsPollingOnceAndRechoosingResumes()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--vanish-after", "3", "--come-back-ms", "1000"}),
                 qPrintable(sim.errorString()));
        RealWindow rw(sim.linkPath());
        int replies = 0;
        connect(rw.ui().txtState, &QPlainTextEdit::textChanged, [&] {
            if (!rw.ui().txtState->toPlainText().isEmpty())
                ++replies;
        });

        startPolling(rw, QStringLiteral("50"));
        QTRY_COMPARE_WITH_TIMEOUT(rw.boxes.texts(), QStringList{PortMessage}, 5000);
        QCOMPARE(rw.w->lamp(), frmMain::Lamp::Red);
        QVERIFY(!rw.w->PollEnabled);
        QVERIFY(!rw.comm->portOpen());
        QVERIFY(rw.w->Timer2.isActive());
        QVERIFY2(replies >= 1 && replies <= 3, qPrintable(QString::number(replies)));
        QCOMPARE(rw.values().mid(0, 5), (QStringList{"25.34", "55.30", "0.00", "0.00", "9600"}));

        // Further ticks send nothing and show no further box.
        const QString requests = rw.ui().lblCounter->text();
        QTest::qWait(250);
        QCOMPARE(rw.ui().lblCounter->text(), requests);
        QCOMPARE(rw.boxes.shown.size(), 1);

        QVERIFY(!sim.waitForLine(QStringLiteral("gone")).isEmpty());
        QVERIFY(!sim.waitForLine(QStringLiteral("ready")).isEmpty());
        const int before = replies;
        rw.w->chooseItem(rw.ui().Combo1, 0);
        QVERIFY(rw.comm->portOpen());
        QVERIFY(rw.w->PollEnabled);
        // The timer never stopped: the next ticks read again.
        QTRY_VERIFY(replies > before);
        QVERIFY(rw.ui().lblCounter->text().toInt() > requests.toInt());
        // The fresh pty vanishes after three replies too: once more one box.
        QTRY_COMPARE_WITH_TIMEOUT(rw.boxes.texts(), (QStringList{PortMessage, PortMessage}), 5000);
        QVERIFY(!rw.w->PollEnabled);
        rw.click(rw.ui().cmdStopOnce);
    }

    // A field refused while polling: its message once, nothing on the line
    // while it is wrong, and reads again at the first tick once it is right.
    void refusedFieldThenPutRight()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--log"}), qPrintable(sim.errorString()));
        RealWindow rw(sim.linkPath());
        auto requests = [&] { return sim.standardError().count(QStringLiteral("rx 01 03")); };
        startPolling(rw, QStringLiteral("200"));
        QTRY_VERIFY(requests() >= 2);

        rw.ui().txtDataLength->setText(QStringLiteral("9"));
        QTRY_COMPARE(rw.boxes.texts(), QStringList{"你输入的数据长度格式有误,正确的值应该为1-8!"});
        QTest::qWait(300); // a reply on its way lands
        const int whileWrong = requests();
        QTest::qWait(1000);
        QCOMPARE(requests(), whileWrong);
        QCOMPARE(rw.boxes.shown.size(), 1);

        for (QLineEdit *e : rw.ui().txtValue)
            e->clear();
        rw.ui().txtDataLength->setText(QStringLiteral("5"));
        QTRY_VERIFY_WITH_TIMEOUT(requests() >= whileWrong + 3, 2000);
        QTRY_COMPARE(rw.values().at(4), QStringLiteral("9600"));
        QCOMPARE(rw.w->lamp(), frmMain::Lamp::Green);
        QCOMPARE(rw.boxes.shown.size(), 1);
        rw.click(rw.ui().cmdStopOnce);
    }
};

QTEST_MAIN(TestE2ePolling)
#include "tst_e2e_polling.moc"
