// The port list on Windows: COM<n> is "COM<n>" (or HT7250_COM<n>), and what
// the list shows for it is the name Windows gives the device behind it.
#include "system_ports.h"

#include <QFileInfo>
#include <QHash>

#include <windows.h>

#include <devguid.h>
#include <setupapi.h>

#include "port_map.h"
#include "process_env.h"

namespace {

QString fromWide(const wchar_t *text, DWORD bytes)
{
    // Registry strings need not end in a NUL, and may hold several.
    const int chars = int(bytes / sizeof(wchar_t));
    QString s = QString::fromWCharArray(text, chars);
    const int nul = s.indexOf(QChar(0));
    return nul < 0 ? s : s.left(nul);
}

// "COM3" -> "USB-SERIAL CH340 (COM3)" for each port device present now, as
// Device Manager lists it under Ports (COM & LPT).
QHash<QString, QString> friendlyNames()
{
    QHash<QString, QString> names;
    const HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE)
        return names;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        const HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
        if (key == INVALID_HANDLE_VALUE)
            continue;
        wchar_t port[64];
        DWORD type = 0, size = sizeof port;
        const bool named = RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE *>(port), &size) == ERROR_SUCCESS
                           && type == REG_SZ;
        RegCloseKey(key);
        if (!named)
            continue;
        const QString portName = fromWide(port, size).toUpper();
        if (!portName.startsWith(QLatin1String("COM")))
            continue; // a printer port
        wchar_t text[512];
        DWORD textSize = 0;
        if (SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_FRIENDLYNAME, nullptr,
                                              reinterpret_cast<BYTE *>(text), sizeof text, &textSize)
            || SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_DEVICEDESC, nullptr,
                                                 reinterpret_cast<BYTE *>(text), sizeof text, &textSize))
            names.insert(portName, fromWide(text, textSize));
        else
            names.insert(portName, portName);
    }
    SetupDiDestroyDeviceInfoList(set);
    return names;
}

// The kernel device a DOS name stands for ("\Device\Serial0"): ports of
// drivers outside the Ports class (virtual pairs), and Wine's, which it
// maps to Linux devices, have no friendly name but do have this.
QString dosDeviceTarget(const QString &name)
{
    wchar_t target[1024];
    const DWORD n = QueryDosDeviceW(reinterpret_cast<const wchar_t *>(name.utf16()), target, 1024);
    return n == 0 ? QString() : QString::fromWCharArray(target); // the first of the list
}

// What the list shows for the device a COM number resolved to, and whether
// it is there.
ComDevice describe(const QString &device, bool fromEnvironment, const QHash<QString, QString> &friendly)
{
    QString name = device;
    if (name.startsWith(QLatin1String("\\\\.\\")))
        name = name.mid(4);
    const QString known = friendly.value(name.toUpper());
    if (!known.isEmpty())
        return {known, true};
    const QString target = dosDeviceTarget(name);
    if (!target.isEmpty())
        return {target, true};
    // Named in the environment: shown as given, as on Linux.
    if (!fromEnvironment)
        return {};
    return {device, QFileInfo::exists(device)};
}

} // namespace

QList<ComDevice> comDevices(int count)
{
    const QHash<QString, QString> friendly = friendlyNames();
    QList<ComDevice> devices;
    for (int n = 1; n <= count; ++n) {
        const QString device = deviceForComHere(n);
        // Anything but the number's own name came from HT7250_COM<n>.
        devices << describe(device, device != QStringLiteral("COM%1").arg(n), friendly);
    }
    return devices;
}

QStringList devicesForComs(int count)
{
    QStringList devices;
    for (const ComDevice &d : comDevices(count))
        devices << d.shown;
    return devices;
}

QString deviceForComHere(int n)
{
    // On Windows the rule needs no scan of the present devices.
    return QString::fromStdString(deviceForCom(n, processEnv, PresentDevices{}, true));
}
