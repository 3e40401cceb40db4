#include <QComboBox>

#include "real_window.h"

// What the window shows against ht7250-sim through the real serial layer:
// a typed value survives polling and is what goes out, a typed reading
// does not, a request nobody
// answers leaves the lamp yellow, and neither a wheel over a list nor text
// typed into one switches anything.
class TestE2eShown : public QObject
{
    Q_OBJECT
private slots:
    void typedOffsetSurvivesPolling()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--log"}), qPrintable(sim.errorString()));
        RealWindow rw(sim.linkPath());
        QVERIFY(activate(rw.w.get()));
        auto &ui = rw.ui();
        ui.txtTimerSet->setText(QStringLiteral("50"));
        rw.click(ui.cmdOneM);
        QLineEdit *offset = rw.ui().txtValue[2];
        QTRY_COMPARE(offset->text(), QStringLiteral("0.00"));

        QVERIFY(typeInto(offset, QStringLiteral("2.5")));
        auto replies = [&] { return ui.lblErrCounter->text().toInt(); };
        const int typedAt = replies();
        QTRY_VERIFY(replies() >= typedAt + 3);
        QCOMPARE(offset->text(), QStringLiteral("2.5"));
        // Replies keep coming between the press and the release of 设置.
        QTest::mousePress(rw.ui().cmdSet[0], Qt::LeftButton);
        const int pressedAt = replies();
        QTRY_VERIFY(replies() >= pressedAt + 2);
        QCOMPARE(offset->text(), QStringLiteral("2.5"));
        QTest::mouseRelease(rw.ui().cmdSet[0], Qt::LeftButton);
        QTRY_VERIFY(sim.standardError().contains(QStringLiteral("rx FA 06 0A 00 00 FA 1F DA")));

        // The sensor reports the offset in its temperature too.
        QTRY_COMPARE(offset->text(), QStringLiteral("2.50"));
        QTRY_COMPARE(rw.values().at(0), QStringLiteral("27.84"));
        rw.click(ui.cmdStopOnce);
        QVERIFY(rw.boxes.shown.isEmpty());
    }

    // 99.99 typed into 温度值 while polling, then another window active:
    // the next reply shows the sensor's reading there again.
    void typedReadingGivesWayToTheReply()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        RealWindow rw(sim.linkPath());
        QVERIFY(activate(rw.w.get()));
        auto &ui = rw.ui();
        ui.txtTimerSet->setText(QStringLiteral("200"));
        rw.click(ui.cmdOneM);
        QLineEdit *temperature = rw.ui().txtValue[0];
        QTRY_COMPARE(temperature->text(), QStringLiteral("25.34"));
        QVERIFY(typeInto(temperature, QStringLiteral("99.99")));
        QWidget other;
        other.show();
        QVERIFY(activate(&other));
        const int typedAt = ui.lblErrCounter->text().toInt();
        QTRY_VERIFY(ui.lblErrCounter->text().toInt() > typedAt);
        QCOMPARE(temperature->text(), QStringLiteral("25.34"));
        rw.click(ui.cmdStopOnce);
        QVERIFY(rw.boxes.shown.isEmpty());
    }

    // Green once answered; with no answer, or a refusal, yellow. The
    // sensor's refusal is five bytes, under the threshold of six that a
    // service request arms, so it is neither taken nor shown.
    void serviceRequestLamp_data()
    {
        QTest::addColumn<QString>("fault"); // empty: a sound sensor
        QTest::addColumn<QString>("command");
        QTest::newRow("write, answered") << "" << "write";
        QTest::newRow("address read, answered") << "" << "address";
        QTest::newRow("write, silent sensor") << "silent" << "write";
        QTest::newRow("address read, silent sensor") << "silent" << "address";
        QTest::newRow("write refused") << "exception" << "write";
        QTest::newRow("address read refused") << "exception" << "address";
    }
    void serviceRequestLamp()
    {
        QFETCH(QString, fault);
        QFETCH(QString, command);
        SimProcess sim;
        QStringList args{"--log"};
        if (!fault.isEmpty())
            args << "--fault" << fault;
        QVERIFY2(sim.start(args), qPrintable(sim.errorString()));
        RealWindow rw(sim.linkPath());
        rw.serviceRequest(command);
        QCOMPARE(rw.w->lamp(), frmMain::Lamp::Yellow);
        // The request reached the sensor either way.
        QTRY_VERIFY(sim.standardError().contains(QStringLiteral("rx FA")));
        if (fault.isEmpty()) {
            QTRY_COMPARE(rw.w->lamp(), frmMain::Lamp::Green);
            return;
        }
        if (fault == QLatin1String("exception"))
            QTRY_VERIFY(sim.standardError().contains(QStringLiteral("tx 01 ")));
        QTest::qWait(300); // far longer than an answer takes on a pty
        QCOMPARE(rw.w->lamp(), frmMain::Lamp::Yellow);
        QCOMPARE(rw.ui().txtState->toPlainText(), QString());
    }

    // Three wheel steps over each list with the focus elsewhere: the port
    // stays open at its rate and reads go on.
    void wheelOverListsSwitchesNothing()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        RealWindow rw(sim.linkPath());
        QVERIFY(activate(rw.w.get()));
        auto &ui = rw.ui();
        ui.txtTimerSet->setFocus();
        for (QComboBox *list : {ui.Combo1, ui.Combo2})
            wheelDown(list, 3);
        QCOMPARE(ui.Combo1->currentText(), QStringLiteral("COM1"));
        QCOMPARE(ui.Combo2->currentText(), QStringLiteral("9600"));
        QVERIFY(rw.comm->portOpen());
        QCOMPARE(rw.comm->deviceName(), sim.linkPath());
        rw.click(ui.comDoOnce);
        QTRY_COMPARE(rw.values().at(4), QStringLiteral("9600"));
        QVERIFY(rw.boxes.shown.isEmpty());
    }

    // Typed into a list and left with a click on 单次, as a technician does:
    // the port stays open at its rate, the read is answered, and the field
    // names the item in force. The sensor listens at 9600 only.
    void typingIntoListsSwitchesNothing_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("typed");
        QTest::newRow("rate 4800") << "Combo2" << "4800";
        QTest::newRow("port COM9") << "Combo1" << "COM9";
        QTest::newRow("port COM2") << "Combo1" << "COM2";
    }
    void typingIntoListsSwitchesNothing()
    {
        QFETCH(QString, list);
        QFETCH(QString, typed);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        RealWindow rw(sim.linkPath());
        QVERIFY(activate(rw.w.get()));
        auto *combo = rw.w->findChild<QComboBox *>(list);
        QVERIFY(combo);
        const QString inForce = combo->currentText();
        QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
        combo->lineEdit()->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), typed);
        QCOMPARE(combo->lineEdit()->text(), typed);
        rw.click(rw.ui().comDoOnce);
        QCOMPARE(combo->currentText(), inForce);
        QVERIFY(rw.comm->portOpen());
        QCOMPARE(rw.comm->deviceName(), sim.linkPath());
        QTRY_COMPARE(rw.values().at(4), QStringLiteral("9600"));
        QCOMPARE(rw.w->lamp(), frmMain::Lamp::Green);
        QVERIFY(rw.boxes.shown.isEmpty());
    }
};

QTEST_MAIN(TestE2eShown)
#include "tst_e2e_shown.moc"
