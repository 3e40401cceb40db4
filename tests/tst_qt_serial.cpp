#include <QSignalSpy>
#include <QTemporaryDir>

#include <unistd.h>

#include "hex_bytes.h"
#include "pty_pair.h"
#include "qt_serial_control.h"
#include "system_ports.h"

class TestQtSerial : public QObject
{
    Q_OBJECT
private slots:
    void settingsText()
    {
        QtSerialControl c([](int) { return QString(); });
        QVERIFY(c.setSettings(QStringLiteral("9600,N,8,1")));
        QVERIFY(c.setSettings(QStringLiteral("19200,N,8,1")));
        QVERIFY(!c.setSettings(QStringLiteral("9600,N,8")));
        QVERIFY(!c.setSettings(QStringLiteral("fast")));
        QVERIFY(!c.setSettings(QString()));
    }

    // A failed open says why on the terminal, in the system's words, and
    // of which kind: the companion words each kind, the window's box none.
    void openFailureCause_data()
    {
        QTest::addColumn<QString>("device"); // %1: a folder of the test's own
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("text"); // a pattern
        using Cause = OpenFailure::Cause;
        QTest::newRow("no such device") << "/dev/nonexistent-ht7250" << int(Cause::Absent)
                                        << "port absent, no such device: .+";
        QTest::newRow("/dev/null") << "/dev/null" << int(Cause::NotSerial) << "not a serial port: .+";
        QTest::newRow("a folder") << "%1" << int(Cause::NotSerial) << "not a serial port: .+";
        QTest::newRow("a plain file") << "%1/plain" << int(Cause::NotSerial) << "not a serial port: .+";
        QTest::newRow("a file this user may not write") << "%1/readonly" << int(Cause::Denied)
                                                        << "no permission to open it: .+";
        QTest::newRow("nothing behind the number") << "" << int(Cause::Absent)
                                                   << "no serial device stands behind it";
    }
    void openFailureCause()
    {
        QFETCH(QString, device);
        QFETCH(int, cause);
        QFETCH(QString, text);
        QTemporaryDir dir;
        for (const char *name : {"plain", "readonly"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QFile::setPermissions(dir.filePath(QStringLiteral("readonly")), QFileDevice::ReadOwner);
        if (device.endsWith(QLatin1String("readonly")) && ::geteuid() == 0)
            QSKIP("root may open any file");
        const QString path = device.arg(dir.path());
        QtSerialControl c([&](int) { return path; });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^COM1[ :]")));
        QVERIFY(!c.setPortOpen(true));
        QVERIFY(!c.portOpen());
        QCOMPARE(int(c.openFailure().cause), cause);
        QVERIFY2(QRegularExpression(QLatin1Char('^') + text + QLatin1Char('$')).match(c.lastOpenFailure()).hasMatch(),
                 qPrintable(c.lastOpenFailure()));
        QVERIFY(!c.openFailure().holder.known());
    }

    void exchange()
    {
        PtyPair pty;
        QVERIFY(pty.ok());
        int events = 0;
        QtSerialControl c([&](int n) { return n == 3 ? pty.slave() : QString(); });
        c.setOnComm([&] { ++events; });
        QVERIFY(c.setCommPort(3));
        QVERIFY(c.setSettings(QStringLiteral("9600,N,8,1")));
        QVERIFY(c.setPortOpen(true));
        QVERIFY(c.portOpen());
        QVERIFY(!c.setPortOpen(true)); // already open
        QVERIFY(!c.setCommPort(4));    // not while open
        c.setInputMode(1);
        c.setInputLen(0);

        // The eight request bytes reach the other side as they are.
        c.setRThreshold(15);
        const QByteArray request = hexBytes("01 03 00 00 00 05 85 C9");
        QVERIFY(c.setOutput(request));
        QCOMPARE(pty.read(8), request);

        // Nothing below the threshold; the event once the whole reply waits.
        const QByteArray reply = hexBytes("01 03 0A 09 E6 15 9A FF 9C 00 32 25 80 2A 5C");
        pty.write(reply.left(10));
        QTest::qWait(150); // the event loop takes in what came
        QCOMPARE(events, 0);
        pty.write(reply.mid(10));
        QTRY_COMPARE(events, 1);
        QCOMPARE(c.commEvent(), int(SerialControl::Receive));
        QCOMPARE(c.input(), reply);
        QCOMPARE(c.input(), QByteArray());

        // Threshold 0: bytes wait, no event; clearing the input drops them.
        c.setRThreshold(0);
        pty.write(hexBytes("AA BB CC"));
        QTest::qWait(150); // the event loop takes in what came
        QCOMPARE(events, 1);
        c.setInBufferCount(0);
        c.setRThreshold(1);
        QTest::qWait(150); // the event loop takes in what came
        QCOMPARE(events, 1);
        QCOMPARE(c.input(), QByteArray());

        // Arming over bytes that already wait raises the event from the loop.
        c.setRThreshold(0);
        pty.write(hexBytes("01 02 03 04 05 06"));
        QTest::qWait(150); // the event loop takes in what came
        c.setRThreshold(6);
        QCOMPARE(events, 1); // not inside the call
        QTRY_COMPARE(events, 2);
        QCOMPARE(c.input(), hexBytes("01 02 03 04 05 06"));

        QVERIFY(c.setPortOpen(false));
        QVERIFY(!c.portOpen());
        QVERIFY(!c.setOutput(request));
    }

    // The device end goes away: one event, the port reads closed, and a
    // fresh device opens again.
    void pulledOut()
    {
        auto pty = std::make_unique<PtyPair>();
        QVERIFY(pty->ok());
        QString device = pty->slave();
        int events = 0;
        QtSerialControl c([&](int) { return device; });
        c.setOnComm([&] { ++events; });
        QVERIFY(c.setPortOpen(true));
        c.setRThreshold(1);
        pty->closeMaster();
        QTRY_COMPARE(events, 1);
        QVERIFY(!c.portOpen());
        QTest::qWait(300); // Qt repeats the error in a flood while the port stays open
        QCOMPARE(events, 1);
        QVERIFY(c.commEvent() != int(SerialControl::Receive));
        QVERIFY(!c.setOutput(hexBytes("01")));
        QCOMPARE(c.input(), QByteArray());

        PtyPair back;
        QVERIFY(back.ok());
        device = back.slave();
        QVERIFY(c.setPortOpen(true));
        QVERIFY(c.setOutput(hexBytes("01 03 00 00 00 05 85 C9")));
        QCOMPARE(back.read(8), hexBytes("01 03 00 00 00 05 85 C9"));
    }

    // A second control on the same device is refused, and told who holds
    // it; once the first closes, the second opens.
    void heldByAnother()
    {
        PtyPair pty;
        QVERIFY(pty.ok());
        QtSerialControl first([&](int) { return pty.slave(); });
        QtSerialControl second([&](int) { return pty.slave(); });
        QVERIFY(first.setPortOpen(true));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^COM1 .*: port busy, held by .+")));
        QVERIFY(!second.setPortOpen(true));
        QVERIFY(!second.portOpen());
        QCOMPARE(second.openFailure().cause, OpenFailure::Cause::Busy);
        QCOMPARE(second.openFailure().holder.pid, QCoreApplication::applicationPid());
        QVERIFY(first.setPortOpen(false));
        QVERIFY(second.setPortOpen(true));
        QCOMPARE(second.openFailure().cause, OpenFailure::Cause::None);
    }

    // The one-number lookup and the list agree on this machine, a name from
    // the environment and an empty value (which falls back to the scan) alike.
    void deviceForComHere_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("named") << QByteArray("/tmp/ht7250-named-com");
        QTest::newRow("empty") << QByteArray("");
    }
    void deviceForComHere()
    {
        QFETCH(QByteArray, value);
        const int n = 1;
        const char *name = "HT7250_COM1";
        const QByteArray saved = qgetenv(name);
        const bool wasSet = qEnvironmentVariableIsSet(name);
        qputenv(name, value);
        const QString one = ::deviceForComHere(n);
        const QString full = devicesForComs(n).constLast();
        wasSet ? qputenv(name, saved) : qunsetenv(name);
        if (value.isEmpty() && full.isEmpty())
            QSKIP("no serial device here for COM1 to fall back to");
        QCOMPARE(one, full);
        if (!value.isEmpty())
            QCOMPARE(one, QString::fromLatin1(value));
    }
};

QTEST_GUILESS_MAIN(TestQtSerial)
#include "tst_qt_serial.moc"
