/*
 * Runs the real window against a simulated sensor whose port vanishes after a set number of
 * replies and soon returns, and checks both halves of each cycle: the loss is reported once and
 * holds polling, and choosing the port again brings readings back. Watches set up before polling
 * starts collect field texts, lamp changes and click delays over the whole run. Click delays,
 * memory growth and stray field texts are judged only after polling stops.
 */
#include "real_window.h"
#include "tst_drill_watch.h"

namespace {
const QString PortMsg = QStringLiteral("打开串口出错，请确定串口是否已被占用");
const QStringList SensorArgs{"--temp", "21.5", "--humidity", "48.25", "--temp-offset", "-0.5",
                             "--hum-offset", "1.25", "--baud", "19200", "--any-rate"};
// The first two are reading plus offset: 21.5 - 0.5 = 21.00 and 48.25 + 1.25 = 49.50.
const QStringList SoundValues{"21.00", "49.50", "-0.50", "1.25", "19200"};
constexpr int Cycles = 20;
constexpr int RepliesPerCycle = 10;
} // namespace

// The adapter pulled out during polling and plugged in again, cycle after
// cycle, with the window polling at its fastest interval.
class TestDrillVanish : public QObject
{
    Q_OBJECT
private slots:
    void pulledOutAndBack()
    {
        SimProcess sim;
        QVERIFY2(sim.start(SensorArgs + QStringList{"--vanish-after", QString::number(RepliesPerCycle),
                                                    "--come-back-ms", "150"}),
                 qPrintable(sim.errorString()));
        RealWindow rw(sim.linkPath());
        QVERIFY(rw.comm->portOpen());
        FieldWatch fields(rw.ui().txtValue);
        std::array<QSet<QString>, 8> allowed;
        for (std::size_t i = 0; i < allowed.size(); ++i)
            allowed[i] = {rw.ui().txtValue[i]->text()};
        // Fields 0 to 4 may show their starting text or the sound value; fields 5 to 7 must keep
        // the starting text.
        for (int i = 0; i < SoundValues.size(); ++i)
            allowed[std::size_t(i)] << SoundValues[i];

        // Declared after the window, as both destructors take their event filters off its widgets.
        LampWatch green(rw.ui().imgConnected);
        ResponseProbe probe(rw.ui().Label3);
        rw.ui().txtTimerSet->setText(QStringLiteral("50"));
        rw.click(rw.ui().cmdOneM);
        QVERIFY(rw.w->Timer2.isActive());

        qint64 residentAfterFirst = 0;
        // The list of boxes is not cleared between cycles, so its size must equal the cycle
        // number.
        for (int cycle = 1; cycle <= Cycles; ++cycle) {
            // Pulled out: the next tick says so once, the lamp turns red and
            // polling holds.
            QTRY_COMPARE_WITH_TIMEOUT(rw.boxes.shown.size(), cycle, 5000);
            QCOMPARE(rw.boxes.shown.last().text, PortMsg);
            QVERIFY(!rw.comm->portOpen());
            QCOMPARE(rw.w->lamp(), frmMain::Lamp::Red);
            QVERIFY(!rw.w->PollEnabled);
            QVERIFY(rw.w->Timer2.isActive());

            // Back again: the ticks meanwhile say nothing more, and choosing
            // the port resumes polling without a new cyclic start.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(sim.linkPath()), 5000);
            // Spans two ticks of 50 ms, time enough for a repeated message to raise the count.
            QTest::qWait(120);
            QCOMPARE(rw.boxes.shown.size(), cycle);
            // Taken before the port is chosen, so that a quick reply still counts as new.
            const int greenBefore = green.shown();
            rw.w->chooseItem(rw.ui().Combo1, 0);
            QVERIFY(rw.comm->portOpen());
            QVERIFY(rw.w->PollEnabled);
            // Green once a reply is in; by the next tick it is yellow again.
            QTRY_VERIFY_WITH_TIMEOUT(green.shown() > greenBefore, 5000);
            QCOMPARE(rw.values().mid(0, 5), SoundValues);
            // The baseline comes after one full cycle, so one-time allocations of the first loss
            // don't count as growth.
            if (cycle == 1)
                residentAfterFirst = residentBytes();
        }
        rw.click(rw.ui().cmdStopOnce);
        const qint64 residentAtEnd = residentBytes();

        qInfo("%d cycles: worst response %lld ms over %d clicks (machine stalls up to %lld ms, disk waits up to %lld ms left out); resident %lld KiB after the first "
              "cycle, %lld KiB at the end, peak %lld KiB",
              Cycles, probe.worstMs(), probe.answered(), probe.machineStallMs(), probe.diskWaitMs(), residentAfterFirst / 1024,
              residentAtEnd / 1024, probe.peakResident() / 1024);
        QVERIFY2(probe.worstMs() < ResponseBoundMs, qPrintable(QString::number(probe.worstMs())));
        // With no clicks the worst delay would stay 0 and pass; 20 waits of 120 ms alone leave
        // room for about 120 clicks.
        QVERIFY(probe.answered() > 100);
        if (ResidentSetMeaningful)
            QVERIFY2(residentAtEnd - residentAfterFirst < 1024 * 1024,
                     qPrintable(QString::number(residentAtEnd - residentAfterFirst)));
        for (std::size_t i = 0; i < allowed.size(); ++i)
            QVERIFY2(fields.strays(i, allowed[i]).isEmpty(),
                     qPrintable(fields.strays(i, allowed[i]).join(QLatin1Char('|'))));
    }
};

QTEST_MAIN(TestDrillVanish)
#include "tst_drill_vanish.moc"
