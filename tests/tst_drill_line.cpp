#include <QElapsedTimer>

#include "awaited_reply.h"
#include "real_window.h"
#include "tst_drill_watch.h"

namespace {
const QStringList SensorArgs{"--temp", "-7.25", "--humidity", "83.5", "--temp-offset", "0.75",
                             "--hum-offset", "-2", "--baud", "4800", "--any-rate"};
// The read the default request fields give.
const modbus::AwaitedReply DefaultRead = modbus::awaitedReply(modbus::readRequest(1, 3, 0, 5));
const QStringList SoundValues{"-6.50", "81.50", "0.75", "-2.00", "4800"};
constexpr int Burst = 1 << 20;
} // namespace

// A bad line under polling at the window's own timer: whatever comes in,
// the window keeps answering, keeps its memory, keeps the port, and shows
// no value that did not come in a reply whose CRC checks.
class TestDrillLine : public QObject
{
    Q_OBJECT
private slots:
    // Qt's first window, fonts and caches come once per process: take them
    // before any row measures its memory.
    void initTestCase()
    {
        SimProcess sim;
        QVERIFY2(sim.start(SensorArgs), qPrintable(sim.errorString()));
        RealWindow rw(sim.linkPath());
        rw.click(rw.ui().comDoOnce);
        QTRY_COMPARE(rw.values().mid(0, 5), SoundValues);
        QTest::qWait(200);
    }

    void lineFaults_data()
    {
        QTest::addColumn<QStringList>("fault");
        QTest::addColumn<int>("intervalMs"); // 0: one single read, no polling
        QTest::addColumn<int>("runMs");
        QTest::addColumn<bool>("readings"); // sound replies get through
        QTest::newRow("noise between frames") << QStringList{"--fault", "noise"} << 50 << 3000 << true;
        QTest::newRow("bad CRC on every reply") << QStringList{"--fault", "bad-crc"} << 50 << 2000 << false;
        // 15 bytes 3 ms apart: the interval leaves room for a whole reply.
        QTest::newRow("replies in single bytes") << QStringList{"--fault", "split"} << 100 << 3000 << true;
        QTest::newRow("silence") << QStringList{"--fault", "silent"} << 50 << 2000 << false;
        // Every receive event and every tick flushes what waits.
        const QStringList burst{"--noise-burst", QString::number(Burst)};
        QTest::newRow("1 MiB burst while polling") << burst << 50 << 4000 << true;
        QTest::newRow("1 MiB burst after a single read") << burst << 0 << 4000 << true;
    }
    void lineFaults()
    {
        QFETCH(QStringList, fault);
        QFETCH(int, intervalMs);
        QFETCH(int, runMs);
        QFETCH(bool, readings);

        SimProcess sim;
        QVERIFY2(sim.start(SensorArgs + fault), qPrintable(sim.errorString()));
        RealWindow rw(sim.linkPath());
        QVERIFY(rw.comm->portOpen());
        const QStringList before = rw.values();
        FieldWatch fields(rw.ui().txtValue);
        qint64 received = 0; // as shown in the reply text
        QElapsedTimer run;
        qint64 lastNoiseMs = -1; // the last take that was not a sound reply
        connect(rw.ui().txtState, &QPlainTextEdit::textChanged, this, [&] {
            const QByteArray bytes = QByteArray::fromHex(rw.ui().txtState->toPlainText().toLatin1());
            received += bytes.size();
            if (!bytes.isEmpty() && run.isValid()
                && !modbus::isAwaitedReply(DefaultRead,
                                           reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                           std::size_t(bytes.size())))
                lastNoiseMs = run.elapsed();
        });
        QTest::qWait(100); // shown and painted
        const qint64 residentBefore = residentBytes();

        ResponseProbe probe(rw.ui().Label3);
        run.start();
        if (intervalMs > 0) {
            rw.ui().txtTimerSet->setText(QString::number(intervalMs));
            rw.click(rw.ui().cmdOneM);
        } else {
            rw.click(rw.ui().comDoOnce);
        }
        QTest::qWait(runMs);
        rw.click(rw.ui().cmdStopOnce);
        const qint64 residentAfter = residentBytes();

        qInfo("%d requests, %d events, %lld bytes received, the last noise at %lld ms; worst response "
              "%lld ms over %d clicks (machine stalls up to %lld ms, disk waits up to %lld ms left out); resident %lld KiB before, %lld KiB after, peak %lld KiB",
              rw.ui().lblCounter->text().toInt(), rw.w->CommEventCount, received, lastNoiseMs, probe.worstMs(),
              probe.answered(), probe.machineStallMs(), probe.diskWaitMs(), residentBefore / 1024, residentAfter / 1024,
              probe.peakResident() / 1024);
        QVERIFY2(probe.worstMs() < ResponseBoundMs, qPrintable(QString::number(probe.worstMs())));
        QVERIFY(probe.answered() > runMs / 40);
        if (ResidentSetMeaningful)
            QVERIFY2(probe.peakResident() - residentBefore < 2 * 1024 * 1024,
                     qPrintable(QString::number(probe.peakResident() - residentBefore)));

        // The port stays open and polling goes on, without a word.
        QVERIFY(rw.boxes.shown.isEmpty());
        QVERIFY(rw.comm->portOpen());
        if (intervalMs > 0)
            QVERIFY(rw.ui().lblCounter->text().toInt() > runMs / intervalMs / 2);
        if (fault.contains(QStringLiteral("--noise-burst"))) {
            // The burst came through the window and is over, with time to
            // spare: no backlog. Each receive event empties the buffer after
            // its take, so what arrived meanwhile is dropped and only part of
            // the burst shows; still far more than one pty buffer.
            QVERIFY2(received > 16 * 4096, qPrintable(QString::number(received)));
            QVERIFY2(lastNoiseMs >= 0 && lastNoiseMs < runMs - 1000,
                     qPrintable(QString::number(lastNoiseMs)));
        }

        for (std::size_t i = 0; i < rw.ui().txtValue.size(); ++i) {
            QSet<QString> allowed{before[int(i)]};
            if (readings && i < std::size_t(SoundValues.size()))
                allowed << SoundValues[int(i)];
            QVERIFY2(fields.strays(i, allowed).isEmpty(),
                     qPrintable(fields.strays(i, allowed).join(QLatin1Char('|'))));
        }
        if (readings) { // and the line still serves reads
            // Once the last reply is in: a read sent while it still comes
            // takes its tail for the head of its own reply and waits for
            // ever, as nothing times out. A cyclic start brings the counters
            // back in step; a burst counts hundreds of events, and until the
            // request counter catches up every read ends unsent.
            QTest::qWait(300);
            rw.ui().txtState->clear();
            rw.ui().txtTimerSet->setText(QString::number(intervalMs > 0 ? intervalMs : 100));
            rw.click(rw.ui().cmdOneM);
            QTRY_VERIFY_WITH_TIMEOUT(!rw.ui().txtState->toPlainText().isEmpty(), 5000);
            rw.click(rw.ui().cmdStopOnce);
            // What shows may be the head of the last tick's reply, behind the
            // tail of the one before it: the lamp turns green once its rest
            // is in.
            QTRY_COMPARE_WITH_TIMEOUT(rw.w->lamp(), frmMain::Lamp::Green, 2000);
            QCOMPARE(rw.values().mid(0, 5), SoundValues);
        } else { // no sound reply, so never green
            QCOMPARE(rw.w->lamp(), frmMain::Lamp::Yellow);
        }
    }
};

QTEST_MAIN(TestDrillLine)
#include "tst_drill_line.moc"
