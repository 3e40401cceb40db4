#include "real_window.h"

// The sensor's line rate through the real window and serial layer: after a
// baud rate write ht7250-sim hears the new rate only, as a sensor does.
class TestE2eLineRate : public QObject
{
    Q_OBJECT
private slots:
    void baudRateWriteMovesTheLine()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--log"}), qPrintable(sim.errorString()));
        RealWindow rw(sim.linkPath());
        rw.ui().txtValue[4]->setText(QStringLiteral("4800"));
        rw.click(rw.ui().cmdSet[2]);
        // The echo comes at the old rate.
        QTRY_VERIFY2(rw.ui().txtState->toPlainText().startsWith(" 01 06 0A 04 12 C0"),
                     qPrintable(rw.ui().txtState->toPlainText()));
        QCOMPARE(rw.w->lamp(), frmMain::Lamp::Green);

        // Still at 9600, the tool's read goes unanswered.
        const QStringList before = rw.values();
        rw.click(rw.ui().comDoOnce);
        QCOMPARE(rw.ui().txtCommand->toPlainText(), QStringLiteral("01 03 00 00 00 05 85 C9 "));
        QTRY_VERIFY2(sim.standardError().contains("ignored at 9600 baud: 01 03 00 00 00 05 85 C9"),
                     qPrintable(sim.standardError()));
        QCOMPARE(rw.w->lamp(), frmMain::Lamp::Yellow);
        QCOMPARE(rw.ui().txtState->toPlainText(), QString());
        QCOMPARE(rw.values(), before);

        // The technician follows the sensor to 4800.
        rw.w->chooseItem(rw.ui().Combo2, rw.ui().Combo2->findText(QStringLiteral("4800")));
        QVERIFY(rw.comm->portOpen());
        rw.click(rw.ui().comDoOnce);
        QTRY_COMPARE(rw.values().mid(0, 5), (QStringList{"25.34", "55.30", "0.00", "0.00", "4800"}));
        QCOMPARE(rw.w->lamp(), frmMain::Lamp::Green);
        QVERIFY(rw.boxes.shown.isEmpty());
    }
};

QTEST_MAIN(TestE2eLineRate)
#include "tst_e2e_line_rate.moc"
