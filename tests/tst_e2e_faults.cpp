#include "real_window.h"

#include <QSet>

namespace {

const QStringList Initial{"0", "0", "0", "0", "0"};
const QStringList Defaults{"25.34", "55.30", "0.00", "0.00", "9600"};
// The simulator's default reply to 01 03 00 00 00 05; CRC from pymodbus.
const QString SoundReply = QStringLiteral(" 01 03 0A 09 E6 15 9A 00 00 00 00 25 80 F6 F7");
const QString ReadRequest = QStringLiteral("rx 01 03 00 00 00 05 85 C9");

} // namespace

// What the tool makes of a misbehaving sensor: ht7250-sim's fault modes
// through the real window and serial layer.
class TestE2eFaults : public QObject
{
    Q_OBJECT
private slots:
    // A single read whose answer is unusable: no field changes and the lamp
    // stays yellow, whether the bytes reach the receive event or not.
    void unusableReplyChangesNothing_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QString>("shownStart"); // empty: no receive event
        QTest::addColumn<QString>("events");

        QTest::newRow("bad crc") << QStringList{"--fault", "bad-crc"}
                                 << " 01 03 0A 09 E6 15 9A 00 00 00 00 25 80 F6 08" << "1";
        // Five bytes stay below the threshold of 15; line noise behind them
        // brings the exception to the decoding.
        QTest::newRow("exception") << QStringList{"--fault", "exception"} << "" << "0";
        QTest::newRow("exception and noise") << QStringList{"--fault", "exception", "--noise-burst", "16"}
                                             << " 01 83 04" << "1";
        QTest::newRow("silent") << QStringList{"--fault", "silent"} << "" << "0";
        QTest::newRow("short") << QStringList{"--fault", "short"} << "" << "0";
    }

    void unusableReplyChangesNothing()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QString, shownStart);
        QFETCH(QString, events);

        SimProcess sim;
        QVERIFY2(sim.start(simArgs << "--log"), qPrintable(sim.errorString()));
        RealWindow rw(sim.linkPath());
        rw.click(rw.ui().comDoOnce);
        QTRY_VERIFY(sim.standardError().contains(ReadRequest));
        if (shownStart.isEmpty())
            QTest::qWait(200); // far longer than any answer takes on a pty
        else
            QTRY_VERIFY(!rw.ui().txtState->toPlainText().isEmpty());

        const QString shown = rw.ui().txtState->toPlainText();
        QVERIFY2(shown.startsWith(shownStart), qPrintable(shown));
        QVERIFY2(shown.isEmpty() == shownStart.isEmpty(), qPrintable(shown));
        QCOMPARE(rw.ui().lblErrCounter->text(), events);
        QCOMPARE(rw.values().mid(0, 5), Initial);
        QCOMPARE(rw.w->lamp(), frmMain::Lamp::Yellow);
        QVERIFY(rw.boxes.shown.isEmpty());
    }

    // Byte by byte, a few ms apart: one receive event, once the reply is whole.
    void splitReplyIsDecodedOnceWhole()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--fault", "split"}), qPrintable(sim.errorString()));
        RealWindow rw(sim.linkPath());
        rw.click(rw.ui().comDoOnce);
        QTRY_COMPARE(rw.values().mid(0, 5), Defaults);
        QCOMPARE(rw.ui().txtState->toPlainText(), SoundReply);
        QCOMPARE(rw.ui().lblErrCounter->text(), QStringLiteral("1"));
        QCOMPARE(rw.w->lamp(), frmMain::Lamp::Green);
    }

    // Random bytes after every reply: whatever reaches the decoding, the
    // fields only ever take values from sound replies.
    void noiseNeverReachesTheFields()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--fault", "noise"}), qPrintable(sim.errorString()));
        RealWindow rw(sim.linkPath());
        QList<QSet<QString>> written(5);
        for (int i = 0; i < 5; ++i)
            connect(rw.w->txtValue[std::size_t(i)], &QLineEdit::textChanged,
                    [&written, i](const QString &t) { written[i] << t; });
        int sound = 0, unsound = 0;
        connect(rw.ui().txtState, &QPlainTextEdit::textChanged, [&] {
            const QString t = rw.ui().txtState->toPlainText();
            if (!t.isEmpty())
                ++(t == SoundReply ? sound : unsound);
        });

        rw.ui().txtTimerSet->setText(QStringLiteral("50"));
        rw.click(rw.ui().cmdOneM);
        QTRY_VERIFY_WITH_TIMEOUT(sound >= 10 && unsound >= 1, 10000);
        rw.click(rw.ui().cmdStopOnce);

        for (int i = 0; i < 5; ++i)
            QCOMPARE(written[i], QSet<QString>{Defaults[i]});
    }
};

QTEST_MAIN(TestE2eFaults)
#include "tst_e2e_faults.moc"
