#include <QApplication>

#include "frmmain.h"
#include "platform_serial_control.h"
#include "running_mark.h"
#include "stop_signals.h"
#include "system_ports.h"
#include "tool_style.h"

int main(int argc, char *argv[])
{
    markRunning("ht7250-tool");
    prepareToolPlatform();
    QApplication app(argc, argv);
    quitOnStopSignals();
    setUpToolApplication();
    QtMessageBoxes boxes(QStringLiteral("HT7250 传感器工具"));
    frmMain window(std::make_unique<PlatformSerialControl>(&deviceForComHere), boxes);
    showToolWindow(window);
    return app.exec();
}
