/*
 * Checks two pieces of pure logic with no port opened: parsing and rewriting a "baud,parity,data
 * bits,stop bits" line, and choosing the device that stands for a COM number. The table-driven
 * slots get their rows from the _data slot of the same name. The device lookup is handed its
 * environment, its device list and its platform flag as arguments, so the rows decide all three
 * and the machine running the tests has no say.
 */
#include <QtTest>
#include <map>

#include "port_map.h"
#include "settings_text.h"

class TestSerialPure : public QObject
{
    Q_OBJECT
private slots:
    // Expected results read "baud parity dataBits stopTenths", with stop bits in tenths so that
    // 1.5 stays an integer: "110,O,5,1.5" becomes "110 O 5 15".
    void settingsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("parsed"); // empty: refused
        QTest::newRow("9600,N,8,1") << "9600,N,8,1" << "9600 N 8 10";
        QTest::newRow("19200,N,8,1") << "19200,N,8,1" << "19200 N 8 10";
        QTest::newRow("2400,e,7,2") << "2400,e,7,2" << "2400 E 7 20";
        QTest::newRow("110,O,5,1.5") << "110,O,5,1.5" << "110 O 5 15";
        // Parsing is strict: spaces, a leading zero, a missing or extra field and even "1.0" for
        // "1" are refused.
        for (const char *bad : {"", "9600", "9600,N,8", "9600,N,8,1,", ",N,8,1", "9600,,8,1",
                                "9600,N,,1", "9600,N,8,", "9600 ,N,8,1", "9600,N,8,1 ", " 9600,N,8,1",
                                "96a0,N,8,1", "-9600,N,8,1", "0,N,8,1", "09600,N,8,1",
                                "99999999,N,8,1", "9600,X,8,1", "9600,NN,8,1", "9600,N,9,1",
                                "9600,N,4,1", "9600,N,88,1", "9600,N,8,3", "9600,N,8,1.0",
                                "9600;N;8;1", "9600,N,8,1,1"})
            QTest::newRow(*bad ? bad : "(empty)") << QString(bad) << QString();
    }
    void settingsText()
    {
        QFETCH(QString, text);
        QFETCH(QString, parsed);
        const auto s = parseSettingsText(text.toStdString());
        // A refused line gives an empty string, which matches the empty parsed column of the bad
        // rows.
        QCOMPARE(s ? QStringLiteral("%1 %2 %3 %4").arg(s->baud).arg(QChar(s->parity)).arg(s->dataBits).arg(s->stopTenths)
                   : QString(),
                 parsed);
        // Written back, an accepted line is its text with the parity in capitals.
        if (s)
            QCOMPARE(QString::fromStdString(settingsTextOf(*s)), text.toUpper());
    }

    // Adapters come before on-board ports, and numbers within a family compare as numbers: ttyUSB2
    // precedes ttyUSB10, which a plain string sort would reverse.
    void order()
    {
        const std::vector<std::string> present{"/dev/ttyS1", "/dev/ttyUSB10", "/dev/ttyS0",
                                               "/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyAMA0",
                                               "/dev/ttyS10", "/dev/ttyS2"};
        const std::vector<std::string> want{"/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyACM0",
                                            "/dev/ttyAMA0", "/dev/ttyS0", "/dev/ttyS1",
                                            "/dev/ttyS2", "/dev/ttyS10"};
        QCOMPARE(orderSerialDevices(present), want);
    }

    void deviceForCom_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("env");      // "NAME=value;..."
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("scans"); // whether the present devices were asked for
        // The on-board port is listed first here, yet COM1 is ttyUSB0: the number counts from 1
        // through the sorted list, not the list as given.
        const QStringList bench{"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyACM0"};
        QTest::newRow("COM1 is the USB adapter") << 1 << "" << bench << false << "/dev/ttyUSB0" << true;
        QTest::newRow("COM2 the ACM") << 2 << "" << bench << false << "/dev/ttyACM0" << true;
        QTest::newRow("COM3 the on-board port") << 3 << "" << bench << false << "/dev/ttyS0" << true;
        QTest::newRow("COM4 nothing") << 4 << "" << bench << false << "" << true;
        QTest::newRow("variable first") << 1 << "HT7250_COM1=/tmp/pty" << bench << false << "/tmp/pty" << false;
        QTest::newRow("variable of another number") << 2 << "HT7250_COM1=/tmp/pty" << bench << false << "/dev/ttyACM0" << true;
        QTest::newRow("empty variable is unset") << 1 << "HT7250_COM1=" << bench << false << "/dev/ttyUSB0" << true;
        QTest::newRow("COM25 by variable") << 25 << "HT7250_COM25=/dev/serial/by-id/usb-x" << QStringList() << false
                                           << "/dev/serial/by-id/usb-x" << false;
        // With the windows flag set the name is built from the number, so the bench devices are
        // neither used nor asked for.
        QTest::newRow("windows") << 7 << "" << bench << true << "COM7" << false;
        QTest::newRow("windows variable") << 7 << "HT7250_COM7=COM12" << bench << true << "COM12" << false;
        QTest::newRow("COM0") << 0 << "" << bench << false << "" << false;
        QTest::newRow("no devices") << 1 << "" << QStringList() << false << "" << true;
    }
    void deviceForCom()
    {
        QFETCH(int, n);
        QFETCH(QString, env);
        QFETCH(QStringList, present);
        QFETCH(bool, windows);
        QFETCH(QString, device);
        QFETCH(bool, scans);
        std::map<std::string, std::string> vars;
        // Section 1 runs to the end, so a value may itself contain '='. "HT7250_COM1=" stores an
        // empty value, which the lookup returns as set but empty, unlike a name that is absent.
        for (const QString &kv : env.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            vars[kv.section(QLatin1Char('='), 0, 0).toStdString()] = kv.section(QLatin1Char('='), 1).toStdString();
        const EnvLookup lookup = [&](const std::string &name) -> std::optional<std::string> {
            const auto it = vars.find(name);
            return it == vars.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        std::vector<std::string> p;
        for (const QString &d : present)
            p.push_back(d.toStdString());
        bool scanned = false;
        // Records that it was called, which shows whether a variable, the windows flag or COM0
        // settled the answer without a scan.
        const PresentDevices scan = [&] {
            scanned = true;
            return p;
        };
        // The leading :: is needed: inside this slot the plain name finds the slot itself, which
        // takes no arguments.
        QCOMPARE(QString::fromStdString(::deviceForCom(n, lookup, scan, windows)), device);
        QCOMPARE(scanned, scans);
    }
};

QTEST_APPLESS_MAIN(TestSerialPure)
#include "tst_serial_pure.moc"
