#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QStyleFactory>

#include "frmmain.h"
#include "qt_serial_control.h"
#include "system_ports.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ht7250-tool"));
    // One look on every desktop, the classic one of a bench tool; the window
    // sets its own palette. (Fusion shades group-box insides off the grey.)
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/ht7250-tool.xpm")));

    QtMessageBoxes boxes(QStringLiteral("HT7250 传感器工具"));
    frmMain window(std::make_unique<QtSerialControl>(&deviceForComHere), boxes);
    if (const QScreen *screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    return app.exec();
}
