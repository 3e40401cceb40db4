#include "real_window.h"

// The real window, the real serial layer and the simulated sensor.
class TestE2eRead : public QObject
{
    Q_OBJECT
private slots:
    void startUpOpensCom1AndReads()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--temp", "-12.5", "--humidity", "61.2", "--temp-offset", "-1.25",
                            "--hum-offset", "0.5", "--baud", "19200", "--any-rate"}),
                 qPrintable(sim.errorString()));
        RealWindow rw(sim.linkPath());
        QVERIFY(rw.comm->portOpen());
        QVERIFY(rw.boxes.shown.isEmpty());
        QCOMPARE(rw.w->lamp(), frmMain::Lamp::Red);

        rw.click(rw.ui().comDoOnce);
        QCOMPARE(rw.ui().txtCommand->toPlainText(), QStringLiteral("01 03 00 00 00 05 85 C9 "));
        QTRY_COMPARE(rw.w->lamp(), frmMain::Lamp::Green);
        QCOMPARE(rw.values().mid(0, 5), (QStringList{"-13.75", "61.70", "-1.25", "0.50", "19200"}));
        QCOMPARE(rw.ui().lblCounter->text(), QStringLiteral("1"));
        QCOMPARE(rw.ui().lblErrCounter->text(), QStringLiteral("1"));
        QCOMPARE(rw.ui().txtState->toPlainText().split(QLatin1Char(' '), Qt::SkipEmptyParts).size(), 15);
    }

    // Open, close and choose the port again on a real pty.
    void openCloseRechoose()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        RealWindow rw(sim.linkPath());
        rw.click(rw.ui().Command1);
        QVERIFY(!rw.comm->portOpen());
        QCOMPARE(rw.w->lamp(), frmMain::Lamp::Red);
        rw.click(rw.ui().cmdCom);
        QVERIFY(rw.comm->portOpen());
        QCOMPARE(rw.w->lamp(), frmMain::Lamp::Green);
        QVERIFY(rw.boxes.shown.isEmpty());

        rw.w->chooseItem(rw.ui().Combo1, 1); // COM2: nothing there, passed over
        QVERIFY(!rw.comm->portOpen());
        QVERIFY(rw.boxes.shown.isEmpty());
        rw.w->chooseItem(rw.ui().Combo1, 0);
        QVERIFY(rw.comm->portOpen());
        rw.click(rw.ui().comDoOnce);
        QTRY_COMPARE(rw.values().at(4), QStringLiteral("9600"));
    }
};

QTEST_MAIN(TestE2eRead)
#include "tst_e2e_read.moc"
