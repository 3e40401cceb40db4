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
            connect(rw.ui().txtValue[std::size_t(i)], &QLineEdit::textChanged,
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

    // A service request's reply counts only whole and with a sound CRC: the
    // event at six bytes waits for the rest. The sensor at 7 answers 250.
    void serviceReplyCountsWhole_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("sound");
        // Frames from pymodbus; the simulator's bad CRC flips the last byte.
        QTest::newRow("write, bad CRC") << "bad-crc" << "write" << " 07 06 0A 00 00 96 0A E5" << false;
        QTest::newRow("address read, bad CRC") << "bad-crc" << "address" << " 07 03 02 09 E6 B7 61" << false;
        QTest::newRow("write, byte by byte") << "split" << "write" << " 07 06 0A 00 00 96 0A 1A" << true;
        QTest::newRow("address read, byte by byte") << "split" << "address" << " 07 03 02 09 E6 B7 9E" << true;
    }
    void serviceReplyCountsWhole()
    {
        QFETCH(QString, fault);
        QFETCH(QString, command);
        QFETCH(QString, shown);
        QFETCH(bool, sound);
        SimProcess sim;
        QVERIFY2(sim.start({"--address", "7", "--fault", fault}), qPrintable(sim.errorString()));
        RealWindow rw(sim.linkPath());
        rw.serviceRequest(command);
        QTRY_COMPARE(rw.ui().txtState->toPlainText(), shown);
        const QString address = sound ? QStringLiteral("7") : QStringLiteral("1");
        QCOMPARE(rw.ui().txtSetID[0]->text(), address);
        QCOMPARE(rw.ui().txtStationID->text(), address);
        QCOMPARE(rw.w->lamp(), sound ? frmMain::Lamp::Green : frmMain::Lamp::Yellow);
        QVERIFY(rw.boxes.shown.isEmpty());
    }

    // A service reply that comes byte by byte is one event: the single
    // read's counter test then holds back no 单次 after it. The bytes come
    // far enough apart for the window to see the first six alone.
    void splitServiceReplyThenReads_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("设置") << "write";
        QTest::newRow("读地址") << "address";
    }
    void splitServiceReplyThenReads()
    {
        QFETCH(QString, command);
        SimProcess sim;
        QVERIFY2(sim.start({"--fault", "split", "--split-gap-ms", "60", "--log"}), qPrintable(sim.errorString()));
        RealWindow rw(sim.linkPath());
        auto &ui = rw.ui();
        QStringList shown;
        connect(ui.txtState, &QPlainTextEdit::textChanged, [&] { shown << ui.txtState->toPlainText(); });
        rw.serviceRequest(command);
        QTRY_COMPARE(rw.w->lamp(), frmMain::Lamp::Green);
        // The event came at six bytes, and the rest of the reply after it.
        QCOMPARE(shown.filter(QRegularExpression(QStringLiteral("^( [0-9A-F]{2}){6}$"))).size(), 1);
        QCOMPARE(ui.lblErrCounter->text(), QStringLiteral("1"));
        for (int read = 1; read <= 2; ++read) {
            rw.click(ui.comDoOnce);
            QTRY_COMPARE(sim.standardError().count(ReadRequest), read);
            QTRY_COMPARE(rw.w->lamp(), frmMain::Lamp::Green);
            QCOMPARE(ui.lblCounter->text(), QString::number(read));
            QCOMPARE(ui.lblErrCounter->text(), QString::number(read + 1));
        }
        QCOMPARE(rw.values().at(1), Defaults.at(1));
        QVERIFY(rw.boxes.shown.isEmpty());
    }

    // A sensor that answers late: the address reply and the read's reply
    // meet in one buffer. The read's values are shown, all of them.
    void lateAddressReplyBeforeARead()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--address", "7", "--delay-ms", "400"}), qPrintable(sim.errorString()));
        RealWindow rw(sim.linkPath());
        rw.click(rw.ui().cmdReadAdd);
        QTRY_COMPARE(rw.ui().txtStationID->text(), QStringLiteral("7"));
        for (QLineEdit *e : rw.ui().txtValue)
            e->clear();
        rw.click(rw.ui().cmdReadAdd);
        QTest::qWait(100);
        rw.click(rw.ui().comDoOnce);
        QCOMPARE(rw.ui().txtCommand->toPlainText(), QStringLiteral("07 03 00 00 00 05 85 AF "));
        QTRY_COMPARE_WITH_TIMEOUT(rw.values().mid(0, 5), Defaults, 3000);
        QCOMPARE(rw.w->lamp(), frmMain::Lamp::Green);
        QVERIFY(rw.boxes.shown.isEmpty());
    }

    // Noise on an open line before anything was asked: shown, and the lamp
    // stays as start-up left it.
    void noiseBeforeAnyRequest()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--fault", "idle-noise"}), qPrintable(sim.errorString()));
        RealWindow rw(sim.linkPath());
        QVERIFY(rw.comm->portOpen());
        QTRY_VERIFY(rw.ui().lblErrCounter->text().toInt() >= 5);
        QVERIFY(!rw.ui().txtState->toPlainText().isEmpty());
        QCOMPARE(rw.w->lamp(), frmMain::Lamp::Red);
        QCOMPARE(rw.values().mid(0, 5), Initial);
        QCOMPARE(rw.ui().txtStationID->text(), QStringLiteral("1"));
    }
};

QTEST_MAIN(TestE2eFaults)
#include "tst_e2e_faults.moc"
