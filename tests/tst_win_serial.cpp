// The Win32 serial control against ht7250-sim behind Wine's COM ports;
// tests/windows/win_serial_harness.sh starts the simulators and maps the
// ports (see there for which COM number plays what).
#include <QElapsedTimer>
#include <QSaveFile>
#include <QtTest>

#include "crc16.h"
#include "hex_bytes.h"
#include "system_ports.h"
#include "win_serial_control.h"

namespace {

int comFor(const char *role)
{
    return qEnvironmentVariableIntValue(role);
}

// Read the five registers at address 1, and the simulator's answer to it.
const QByteArray Request = hexBytes("01 03 00 00 00 05 85 C9");

QByteArray withCrc(QByteArray frame)
{
    const auto crc = modbus::crc16(reinterpret_cast<const std::uint8_t *>(frame.constData()), std::size_t(frame.size()));
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

// 25.34 ℃, 55.30 %Rh, no offsets, 9600 baud: the simulator's defaults.
const QByteArray Reply = withCrc(hexBytes("01 03 0A 09 E6 15 9A 00 00 00 00 25 80"));

// The line as Linux holds it: stty -a of the pty, through the harness's
// files (see there why not a program started from here).
QString sttyOf(const QString &unixLink)
{
    const auto windowsPath = [](QString unix) { return QStringLiteral("Z:") + unix.replace(QLatin1Char('/'), QLatin1Char('\\')); };
    const QString dir = windowsPath(qEnvironmentVariable("HT_WIN_STTY_DIR"));
    const QString name = QFileInfo(unixLink).fileName();
    QFile answer(dir + QLatin1Char('\\') + name + QStringLiteral(".stty"));
    answer.remove();
    QSaveFile ask(dir + QLatin1Char('\\') + name + QStringLiteral(".stty-ask"));
    if (!ask.open(QIODevice::WriteOnly) || ask.write(unixLink.toLocal8Bit()) < 0 || !ask.commit())
        return QStringLiteral("(could not ask: %1)").arg(ask.errorString());
    QElapsedTimer t;
    t.start();
    while (!answer.exists() && t.elapsed() < 10000)
        QTest::qWait(20);
    if (!answer.open(QIODevice::ReadOnly))
        return QStringLiteral("(no answer from the harness: %1)").arg(answer.errorString());
    return QString::fromLocal8Bit(answer.readAll());
}

bool underWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// A control on one COM port that logs its events; with `take` it reads
// the waiting bytes at each receive event, as the window does.
struct Port
{
    explicit Port(int com, bool take = false) : control(&deviceForComHere)
    {
        control.setOnComm([this, take] {
            events.append(control.commEvent());
            if (take && control.commEvent() == SerialControl::Receive)
                got += control.input();
        });
        control.setCommPort(com);
    }
    WinSerialControl control;
    QList<int> events;
    QByteArray got;
};

} // namespace

class TestWinSerial : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!comFor("HT_WIN_COM_PLAIN"))
            QSKIP("needs the simulators: run through tests/windows/win_serial_harness.sh");
    }

    void openAndClose()
    {
        Port a(comFor("HT_WIN_COM_PLAIN"));
        QVERIFY(a.control.setPortOpen(true));
        QVERIFY(a.control.portOpen());
        QCOMPARE(a.control.deviceName(), QStringLiteral("\\\\.\\COM%1").arg(comFor("HT_WIN_COM_PLAIN")));
        QVERIFY(!a.control.setPortOpen(true));   // already open
        QVERIFY(!a.control.setCommPort(comFor("HT_WIN_COM_BURST"))); // not while open

        Port b(comFor("HT_WIN_COM_PLAIN"));
        const bool refused = !b.control.setPortOpen(true);
        // Windows' serial drivers refuse a second open. Wine does not: its
        // server checks the share mode of files only. Seen under Wine 8.0
        // with share mode 0 twice: C:\share-test.txt refused the second
        // open (ERROR_SHARING_VIOLATION), \\.\COM7 on a pty opened twice.
        if (underWine())
            QEXPECT_FAIL("", "Wine lets a second handle open a serial device", Continue);
        QVERIFY(refused);
        b.control.setPortOpen(false);
        QVERIFY(!b.control.portOpen());

        QVERIFY(a.control.setPortOpen(false));
        QVERIFY(!a.control.portOpen());
        QVERIFY(!a.control.setOutput(Request));
        QVERIFY(b.control.setPortOpen(true)); // free again

        Port absent(comFor("HT_WIN_COM_ABSENT"));
        QVERIFY(!absent.control.setPortOpen(true));
        QVERIFY(!absent.control.portOpen());
        WinSerialControl nothing([](int) { return QString(); }); // nothing behind the number
        QVERIFY(!nothing.setPortOpen(true));
        QVERIFY(a.events.isEmpty() && b.events.isEmpty() && absent.events.isEmpty());
    }

    // Texts the Linux side refuses are refused; an accepted one reaches the
    // kernel's line settings, and a refused one leaves them alone.
    void settings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("line"); // what stty -a must show after
        // Linux's pty driver holds neither CS7 nor PARENB (it forces cs8
        // -parenb), so parity shows as the input check and the odd flag.
        const QStringList at9600{"speed 9600 baud;", "-cstopb", "-parodd", "-inpck"};
        QTest::newRow("19200") << "19200,N,8,1" << true << QStringList{"speed 19200 baud;", "-cstopb", "-parodd", "-inpck"};
        QTest::newRow("2400") << "2400,N,8,1" << true << QStringList{"speed 2400 baud;"};
        QTest::newRow("even 7 2") << "4800,E,7,2" << true << QStringList{"speed 4800 baud;", "cstopb", "-parodd", "inpck"};
        QTest::newRow("odd, lower case") << "9600,o,8,1" << true << QStringList{"speed 9600 baud;", "parodd", "inpck"};
        QTest::newRow("three fields") << "19200,N,8" << false << at9600;
        QTest::newRow("word") << "fast" << false << at9600;
        QTest::newRow("empty") << "" << false << at9600;
        QTest::newRow("nine data bits") << "19200,N,9,1" << false << at9600;
        QTest::newRow("parity X") << "19200,X,8,1" << false << at9600;
        QTest::newRow("blank") << " 19200,N,8,1" << false << at9600;
        QTest::newRow("leading zero") << "019200,N,8,1" << false << at9600;
    }
    void settings()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QStringList, line);
        Port p(comFor("HT_WIN_COM_PLAIN"));
        QVERIFY(p.control.setSettings(QStringLiteral("9600,N,8,1")));
        QVERIFY(p.control.setPortOpen(true));
        QCOMPARE(p.control.setSettings(text), accepted);
        const QString stty = sttyOf(qEnvironmentVariable("HT_WIN_LINK_PLAIN"));
        for (const QString &part : line) {
            const QRegularExpression word(QStringLiteral("(^|\\s)") + QRegularExpression::escape(part) + QStringLiteral("(\\s|$)"));
            QVERIFY2(stty.contains(word), qPrintable(part + " not in: " + stty));
        }
        // Closed, a text is judged by the same rule.
        QVERIFY(p.control.setPortOpen(false));
        QCOMPARE(p.control.setSettings(text), accepted);
    }

    // The simulator's 15-byte reply against thresholds around it.
    void threshold_data()
    {
        QTest::addColumn<int>("threshold");
        QTest::addColumn<int>("minEvents");
        QTest::addColumn<int>("maxEvents");
        QTest::newRow("one above") << 16 << 0 << 0;
        QTest::newRow("at") << 15 << 1 << 1;
        QTest::newRow("one byte") << 1 << 1 << 15; // once for each piece the reply came in
        QTest::newRow("zero: never") << 0 << 0 << 0;
    }
    void threshold()
    {
        QFETCH(int, threshold);
        QFETCH(int, minEvents);
        QFETCH(int, maxEvents);
        Port p(comFor("HT_WIN_COM_PLAIN"), true);
        QVERIFY(p.control.setPortOpen(true));
        p.control.setRThreshold(threshold);
        QVERIFY(p.control.setOutput(Request));
        if (minEvents > 0)
            QTRY_COMPARE(p.got, Reply);
        QTest::qWait(300);
        QVERIFY2(p.events.size() >= minEvents && p.events.size() <= maxEvents,
                 qPrintable(QString::number(p.events.size()) + " events"));
        for (int e : p.events)
            QCOMPARE(e, int(SerialControl::Receive));
        if (minEvents == 0)
            QCOMPARE(p.control.input(), Reply); // it came, and waits
        QCOMPARE(p.control.input(), QByteArray());
    }

    // Arming over bytes that already wait: the event comes from the event
    // loop, not inside the call.
    void armedOverWaitingBytes()
    {
        Port p(comFor("HT_WIN_COM_PLAIN"));
        QVERIFY(p.control.setPortOpen(true));
        p.control.setRThreshold(0);
        QVERIFY(p.control.setOutput(Request));
        QTest::qWait(300);
        p.control.setRThreshold(15);
        QVERIFY(p.events.isEmpty());
        QTRY_COMPARE(p.events.size(), 1);
        QCOMPARE(p.events.first(), int(SerialControl::Receive));
        p.control.setRThreshold(16); // not enough: nothing more
        QTest::qWait(100);
        QCOMPARE(p.events.size(), 1);
        QCOMPARE(p.control.input(), Reply);
    }

    // Emptying the input drops what waits, in the driver and in a read that
    // ended before the event loop saw it; what comes after arrives whole.
    void emptyingInput()
    {
        Port p(comFor("HT_WIN_COM_PLAIN"), true);
        QVERIFY(p.control.setPortOpen(true));
        p.control.setRThreshold(1);
        QVERIFY(p.control.setOutput(Request));
        QThread::msleep(300); // the reply arrives while the event loop stands
        p.control.setInBufferCount(0);
        QTest::qWait(300);
        QVERIFY(p.events.isEmpty());
        QCOMPARE(p.control.input(), QByteArray());

        p.control.setRThreshold(15);
        QVERIFY(p.control.setOutput(Request));
        QTRY_COMPARE(p.got, Reply);
        QCOMPARE(p.events.size(), 1);
    }

    // A megabyte of noise right after the reply: every byte arrives, in
    // order after the reply, while the event loop keeps turning.
    void burst()
    {
        const int burstBytes = qEnvironmentVariableIntValue("HT_WIN_BURST_BYTES");
        QVERIFY(burstBytes > 0);
        Port p(comFor("HT_WIN_COM_BURST"), true);
        QVERIFY(p.control.setPortOpen(true));
        p.control.setRThreshold(1);
        qint64 longestTurn = 0;
        QElapsedTimer sinceTick;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestTurn = qMax(longestTurn, sinceTick.restart());
        });
        sinceTick.start();
        tick.start(5);
        QVERIFY(p.control.setOutput(Request));
        QTRY_COMPARE_WITH_TIMEOUT(p.got.size(), Reply.size() + burstBytes, 20000);
        QCOMPARE(p.got.left(Reply.size()), Reply);
        QVERIFY2(longestTurn < 500, qPrintable(QString::number(longestTurn) + " ms without a timer tick"));
        for (int e : p.events)
            QCOMPARE(e, int(SerialControl::Receive));

        // The line still serves requests after it.
        p.got.clear();
        p.control.setRThreshold(15);
        QTest::qWait(50); // the simulator drops what came within its frame gap
        QVERIFY(p.control.setOutput(Request));
        QTRY_COMPARE(p.got, Reply);
    }

    // Nobody reads the line: a big write returns at once and the window
    // goes on; emptying the output side aborts it without a fault, and
    // closing does not hang on it.
    void writeNeverBlocks()
    {
        Port p(comFor("HT_WIN_COM_STALLED"));
        QVERIFY(p.control.setPortOpen(true));
        const QByteArray big(1 << 20, '\x55');
        QElapsedTimer t;
        t.start();
        QVERIFY(p.control.setOutput(big));
        QVERIFY(p.control.setOutput(Request)); // queued behind it
        QVERIFY2(t.elapsed() < 200, qPrintable(QString::number(t.elapsed()) + " ms in setOutput"));
        QTest::qWait(200);
        QVERIFY(p.control.portOpen());
        p.control.setOutBufferCount(0);
        QTest::qWait(200);
        QVERIFY(p.events.isEmpty());
        QVERIFY(p.control.portOpen());
        t.restart();
        QVERIFY(p.control.setPortOpen(false));
        QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed()) + " ms to close"));
    }

    // The simulator vanishes after its second reply, as an adapter pulled
    // out, and comes back 1.5 s later: one fault event, the port reads
    // closed, and it opens again once the device is back. That second reply
    // itself may come or not: the simulator drops the pty as soon as it
    // sees nothing unread, which can be before the kernel has moved the
    // reply across.
    void vanishAndComeBack()
    {
        Port p(comFor("HT_WIN_COM_VANISH"), true);
        QVERIFY(p.control.setPortOpen(true));
        p.control.setRThreshold(15);
        QVERIFY(p.control.setOutput(Request));
        QTRY_COMPARE(p.got, Reply);
        p.events.clear();
        QVERIFY(p.control.setOutput(Request));
        QTRY_VERIFY_WITH_TIMEOUT(p.events.contains(int(SerialControl::PortLost)), 5000);
        QCOMPARE(p.events.last(), int(SerialControl::PortLost));
        QVERIFY(!p.control.portOpen());
        QTest::qWait(300);
        QCOMPARE(p.events.count(int(SerialControl::PortLost)), 1);
        QCOMPARE(p.events.last(), int(SerialControl::PortLost));
        QVERIFY(!p.control.setOutput(Request));
        QCOMPARE(p.control.input(), QByteArray());

        // QTRY evaluates its condition once more after success, when the
        // port is already open and a second open is refused.
        QTRY_VERIFY_WITH_TIMEOUT(p.control.setPortOpen(true) || p.control.portOpen(), 10000);
        p.got.clear();
        QVERIFY(p.control.setOutput(Request));
        QTRY_COMPARE(p.got, Reply);
    }

    // The port list: the resolver gives COM<n> or HT7250_COM<n>; the list
    // names a port Windows has and leaves a missing one empty ("free").
    void portList()
    {
        const int plain = comFor("HT_WIN_COM_PLAIN");
        QCOMPARE(deviceForComHere(plain), QStringLiteral("COM%1").arg(plain));
        const QStringList names = devicesForComs(25);
        QCOMPARE(names.size(), 25);
        QVERIFY2(!names.at(plain - 1).isEmpty(), "the plain simulator's port is there");
        const int free = comFor("HT_WIN_COM_FREE");
        QVERIFY(free > 0);
        QCOMPARE(names.at(free - 1), QString());

        // Named in the environment: a present port by Windows's name for it,
        // an absent one as given.
        const QString plainName = QStringLiteral("COM%1").arg(plain);
        const QString freeName = QStringLiteral("COM%1").arg(free);
        qputenv("HT7250_COM24", plainName.toLatin1());
        qputenv("HT7250_COM23", freeName.toLatin1());
        const QString named = deviceForComHere(24);
        const QStringList renamed = devicesForComs(25);
        qunsetenv("HT7250_COM24");
        qunsetenv("HT7250_COM23");
        QCOMPARE(named, plainName);
        QCOMPARE(renamed.at(23), names.at(plain - 1)); // the same device, the same name
        QCOMPARE(renamed.at(22), freeName);
    }
};

QTEST_GUILESS_MAIN(TestWinSerial)
#include "tst_win_serial.moc"
