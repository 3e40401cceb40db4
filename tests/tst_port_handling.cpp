/*
 * Checks how the window opens, closes and reconfigures its serial port, mostly by comparing the
 * exact order of calls recorded by a fake serial control. It covers start-up, the open and close
 * buttons, and the port and rate lists, with ports that are absent or refuse their settings. A
 * choice in either list takes effect at once, so further tests drive the lists with real key,
 * mouse and wheel events and check that only a deliberate pick reaches the port. The lamp, the
 * message boxes and the polling flag are checked along the way.
 */
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

#include "window_fixture.h"

namespace {
const QString OpenMsg = QStringLiteral("串口已打开或被占用！");
const QString OpenTitle = QStringLiteral("出错提示");
} // namespace

// Building the fixture already runs the window's start-up. Faults that start-up has to meet are
// therefore set in the callback given to the constructor, later ones on f.comm afterwards, and
// clearRecord() drops the start-up calls before the step under test.
class TestPortHandling : public QObject
{
    Q_OBJECT
private slots:
    // The list is compared in order. The rate choice comes first and finds the port closed, so it
    // only stores the settings; the port choice comes last and is the step that opens COM1.
    void startUpOpensCom1()
    {
        WindowFixture f;
        QCOMPARE(f.comm->log, (QStringList{
            "Settings=9600,N,8,1",                       // the rate choice, port closed
            "CommPort=1", "InputMode=1", "InputLen=0", "InBufferCount=0", "OutBufferCount=0",
            "SThreshold=0", "RThreshold=1", "Settings=9600,N,8,1",
            "CommPort=1", "Settings=9600,N,8,1", "PortOpen=true", // the port choice
            "RThreshold=1", "InputMode=1"}));
        QVERIFY(f.boxes.shown.isEmpty());
        QVERIFY(f.comm->open);
        QCOMPARE(f.w->CommNum, std::int16_t(1));
        // The rate is held in 16 signed bits, so 19200, the highest in the list, fits, while a
        // rate above 32767 such as 38400 would not.
        QCOMPARE(f.w->CommRate, std::int16_t(9600));
        QVERIFY(f.w->PollEnabled);
        // The port is open and the lamp is still red, because a port choice leaves the lamp alone;
        // the open button is what turns it green.
        QCOMPARE(f.w->lamp(), frmMain::Lamp::Red);
        auto &ui = f.ui();
        QCOMPARE(ui.txtStationID->text(), QStringLiteral("1"));
        QCOMPARE(ui.txtDataLength->text(), QStringLiteral("5"));
        QCOMPARE(ui.Combo1->currentText(), QStringLiteral("COM1"));
        QCOMPARE(ui.Combo2->currentText(), QStringLiteral("9600"));
        QStringList rates;
        for (int i = 0; i < ui.Combo2->count(); ++i)
            rates << ui.Combo2->itemText(i);
        QCOMPARE(rates, (QStringList{"2400", "4800", "9600", "19200"}));
        QCOMPARE(ui.lblCounter->text(), QStringLiteral("0"));
        QCOMPARE(ui.lblErrCounter->text(), QStringLiteral("0"));
        QVERIFY(!f.w->Timer2.isActive());
        QVERIFY(f.comm->written.isEmpty()); // start-up sends nothing
    }

    // A failed open at start-up is silent: no box, and the polling flag is on as usual. The same
    // failure behind the open button does bring a box.
    void startUpWithoutCom1()
    {
        WindowFixture f([](FakeSerialControl &c) { c.absentPorts = {1}; });
        QVERIFY(f.boxes.shown.isEmpty());
        QVERIFY(!f.comm->open);
        QVERIFY(f.w->PollEnabled);
        QCOMPARE(f.w->lamp(), frmMain::Lamp::Red);
        // The port choice goes on after a failed open, so the receive threshold is set even though
        // nothing was opened.
        QCOMPARE(f.comm->threshold, 1);
        // The window works: another port opens by hand.
        f.w->chooseItem(f.ui().Combo1, 1);
        QVERIFY(f.comm->open);
        QCOMPARE(f.comm->port, 2);
    }

    void openButton_data()
    {
        QTest::addColumn<bool>("openBefore");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("refuseSettings");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<bool>("openAfter");
        QTest::newRow("closed") << false << false << false
                                << QStringList{"Settings=9600,N,8,1", "PortOpen=true"} << true;
        // An open port is closed first and gets no new settings, whereas the closed port above has
        // them written before it is opened.
        QTest::newRow("open: closed and reopened") << true << false << false
                                                   << QStringList{"PortOpen=false", "PortOpen=true"} << true;
        // The fake logs the attempt to open, so this log equals that of a successful open; the two
        // rows differ in the state afterwards.
        QTest::newRow("held by another program") << false << true << false
                                                 << QStringList{"Settings=9600,N,8,1", "PortOpen=true"} << false;
        // Refused settings end the attempt, so PortOpen=true must not appear in the log.
        QTest::newRow("settings refused") << false << false << true
                                          << QStringList{"Settings=9600,N,8,1"} << false;
    }
    void openButton()
    {
        QFETCH(bool, openBefore);
        QFETCH(bool, fails);
        QFETCH(bool, refuseSettings);
        QFETCH(QStringList, log);
        QFETCH(bool, openAfter);
        // COM1's absence decides here whether start-up leaves the port open. The same set is
        // replaced on the next line to decide whether the click under test succeeds, which is why
        // a port can be closed at first and still open by the button.
        WindowFixture f([&](FakeSerialControl &c) { c.absentPorts = openBefore ? QSet<int>{} : QSet<int>{1}; });
        f.comm->absentPorts = fails ? QSet<int>{1} : QSet<int>{};
        f.comm->refuseSettings = refuseSettings;
        f.comm->clearRecord();
        frmMain::Lamp lampBeforeOpen = frmMain::Lamp::Red;
        f.boxes.whileOpen = [&] { lampBeforeOpen = f.w->lamp(); };
        f.click(f.ui().cmdCom);
        QCOMPARE(f.comm->log, log);
        QCOMPARE(f.comm->open, openAfter);
        QCOMPARE(f.comm->threshold, 1); // the open button leaves the threshold alone
        if (openAfter) {
            QVERIFY(f.boxes.shown.isEmpty());
            QCOMPARE(f.w->lamp(), frmMain::Lamp::Green);
        } else {
            QCOMPARE(f.boxes.shown.size(), 1);
            QCOMPARE(f.boxes.shown[0].text, OpenMsg);
            QCOMPARE(f.boxes.shown[0].title, OpenTitle);
            QCOMPARE(f.boxes.shown[0].icon, MessageBoxes::Icon::Warning);
            QCOMPARE(lampBeforeOpen, frmMain::Lamp::Red); // red before the box
            QCOMPARE(f.w->lamp(), frmMain::Lamp::Red);
        }
    }

    void closeButton()
    {
        WindowFixture f;
        // Moves the lamp off red, so that red after the click is the button's doing. It is raised
        // again before the second click for the same reason.
        f.ui().imgConnected->raise();
        f.comm->clearRecord();
        f.click(f.ui().Command1);
        QCOMPARE(f.comm->log, QStringList{"PortOpen=false"});
        QCOMPARE(f.w->lamp(), frmMain::Lamp::Red);
        f.ui().imgConnected->raise();
        f.comm->clearRecord();
        f.click(f.ui().Command1); // already closed: only the lamp
        QVERIFY(f.comm->log.isEmpty());
        QCOMPARE(f.w->lamp(), frmMain::Lamp::Red);
    }

    void portChoice_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("opens");
        // List positions count from 0 and ports from 1, so index 24 is COM25 and index 6 is COM7.
        QTest::newRow("COM25") << 24 << true;
        QTest::newRow("COM7 absent") << 6 << false;
    }
    void portChoice()
    {
        QFETCH(int, index);
        QFETCH(bool, opens);
        WindowFixture f([](FakeSerialControl &c) { c.absentPorts = {7}; });
        // Yellow is neither the red of a failure nor the green of the open button, so a change to
        // either would show at the end.
        f.ui().ImgYellow->raise();
        // Switched off so that finding it on afterwards proves that the choice did it, even where
        // the port could not be opened.
        f.w->PollEnabled = false;
        f.comm->clearRecord();
        f.w->chooseItem(f.ui().Combo1, index);
        const QString port = QString::number(index + 1);
        // Both rows expect the same log: a failed open does not cut the sequence short, and
        // threshold and input mode are still set. The leading close is there because start-up had
        // COM1 open.
        QCOMPARE(f.comm->log, (QStringList{"PortOpen=false", "CommPort=" + port, "Settings=9600,N,8,1",
                                           "PortOpen=true", "RThreshold=1", "InputMode=1"}));
        QCOMPARE(f.w->CommNum, std::int16_t(index + 1));
        QCOMPARE(f.comm->open, opens);
        QVERIFY(f.w->PollEnabled);
        QVERIFY(f.boxes.shown.isEmpty());
        QCOMPARE(f.w->lamp(), frmMain::Lamp::Yellow); // a choice never changes the lamp
    }

    void noPortChosen()
    {
        WindowFixture f;
        f.w->PollEnabled = false;
        // Index -1 means no selection. The port opened at start-up ends up closed, and the polling
        // flag stays off because there is no port to read from.
        f.w->chooseItem(f.ui().Combo1, -1);
        QCOMPARE(f.boxes.texts(), QStringList{"请选择端口"});
        QVERIFY(!f.comm->open);
        QVERIFY(!f.w->PollEnabled);
    }

    // Typing into a list's field chooses nothing, however the typing ends,
    // and once the focus has left, the field names the item in force again.
    // Keys go where a user's go: to the focused list, which passes them on.
    void typingChoosesNothing_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("ending");
        // Both typed texts name real items other than the one in force, so a list that took typed
        // text for a choice would switch here. Two lists with six endings each give twelve rows.
        const std::pair<const char *, const char *> lists[] = {{"Combo1", "COM3"}, {"Combo2", "4800"}};
        for (const auto &[list, typed] : lists)
            for (const char *ending : {"click elsewhere", "Tab", "Return", "Enter", "another window", "list opened"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2, %3").arg(list, typed, ending)))
                    << list << typed << ending;
    }
    void typingChoosesNothing()
    {
        QFETCH(QString, list);
        QFETCH(QString, typed);
        QFETCH(QString, ending);
        WindowFixture f;
        // Keyboard focus exists only in an active window; without this the focus checks and the
        // keys sent to the focused widget would have no target.
        QVERIFY(activate(f.w.get()));
        auto *combo = f.w->findChild<QComboBox *>(list);
        QVERIFY(combo && combo->lineEdit());
        const QString inForce = combo->currentText();
        f.comm->clearRecord();
        QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
        QVERIFY(combo->hasFocus());
        // With the old text selected, typing replaces it; otherwise the keys would be inserted
        // into COM1 or 9600.
        combo->lineEdit()->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), typed);
        QCOMPARE(combo->lineEdit()->text(), typed);

        // Declared outside the branches so that it lives until the checks are done. Destroyed
        // earlier, it could hand the focus back to the window under test.
        QWidget other;
        if (ending == QLatin1String("Tab")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        } else if (ending == QLatin1String("Return") || ending == QLatin1String("Enter")) {
            // The key by itself must choose nothing, so the log is checked before the click that
            // takes the focus away.
            QTest::keyClick(QApplication::focusWidget(), ending == QLatin1String("Return") ? Qt::Key_Return : Qt::Key_Enter);
            QVERIFY(f.comm->log.isEmpty());
            QTest::mouseClick(f.ui().txtTimerSet, Qt::LeftButton);
        } else if (ending == QLatin1String("another window")) {
            other.show();
            QVERIFY(activate(&other));
        } else if (ending == QLatin1String("list opened")) {
            // The list is opened and closed without a pick. The focus need not leave it, so the
            // focus check below skips this ending.
            combo->showPopup();
            QTRY_VERIFY(combo->view()->isVisible());
            combo->hidePopup();
        } else {
            QTest::mouseClick(f.ui().txtTimerSet, Qt::LeftButton);
        }
        if (ending != QLatin1String("list opened"))
            QVERIFY(!combo->hasFocus());
        QVERIFY2(f.comm->log.isEmpty(), qPrintable(f.comm->log.join(QStringLiteral(", "))));
        // For an editable list currentText() is the text in its field, so this shows that the
        // typed text has been replaced by the item in force.
        QCOMPARE(combo->currentText(), inForce);
        QCOMPARE(f.comm->port, 1);
        QCOMPARE(f.w->CommRate, std::int16_t(9600));
    }

    // After typing, a pick with the keyboard or the mouse still switches.
    void pickingAfterTyping_data()
    {
        QTest::addColumn<bool>("mouse");
        QTest::newRow("Down key") << false;
        QTest::newRow("mouse in the list") << true;
    }
    void pickingAfterTyping()
    {
        QFETCH(bool, mouse);
        WindowFixture f;
        QVERIFY(activate(f.w.get()));
        QComboBox *combo = f.ui().Combo2;
        QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
        combo->lineEdit()->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2400"));
        // The typed 2400 must not become the starting point of the pick. The Down key has to move
        // from 9600, index 2, to 19200, index 3; starting from 2400 it would reach 4800 instead.
        if (mouse) {
            combo->showPopup();
            QAbstractItemView *view = combo->view();
            QTRY_VERIFY(view->isVisible());
            const QRect item = view->visualRect(view->model()->index(3, 0)); // 19200
            // visualRect() is in the coordinates of the viewport, which is also the widget that
            // takes the view's mouse events.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
        } else {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // from 9600: 19200
        }
        // Waits for the rate, since a pick in the popup may be handled only after the click has
        // returned.
        QTRY_COMPARE(f.w->CommRate, std::int16_t(19200));
        QCOMPARE(f.comm->settings, QStringLiteral("19200,N,8,1"));
        QCOMPARE(combo->currentText(), QStringLiteral("19200"));
    }

    // A pick from the list runs the handler at once.
    void pickingRunsHandler()
    {
        WindowFixture f;
        f.comm->clearRecord();
        f.ui().Combo2->setFocus();
        // The key goes straight to the list, so this test needs no active window.
        QTest::keyClick(f.ui().Combo2, Qt::Key_Down); // the list's next item: 19200
        QCOMPARE(f.w->CommRate, std::int16_t(19200));
        QCOMPARE(f.comm->settings, QStringLiteral("19200,N,8,1"));
    }

    // Three wheel steps over a list change it only while it has the keyboard
    // focus; a pointer passing over it switches neither port nor rate.
    void wheelNeedsFocus_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("focused");
        QTest::newRow("port list, focus elsewhere") << "Combo1" << false;
        QTest::newRow("rate list, focus elsewhere") << "Combo2" << false;
        QTest::newRow("port list, focused") << "Combo1" << true;
        QTest::newRow("rate list, focused") << "Combo2" << true;
    }
    void wheelNeedsFocus()
    {
        QFETCH(QString, list);
        QFETCH(bool, focused);
        WindowFixture f;
        QVERIFY(activate(f.w.get()));
        auto *combo = f.w->findChild<QComboBox *>(list);
        QVERIFY(combo);
        // A real wheel would give the focus first to a list that takes it
        // from the wheel; a sent step cannot show that, so the policy itself.
        QVERIFY((combo->focusPolicy() & Qt::WheelFocus) != Qt::WheelFocus);
        // Puts the focus in a known place outside both lists before the focused rows move it to
        // the list.
        f.ui().txtTimerSet->setFocus();
        if (focused)
            combo->setFocus();
        const int before = combo->currentIndex();
        f.comm->clearRecord();
        wheelDown(combo, 3);
        // A wheel step gives no focus either.
        QCOMPARE(combo->hasFocus(), focused);
        if (!focused) {
            QCOMPARE(combo->currentIndex(), before);
            QVERIFY2(f.comm->log.isEmpty(), qPrintable(f.comm->log.join(", ")));
            return;
        }
        // The steps stop at the last item. The port list goes from index 0 to 3; the rate list
        // starts at index 2 of four items, so 2 + 3 = 5 is cut to 3.
        QCOMPARE(combo->currentIndex(), std::min(before + 3, combo->count() - 1));
        QVERIFY(f.comm->log.contains(QStringLiteral("PortOpen=true")));
    }

    void rateChoice_data()
    {
        QTest::addColumn<bool>("openBefore");
        QTest::addColumn<bool>("reopenFails");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("closed: stored") << false << false << QStringList{"Settings=4800,N,8,1"};
        // An open port is closed before the new settings are written and opened again after them.
        // A closed one only stores them and stays closed.
        QTest::newRow("open: reconnects") << true << false
                                          << QStringList{"PortOpen=false", "Settings=4800,N,8,1", "PortOpen=true"};
        QTest::newRow("open, reopen fails") << true << true
                                            << QStringList{"PortOpen=false", "Settings=4800,N,8,1", "PortOpen=true"};
    }
    void rateChoice()
    {
        QFETCH(bool, openBefore);
        QFETCH(bool, reopenFails);
        QFETCH(QStringList, log);
        WindowFixture f([&](FakeSerialControl &c) { c.absentPorts = openBefore ? QSet<int>{} : QSet<int>{1}; });
        // Set only after the fixture is built, so the open at start-up succeeds and the one after
        // the rate change fails.
        f.comm->failReopen = reopenFails;
        f.ui().ImgYellow->raise();
        f.comm->clearRecord();
        f.w->chooseItem(f.ui().Combo2, 1);
        QCOMPARE(f.comm->log, log);
        QCOMPARE(f.w->CommRate, std::int16_t(4800));
        QCOMPARE(f.comm->open, openBefore && !reopenFails);
        // Unlike a failed port choice, a failed reopen after a rate change does bring a box and
        // turns the lamp red.
        if (reopenFails) {
            QCOMPARE(f.boxes.texts(), QStringList{"串口已打开或被占用！"});
            QCOMPARE(f.w->lamp(), frmMain::Lamp::Red);
        } else {
            QVERIFY(f.boxes.shown.isEmpty());
            QCOMPARE(f.w->lamp(), frmMain::Lamp::Yellow);
        }
        // The next open uses the new rate.
        f.click(f.ui().Command1);
        // The faults are lifted so that this open succeeds. The port was closed just before
        // because the button writes the settings only when it finds the port closed.
        f.comm->failReopen = false;
        f.comm->absentPorts.clear();
        f.click(f.ui().cmdCom);
        QCOMPARE(f.comm->settings, QStringLiteral("4800,N,8,1"));
    }
};

// The tests need widgets and events, so this main function creates the application object first.
// The moc file is included after it because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestPortHandling)
#include "tst_port_handling.moc"
