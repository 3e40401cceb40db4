#include <QApplication>
#include <QIcon>
#include <QScreen>

#include "frmmain.h"
#include "qt_serial_control.h"
#include "system_ports.h"
#include "tool_style.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ht7250-tool"));
    // Lets a Wayland desktop match the window to its launcher entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("ht7250-tool"));
    useToolStyle();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/ht7250-tool.xpm")));

    QtMessageBoxes boxes(QStringLiteral("HT7250 传感器工具"));
    frmMain window(std::make_unique<QtSerialControl>(&deviceForComHere), boxes);
    // Message boxes are windows of their own and take no palette from the
    // main window; on a dark desktop they should stay grey as well.
    QApplication::setPalette(window.palette());
    if (const QScreen *screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    return app.exec();
}
