#include "system_ports.h"

#include <QFileInfo>
#include <QSerialPortInfo>

#include "port_map.h"
#include "process_env.h"

namespace {

// The system's ports, scanned once and only if a number needs them: the scan
// walks every tty in udev, a tenth of the instructions of start-up.
class OnceScanned
{
public:
    std::vector<std::string> operator()()
    {
        if (!present_) {
            present_.emplace();
            for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
                present_->push_back(info.systemLocation().toStdString());
        }
        return *present_;
    }

private:
    std::optional<std::vector<std::string>> present_;
};

} // namespace

QStringList devicesForComs(int count)
{
    OnceScanned scan;
    const PresentDevices present = std::ref(scan);
    QStringList devices;
    for (int n = 1; n <= count; ++n)
        devices << QString::fromStdString(deviceForCom(n, processEnv, present, /*windows=*/ false));
    return devices;
}

QList<ComDevice> comDevices(int count)
{
    QList<ComDevice> list;
    for (const QString &device : devicesForComs(count))
        list.append({device, !device.isEmpty() && QFileInfo::exists(device)});
    return list;
}

QString deviceForComHere(int n)
{
    return QString::fromStdString(deviceForCom(n, processEnv, PresentDevices(OnceScanned{}), /*windows=*/ false));
}
