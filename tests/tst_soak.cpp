#include <QElapsedTimer>
#include <QEventLoop>

#include "awaited_reply.h"
#include "real_window.h"
#include "tst_drill_watch.h"

namespace {
const QStringList SensorArgs{"--temp", "21.5", "--humidity", "48.25", "--temp-offset", "-0.5",
                             "--hum-offset", "1.25", "--baud", "19200", "--any-rate"};
// The read the default request fields give.
const modbus::AwaitedReply DefaultRead = modbus::awaitedReply(modbus::readRequest(1, 3, 0, 5));
const QStringList SoundValues{"21.00", "49.50", "-0.50", "1.25", "19200"};
constexpr int Exchanges = 100000;
constexpr int Settled = 1000; // from here on the resident set must stay put
} // namespace

// Polling through the real serial layer, each tick as soon as the last reply
// is decoded, across the request counter's wrap at 65536.
class TestSoak : public QObject
{
    Q_OBJECT
private slots:
    void exchanges()
    {
        SimProcess sim;
        QVERIFY2(sim.start(SensorArgs), qPrintable(sim.errorString()));
        RealWindow rw(sim.linkPath());
        QVERIFY(rw.comm->portOpen());
        // A cyclic start sets the counters and the flag; the test is the timer.
        rw.ui().txtTimerSet->setText(QStringLiteral("60000"));
        rw.click(rw.ui().cmdOneM);
        rw.w->Timer2.stop();

        int sent = 0, answered = 0, decoded = 0, wraps = 0;
        qint64 residentSettled = 0;
        QString failure;
        QEventLoop loop;
        QTimer watchdog; // a reply that never comes
        watchdog.setSingleShot(true);
        watchdog.setInterval(2000);
        connect(&watchdog, &QTimer::timeout, &loop, [&] {
            failure = QStringLiteral("no reply to request %1").arg(sent);
            loop.quit();
        });

        auto tick = [&] {
            const qint64 before = rw.ui().lblCounter->text().toLongLong();
            rw.ui().txtValue[0]->clear(); // so each reply must write it again
            rw.w->Timer2_Timer();
            if (rw.ui().lblCounter->text().toLongLong() < before)
                ++wraps;
            ++sent;
            watchdog.start();
        };
        connect(rw.ui().txtState, &QPlainTextEdit::textChanged, &loop, [&] {
            const QByteArray bytes = QByteArray::fromHex(rw.ui().txtState->toPlainText().toLatin1());
            if (bytes.isEmpty())
                return; // the read's own clearing
            watchdog.stop();
            if (!modbus::isAwaitedReply(DefaultRead,
                                        reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                        std::size_t(bytes.size()))) {
                failure = QStringLiteral("unsound reply to request %1: %2")
                              .arg(sent).arg(rw.ui().txtState->toPlainText());
                return loop.quit();
            }
            ++answered;
            // The fields are written after the reply text: look once the
            // handler is done.
            QTimer::singleShot(0, &loop, [&] {
                if (rw.values().mid(0, 5) != SoundValues || rw.w->lamp() != frmMain::Lamp::Green) {
                    failure = QStringLiteral("request %1 not decoded: %2")
                                  .arg(sent).arg(rw.values().join(QLatin1Char('|')));
                    return loop.quit();
                }
                ++decoded;
                if (decoded == Settled)
                    residentSettled = residentBytes();
                if (sent == Exchanges)
                    return loop.quit();
                tick();
            });
        });

        QElapsedTimer clock;
        clock.start();
        QTimer::singleShot(0, &loop, tick);
        loop.exec();
        const qint64 ms = clock.elapsed();
        const qint64 residentEnd = residentBytes();

        qInfo("%d exchanges in %lld ms (%.0f a second), %d answered, %d decoded, %d wraps of the "
              "request counter; resident %lld KiB at exchange %d, %lld KiB at the last (%+lld KiB)",
              sent, ms, sent * 1000.0 / double(std::max<qint64>(ms, 1)), answered, decoded, wraps,
              residentSettled / 1024, Settled, residentEnd / 1024,
              (residentEnd - residentSettled) / 1024);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(answered, Exchanges);
        QCOMPARE(decoded, Exchanges);
        QCOMPARE(wraps, 1);
        // From 1 after the cyclic start: 65536 after 65535 ticks, then the wrap.
        const QString counter = QString::number(Exchanges - 65535);
        QCOMPARE(rw.ui().lblCounter->text(), counter);
        QCOMPARE(rw.ui().lblErrCounter->text(), counter);
        QVERIFY(rw.boxes.shown.isEmpty());
        QVERIFY2(residentEnd - residentSettled < 1024 * 1024,
                 qPrintable(QString::number(residentEnd - residentSettled)));
    }
};

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
