// The installed package under Wine: the window as the tool builds it, on the
// Win32 serial control, against ht7250-sim behind Wine's COM1. The harness
// (windows/installed_harness.sh) installs the package and runs this program
// from the installed folder, so the DLLs and plugins it loads are the
// package's, found as the tool finds them.
#include <QFileInfo>
#include <QStyleFactory>
#include <QtTest>

#include <windows.h>

#include "platform_serial_control.h"
#include "system_ports.h"
#include "tool_style.h"
#include "window_fixture.h"

namespace {

QString moduleFolder(const wchar_t *module)
{
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(GetModuleHandleW(module), path, MAX_PATH);
    return n == 0 ? QString() : QFileInfo(QString::fromWCharArray(path, int(n))).absolutePath();
}

// The simulator's --log, one line per request it took ("rx 01 03 ...").
QString simLog()
{
    QFile log(qEnvironmentVariable("HT_WIN_SIM_LOG"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

QStringList values(const FormControls &ui)
{
    QStringList v;
    for (QLineEdit *e : ui.txtValue)
        v << e->text();
    return v.mid(0, 5);
}

} // namespace

class TestWinInstalled : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariable("HT_WIN_SIM_LOG").isEmpty(), "run by installed_harness.sh");
        // Qt and the runtime from the installed folder, with its plugins.
        const QString here = QCoreApplication::applicationDirPath();
        for (const wchar_t *dll : {L"Qt6Core.dll", L"Qt6Gui.dll", L"Qt6Widgets.dll", L"libstdc++-6.dll"})
            QCOMPARE(moduleFolder(dll), here);
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("windows"));
        QCOMPARE(moduleFolder(L"qwindows.dll"), here + QStringLiteral("/platforms"));
        QVERIFY(QStyleFactory::keys().contains(QStringLiteral("windowsvista"), Qt::CaseInsensitive));
        setUpToolApplication();
    }

    // As the tool starts: COM1 opened; then a single read, a temperature
    // offset written, and the next read showing it.
    void readWriteRead()
    {
        RecordingBoxes boxes;
        frmMain w(std::make_unique<PlatformSerialControl>(&deviceForComHere), boxes);
        showToolWindow(w);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const FormControls ui(w);
        QVERIFY(w.MSComm1.portOpen());
        QCOMPARE(static_cast<WinSerialControl &>(w.MSComm1).deviceName(), QStringLiteral("\\\\.\\COM1"));
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.texts().join(u'|')));

        QTest::mouseClick(ui.comDoOnce, Qt::LeftButton);
        QCOMPARE(ui.txtCommand->toPlainText(), QStringLiteral("01 03 00 00 00 05 85 C9 "));
        QTRY_COMPARE(w.lamp(), frmMain::Lamp::Green);
        QCOMPARE(values(ui), (QStringList{"25.34", "55.30", "0.00", "0.00", "9600"}));
        QVERIFY2(ui.txtState->toPlainText().startsWith(" 01 03 0A 09 E6 15 9A 00 00 00 00 25 80"),
                 qPrintable(ui.txtState->toPlainText()));
        QVERIFY(simLog().contains(QStringLiteral("rx 01 03 00 00 00 05 85 C9")));

        ui.txtValue[2]->setText(QStringLiteral("1.5"));
        QTest::mouseClick(ui.cmdSet[0], Qt::LeftButton);
        QCOMPARE(ui.txtCommand->toPlainText(), QStringLiteral("FA 06 0A 00 00 96 1F F7 "));
        // The echo carries the sensor's own address in byte 0.
        QTRY_VERIFY2(ui.txtState->toPlainText().startsWith(" 01 06 0A 00 00 96"),
                     qPrintable(ui.txtState->toPlainText()));
        QTRY_COMPARE(w.lamp(), frmMain::Lamp::Green);
        QVERIFY(simLog().contains(QStringLiteral("rx FA 06 0A 00 00 96 1F F7")));

        for (QLineEdit *e : ui.txtValue)
            e->clear();
        QTest::mouseClick(ui.comDoOnce, Qt::LeftButton);
        QTRY_COMPARE(values(ui), (QStringList{"26.84", "55.30", "1.50", "0.00", "9600"}));
        QVERIFY(boxes.shown.isEmpty());
    }
};

QTEST_MAIN(TestWinInstalled)
#include "tst_win_installed.moc"
