// The receive side's state on its own: what each receive event's bytes come
// to and what the port is told next, event after event, with no window.
#include <QtTest>

#include "frames.h"
#include "hex_bytes.h"
#include "reply_wait.h"

namespace {

// Replies with CRCs from pymodbus (utilities.computeCRC).
const QByteArray AddressReply = hexBytes("07 03 02 00 07 71 86");
const QByteArray ReadReply = hexBytes("01 03 0A 09 E6 15 9A 00 00 00 00 25 80 F6 F7");
const QByteArray WriteEcho = hexBytes("09 06 0A 00 00 96 0B 34");

// One event as the port sees it: "reply at K" (the whole awaited reply, the
// buffer emptied), "gather N" (N bytes missing, nothing emptied), "none"
// (the buffer emptied, nothing found); "+ rearm T" when the threshold goes
// back to the request's.
QString outcome(const ReplyWait::Taken &t)
{
    QString s = t.replyAt ? QStringLiteral("reply at %1").arg(*t.replyAt)
                : t.emptyBuffer ? QStringLiteral("none")
                                : QStringLiteral("gather %1").arg(t.threshold.value_or(-1));
    if (t.emptyBuffer && t.threshold)
        s += QStringLiteral(" + rearm %1").arg(*t.threshold);
    return s;
}

} // namespace

class TestReplyWait : public QObject
{
    Q_OBJECT
private slots:
    void events_data()
    {
        QTest::addColumn<QString>("request"); // read, address, write
        QTest::addColumn<bool>("awaiting");
        QTest::addColumn<QByteArrayList>("takes");
        QTest::addColumn<QStringList>("outcomes");
        QTest::addColumn<QByteArray>("lastShown");

        QTest::newRow("read, whole") << "read" << true << QByteArrayList{ReadReply}
                                     << QStringList{"reply at 0"} << ReadReply;
        QTest::newRow("address, six then one")
            << "address" << true << QByteArrayList{AddressReply.left(6), AddressReply.mid(6)}
            << QStringList{"gather 1", "reply at 0 + rearm 6"} << AddressReply;
        // Any station may answer a write to 250: the last byte may begin its echo.
        QTest::newRow("write echo, six then two, bad CRC")
            << "write" << true << QByteArrayList{WriteEcho.left(6), hexBytes("0B 35")}
            << QStringList{"gather 2", "gather 7"} << WriteEcho.left(7) + hexBytes("35");
        QTest::newRow("read, a stale address reply in front")
            << "read" << true << QByteArrayList{AddressReply + ReadReply}
            << QStringList{"reply at 7"} << AddressReply + ReadReply;
        // What was gathered leads the next take; the stale frame ahead of it is gone.
        QTest::newRow("read, stale frame and a start, then the rest")
            << "read" << true << QByteArrayList{AddressReply + ReadReply.left(8), ReadReply.mid(8)}
            << QStringList{"gather 7", "reply at 0 + rearm 15"} << ReadReply;
        QTest::newRow("read, noise") << "read" << true << QByteArrayList{hexBytes("99 88 77 66 55 44")}
                                     << QStringList{"none"} << hexBytes("99 88 77 66 55 44");
        // Before any request nothing is awaited: nothing is gathered either.
        QTest::newRow("nothing awaited, the start of a reply")
            << "read" << false << QByteArrayList{ReadReply.left(6), ReadReply.mid(6)}
            << QStringList{"none", "none"} << ReadReply.mid(6);
        QTest::newRow("read, a second whole reply is found again")
            << "read" << true << QByteArrayList{ReadReply, ReadReply}
            << QStringList{"reply at 0", "reply at 0"} << ReadReply;
    }
    void events()
    {
        QFETCH(QString, request);
        QFETCH(bool, awaiting);
        QFETCH(QByteArrayList, takes);
        QFETCH(QStringList, outcomes);
        QFETCH(QByteArray, lastShown);

        const modbus::Frame frame = modbus::withCrc(
            request == QLatin1String("read")      ? modbus::readRequest(1, 3, 0, 5)
            : request == QLatin1String("address") ? modbus::addressReadRequest()
                                                  : modbus::parameterWriteRequest(0, 150));
        const int threshold = request == QLatin1String("read") ? 15 : 6;
        ReplyWait wait;
        wait.expect(modbus::awaitedReply(frame));
        wait.arm(threshold);

        QStringList seen;
        QByteArray shown;
        for (const QByteArray &take : takes) {
            const ReplyWait::Taken t = wait.take(take, awaiting);
            seen << outcome(t);
            shown = t.bytes;
            QCOMPARE(wait.gathering(), !t.emptyBuffer);
        }
        QCOMPARE(seen, outcomes);
        QCOMPARE(shown, lastShown);
        QCOMPARE(wait.armedThreshold(), threshold);
    }

    // Arming afresh, as the next request or a port choice does, drops what
    // was gathered: the rest of an old reply is not taken for a new one.
    void armingDropsTheGathered()
    {
        ReplyWait wait;
        wait.expect(modbus::awaitedReply(modbus::withCrc(modbus::readRequest(1, 3, 0, 5))));
        wait.arm(15);
        QCOMPARE(outcome(wait.take(ReadReply.left(6), true)), QStringLiteral("gather 9"));
        wait.arm(1);
        QVERIFY(!wait.gathering());
        const ReplyWait::Taken t = wait.take(ReadReply.mid(6), true);
        QCOMPARE(t.bytes, ReadReply.mid(6));
        QCOMPARE(outcome(t), QStringLiteral("none"));
        QCOMPARE(wait.armedThreshold(), 1);
    }
};

QTEST_APPLESS_MAIN(TestReplyWait)
#include "tst_reply_wait.moc"
