// The Win32 serial control against ht7250-sim behind Wine's COM ports;
// tests/windows/win_serial_harness.sh starts the simulators and maps the
// ports (see there for which COM number plays what).
#include <QElapsedTimer>
#include <QSaveFile>
#include <QtTest>

#include "crc16.h"
#include "hex_bytes.h"
#include "settings_text.h"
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

// The first of the parts that stty -a does not show as a word; empty when
// it shows them all.
QString missingFrom(const QString &stty, const QStringList &parts)
{
    for (const QString &part : parts) {
        const QRegularExpression word(QStringLiteral("(^|\\s)") + QRegularExpression::escape(part) + QStringLiteral("(\\s|$)"));
        if (!stty.contains(word))
            return part;
    }
    return {};
}

// How long emptying the input takes, in milliseconds.
qint64 msToEmpty(SerialControl &control)
{
    QElapsedTimer t;
    t.start();
    control.setInBufferCount(0);
    return t.elapsed();
}

bool underWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The control over a driver with quirks real ones show, each switched on
// by a test; with none it is the control itself.
class QuirkyDriver : public WinSerialControl
{
public:
    using WinSerialControl::WinSerialControl;
    bool failsStatus = false;   // ClearCommError fails on every call, as some virtual ports' do
    bool neverEnds = false;     // a cancelled transfer never ends
    bool holdsLongReads = false; // a read of more than a byte never ends, whatever waits
    bool refusesLine = false;   // SetCommState refuses every line
    bool purgeAborts = false;   // a purge of the input aborts the read in flight too

protected:
    bool applyLine(const LineSettings &line) override
    {
        if (!refusesLine)
            return WinSerialControl::applyLine(line);
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    BOOL clearCommError(DWORD *errors, COMSTAT *status) override
    {
        if (!failsStatus)
            return WinSerialControl::clearCommError(errors, status);
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BOOL readFile(void *buffer, DWORD size, OVERLAPPED *ov) override
    {
        if (!holdsLongReads || size == 1)
            return WinSerialControl::readFile(buffer, size, ov);
        ov->Internal = STATUS_PENDING;
        ResetEvent(ov->hEvent);
        SetLastError(ERROR_IO_PENDING);
        return FALSE;
    }
    void cancelIo(OVERLAPPED *ov) override
    {
        if (!neverEnds)
            WinSerialControl::cancelIo(ov);
    }
    void purgeComm(DWORD flags) override
    {
        WinSerialControl::purgeComm(flags);
        if (purgeAborts && (flags & PURGE_RXCLEAR))
            WinSerialControl::cancelIo(nullptr);
    }
};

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
    QuirkyDriver control;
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

    // The cause of a failed open, which the window's message leaves out and
    // the companion prints, in the system's words.
    void openFailureCause_data()
    {
        QTest::addColumn<QString>("role"); // the COM number's variable
        QTest::addColumn<bool>("refusesLine");
        QTest::addColumn<QString>("cause"); // a pattern
        QTest::newRow("absent") << "HT_WIN_COM_FREE" << false
                                << "port absent, no such port on this PC: .+ \\(error 2\\)";
        // Under Wine a COM port mapped to a missing path opens, and its
        // first serial call fails.
        QTest::newRow("mapped to nothing") << "HT_WIN_COM_ABSENT" << false
                                           << "not a serial port, its driver takes no serial settings: .+ \\(error 1\\)";
        QTest::newRow("settings refused") << "HT_WIN_COM_PLAIN" << true
                                          << "settings refused by the driver \\(9600,N,8,1\\): .+ \\(error 87\\)";
    }
    void openFailureCause()
    {
        QFETCH(QString, role);
        QFETCH(bool, refusesLine);
        QFETCH(QString, cause);
        const int com = comFor(qPrintable(role));
        Port p(com);
        p.control.refusesLine = refusesLine;
        QVERIFY(!p.control.setPortOpen(true));
        QVERIFY(!p.control.portOpen());
        const QString why = p.control.lastOpenFailure();
        QVERIFY2(QRegularExpression(QLatin1Char('^') + cause + QLatin1Char('$')).match(why).hasMatch(), qPrintable(why));
        QVERIFY(p.events.isEmpty());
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
        const QString missing = missingFrom(stty, line);
        QVERIFY2(missing.isEmpty(), qPrintable(missing + " not in: " + stty));
        // Closed, a text is judged by the same rule.
        QVERIFY(p.control.setPortOpen(false));
        QCOMPARE(p.control.setSettings(text), accepted);
    }

    // The DCB each line gives, field by field: its own four, and the rest
    // the same for every line, so nothing is kept from the port's last user.
    void dcb_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("byteSize");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("stopBits");
        QTest::newRow("9600,N,8,1") << "9600,N,8,1" << 9600 << 8 << NOPARITY << ONESTOPBIT;
        QTest::newRow("19200,N,8,1") << "19200,N,8,1" << 19200 << 8 << NOPARITY << ONESTOPBIT;
        QTest::newRow("2400,N,8,1") << "2400,N,8,1" << 2400 << 8 << NOPARITY << ONESTOPBIT;
        QTest::newRow("4800,E,7,2") << "4800,E,7,2" << 4800 << 7 << EVENPARITY << TWOSTOPBITS;
        QTest::newRow("9600,o,8,1") << "9600,o,8,1" << 9600 << 8 << ODDPARITY << ONESTOPBIT;
        QTest::newRow("9600,M,8,1") << "9600,M,8,1" << 9600 << 8 << MARKPARITY << ONESTOPBIT;
        QTest::newRow("9600,S,8,1") << "9600,S,8,1" << 9600 << 8 << SPACEPARITY << ONESTOPBIT;
        QTest::newRow("110,N,5,1.5") << "110,N,5,1.5" << 110 << 5 << NOPARITY << ONE5STOPBITS;
    }
    void dcb()
    {
        QFETCH(QString, text);
        QFETCH(int, baud);
        QFETCH(int, byteSize);
        QFETCH(int, parity);
        QFETCH(int, stopBits);
        const auto line = parseSettingsText(text.toStdString());
        QVERIFY(line);
        const DCB d = dcbForLine(*line);
        QCOMPARE(int(d.DCBlength), int(sizeof(DCB)));
        QCOMPARE(int(d.BaudRate), baud);
        QCOMPARE(int(d.ByteSize), byteSize);
        QCOMPARE(int(d.Parity), parity);
        QCOMPARE(int(d.StopBits), stopBits);
        QCOMPARE(bool(d.fParity), parity != NOPARITY);
        QCOMPARE(int(d.fBinary), 1);
        // No flow control of any kind; DTR and RTS up.
        QCOMPARE(int(d.fOutxCtsFlow), 0);
        QCOMPARE(int(d.fOutxDsrFlow), 0);
        QCOMPARE(int(d.fDsrSensitivity), 0);
        QCOMPARE(int(d.fOutX), 0);
        QCOMPARE(int(d.fInX), 0);
        QCOMPARE(int(d.fTXContinueOnXoff), 1);
        QCOMPARE(int(d.fDtrControl), DTR_CONTROL_ENABLE);
        QCOMPARE(int(d.fRtsControl), RTS_CONTROL_ENABLE);
        // Every byte comes as it is, and a line error does not stop the port.
        QCOMPARE(int(d.fErrorChar), 0);
        QCOMPARE(int(d.fNull), 0);
        QCOMPARE(int(d.fAbortOnError), 0);
        QCOMPARE(int(d.ErrorChar), 0);
        QCOMPARE(int(d.EofChar), 0);
        QCOMPARE(int(d.EvtChar), 0);
        // What SetCommState checks even with XON/XOFF off: two different
        // characters, the usual ones, and limits well inside a 4096-byte
        // buffer, the size drivers start with.
        QCOMPARE(int(d.XonChar), 0x11);
        QCOMPARE(int(d.XoffChar), 0x13);
        QVERIFY(d.XonLim > 0 && d.XoffLim > 0 && d.XonLim + d.XoffLim <= 4096 / 2);
        QCOMPARE(int(d.wReserved), 0);
        QCOMPARE(int(d.wReserved1), 0);
        QCOMPARE(int(d.fDummy2), 0);
    }

    // Another program left the port with flow control on, odd parity and
    // both flow characters 0: the open sets every field anew.
    void leftoversOfTheLastProgram()
    {
        const int com = comFor("HT_WIN_COM_PLAIN");
        const QString device = QStringLiteral("\\\\.\\COM%1").arg(com);
        const HANDLE other = CreateFileW(reinterpret_cast<const wchar_t *>(device.utf16()),
                                         GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        QVERIFY(other != INVALID_HANDLE_VALUE);
        DCB left{};
        left.DCBlength = sizeof left;
        QVERIFY(GetCommState(other, &left));
        left.fOutX = left.fInX = TRUE;
        left.XonChar = left.XoffChar = 0;
        left.fOutxCtsFlow = TRUE;
        left.fRtsControl = RTS_CONTROL_HANDSHAKE;
        left.Parity = ODDPARITY;
        left.fParity = TRUE;
        const bool took = SetCommState(other, &left);
        CloseHandle(other);
        QVERIFY(took);
        const QString link = qEnvironmentVariable("HT_WIN_LINK_PLAIN");
        const QString before = sttyOf(link);
        QVERIFY2(before.contains(QLatin1String(" ixon")) && before.contains(QLatin1String(" crtscts")),
                 qPrintable("the other program's line did not take: " + before));

        Port p(com, true);
        QVERIFY(p.control.setPortOpen(true));
        const QString stty = sttyOf(link);
        const QString missing = missingFrom(stty, {"-ixon", "-ixoff", "-crtscts", "-parodd", "-inpck",
                                                   "start = ^Q;", "stop = ^S;"});
        QVERIFY2(missing.isEmpty(), qPrintable(missing + " not in: " + stty));
        p.control.setRThreshold(15);
        QVERIFY(p.control.setOutput(Request));
        QTRY_COMPARE(p.got, Reply);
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

    // Emptying the input on a quiet line, and with a reply the event loop
    // has not seen yet, over a driver that never ends a cancelled read, or
    // one whose purge aborts the read: the call returns at once, what
    // waited is gone, and the next reply arrives whole. (A wait without a
    // bound hangs here, and in driverNeverEnds, until CTest's time-out.)
    void emptyingInput_data()
    {
        QTest::addColumn<bool>("replyWaiting");
        QTest::addColumn<bool>("purgeAborts");
        QTest::newRow("quiet line") << false << false;
        QTest::newRow("a reply waiting") << true << false;
        QTest::newRow("quiet line, the purge aborts the read") << false << true;
        QTest::newRow("a reply waiting, the purge aborts the read") << true << true;
    }
    void emptyingInput()
    {
        QFETCH(bool, replyWaiting);
        QFETCH(bool, purgeAborts);
        Port p(comFor("HT_WIN_COM_PLAIN"), true);
        p.control.neverEnds = !purgeAborts;
        p.control.purgeAborts = purgeAborts;
        QVERIFY(p.control.setPortOpen(true));
        p.control.setRThreshold(1);
        if (replyWaiting) {
            QVERIFY(p.control.setOutput(Request));
            QThread::msleep(300); // the reply arrives while the event loop stands
        } else {
            QTest::qWait(100);
        }
        const qint64 ms = msToEmpty(p.control);
        QVERIFY2(ms < 100, qPrintable(QString::number(ms) + " ms to empty"));
        QTest::qWait(300);
        QVERIFY(p.events.isEmpty());
        QCOMPARE(p.control.input(), QByteArray());

        p.control.setRThreshold(15);
        QVERIFY(p.control.setOutput(Request));
        QTRY_COMPARE(p.got, Reply);
        QCOMPARE(p.events.size(), 1);
        QVERIFY(p.control.portOpen());
        p.control.neverEnds = false;
    }

    // A driver that fails every status query, as some virtual ports' do:
    // the port stays open and the replies arrive whole.
    void failingStatusQuery()
    {
        Port p(comFor("HT_WIN_COM_PLAIN"), true);
        p.control.failsStatus = true;
        QVERIFY(p.control.setPortOpen(true));
        p.control.setRThreshold(15);
        for (int i = 0; i < 2; ++i) {
            p.got.clear();
            QVERIFY(p.control.setOutput(Request));
            QTRY_COMPARE(p.got, Reply);
            p.control.setInBufferCount(0);
        }
        QTest::qWait(100);
        QCOMPARE(p.events, (QList<int>{SerialControl::Receive, SerialControl::Receive}));
        QVERIFY(p.control.portOpen());
    }

    // A driver that never ends a cancelled transfer: a close with the read
    // in flight, and emptying over a longer read the driver holds, return
    // within the bound; the port reads closed after one loss event, and
    // opens again as new.
    void driverNeverEnds_data()
    {
        QTest::addColumn<bool>("emptying");
        QTest::newRow("close") << false;
        QTest::newRow("emptying over a held read") << true;
    }
    void driverNeverEnds()
    {
        QFETCH(bool, emptying);
        Port p(comFor("HT_WIN_COM_PLAIN"), true);
        p.control.neverEnds = true;
        p.control.holdsLongReads = emptying;
        QVERIFY(p.control.setPortOpen(true));
        if (emptying) {
            p.control.setRThreshold(15);
            QVERIFY(p.control.setOutput(Request));
            QTest::qWait(300); // the first byte came, the rest waits behind the held read
            QVERIFY(p.events.isEmpty());
            const qint64 ms = msToEmpty(p.control);
            QVERIFY2(ms < 100, qPrintable(QString::number(ms) + " ms to empty"));
        } else {
            QTest::qWait(100);
            QElapsedTimer t;
            t.start();
            QVERIFY(p.control.setPortOpen(false));
            QVERIFY2(t.elapsed() < 2 * WinSerialControl::EndBoundMs,
                     qPrintable(QString::number(t.elapsed()) + " ms to close"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(p.events, QList<int>{SerialControl::PortLost}, 5000);
        QVERIFY(!p.control.portOpen());
        QTest::qWait(300);
        QCOMPARE(p.events.size(), 1);

        p.control.neverEnds = false;
        p.control.holdsLongReads = false;
        QVERIFY(p.control.setPortOpen(true));
        p.events.clear();
        p.control.setRThreshold(15);
        QVERIFY(p.control.setOutput(Request));
        QTRY_COMPARE(p.got, Reply);
        QCOMPARE(p.events, QList<int>{SerialControl::Receive});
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
