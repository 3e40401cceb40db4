// The companion's line on a pty the test plays: the exchange of a reply in
// pieces, the line settings, and each way a wait ends (deadline, stop from
// another thread, the other end gone).
#include <QElapsedTimer>
#include <QtTest>

#include <termios.h>
#include <thread>

#include "exchange.h"
#include "hex_bytes.h"
#include "port.h"
#include "pty_pair.h"
#include "reading.h"
#include "stop.h"

using namespace cli;
using namespace std::chrono_literals;

class TestPort : public QObject
{
    Q_OBJECT
private slots:
    // The sensor answers in two pieces 30 ms apart, after a stale byte that
    // the exchange drops before it sends.
    void exchangeGathersAReply()
    {
        PtyPair pty;
        QVERIFY(pty.ok());
        Port port(resolvePort(pty.slave()));
        QVERIFY2(port.open(9600), qPrintable(port.openFailure().text));
        pty.write(hexBytes("01 03 02 00 07 F9 86")); // a late reply to an earlier read
        QTest::qWait(20);
        const QByteArray reply = hexBytes("01 03 0A 09 E6 15 9A 00 00 00 00 25 80 F6 F7");
        QByteArray request(8, 0);
        std::thread sensor([&] {
            // Plain calls: no test macro off the test's thread.
            pollfd p{pty.master(), POLLIN, 0};
            for (ssize_t got = 0, n; got < 8 && ::poll(&p, 1, 2000) > 0; got += n)
                if ((n = ::read(pty.master(), request.data() + got, std::size_t(8 - got))) <= 0)
                    break;
            [[maybe_unused]] ssize_t w = ::write(pty.master(), reply.constData(), 6);
            std::this_thread::sleep_for(30ms);
            w = ::write(pty.master(), reply.constData() + 6, std::size_t(reply.size() - 6));
        });
        WireOptions options;
        Exchange exchange(port, options);
        const Outcome o = exchange.send(readingRequest(1), 0);
        sensor.join();
        QCOMPARE(request, hexBytes("01 03 00 00 00 05 85 C9"));
        QCOMPARE(int(o.kind), int(Outcome::Answer));
        QCOMPARE(o.reply, reply);
        QCOMPARE(o.received, reply);
        QCOMPARE(readingFrom(o.reply).text(0), QStringLiteral("25.34"));
    }

    // Raw 8N1 at the rate asked, without flow control, and the rate changed
    // on the open line; the line as it was once the port is closed.
    void lineSettings()
    {
        PtyPair pty;
        QVERIFY(pty.ok());
        const auto line = [&] {
            termios t{};
            const int fd = ::open(pty.slave().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            tcgetattr(fd, &t);
            ::close(fd);
            return t;
        };
        termios t = line();
        const speed_t before = cfgetospeed(&t);
        Port port(resolvePort(pty.slave()));
        QVERIFY(port.open(4800));
        t = line();
        QCOMPARE(cfgetospeed(&t), speed_t(B4800));
        QCOMPARE(t.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), tcflag_t(CS8));
        QCOMPARE(t.c_lflag & (ICANON | ECHO), tcflag_t(0));
        QCOMPARE(t.c_iflag & (IXON | IXOFF), tcflag_t(0));
        QVERIFY(port.setRate(19200));
        QCOMPARE(cfgetospeed(&(t = line())), speed_t(B19200));
        QVERIFY(!port.setRate(12345));
        QCOMPARE(port.rate(), 19200);
        port.close();
        QCOMPARE(cfgetospeed(&(t = line())), before);
    }

    // Each way a read ends: with nothing by the deadline, and at once for a
    // stop raised from another thread (a poller told to stop), whatever
    // deadline is left.
    void readEnds_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("deadline") << false;
        QTest::newRow("stop from another thread") << true;
    }
    void readEnds()
    {
        QFETCH(bool, stop);
        PtyPair pty;
        QVERIFY(pty.ok());
        Port port(resolvePort(pty.slave()));
        QVERIFY(port.open(9600));
        Stop s;
        std::thread raiser([&] {
            std::this_thread::sleep_for(100ms);
            if (stop)
                s.raise();
        });
        QElapsedTimer t;
        t.start();
        QByteArray got;
        const Port::Read r = port.read(got, Port::Clock::now() + (stop ? 10s : 150ms), s);
        const qint64 took = t.elapsed();
        raiser.join();
        QCOMPARE(int(r), int(stop ? Port::Read::Stopped : Port::Read::Timeout));
        QVERIFY2(took >= (stop ? 100 : 150) && took < 2000, qPrintable(QString::number(took)));
        QVERIFY(got.isEmpty());
        QVERIFY(port.isOpen());
        // Raised, it stays raised: the next wait ends at once.
        if (stop)
            QCOMPARE(int(port.read(got, Port::Clock::now() + 10s, s)), int(Port::Read::Stopped));
    }

    // The other end goes away, as a pulled adapter: the wait ends, the port
    // is closed, and the exchange says so.
    void hangUpIsLost()
    {
        PtyPair pty;
        QVERIFY(pty.ok());
        Port port(resolvePort(pty.slave()));
        QVERIFY(port.open(9600));
        std::thread puller([&] {
            std::this_thread::sleep_for(50ms);
            pty.closeMaster();
        });
        Stop s;
        QByteArray got;
        const Port::Read r = port.read(got, Port::Clock::now() + 5s, s);
        puller.join();
        QCOMPARE(int(r), int(Port::Read::Lost));
        QVERIFY(!port.isOpen());
        WireOptions options;
        QCOMPARE(int(Exchange(port, options, s).send(readingRequest(1), 3).kind), int(Outcome::PortLost));
    }
};

QTEST_GUILESS_MAIN(TestPort)
#include "tst_port.moc"
