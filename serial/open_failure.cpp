#include "open_failure.h"

#include <QStringList>

#ifdef _WIN32
#include <windows.h>
#endif

QString OpenFailure::Holder::text() const
{
    QStringList who;
    if (pid > 0)
        who << QStringLiteral("pid %1").arg(pid);
    if (!user.isEmpty())
        who << QStringLiteral("user %1").arg(user);
    const QString ids = who.join(QStringLiteral(", "));
    if (program.isEmpty())
        return ids;
    return ids.isEmpty() ? program : QStringLiteral("%1 (%2)").arg(program, ids);
}

OpenFailure OpenFailure::nothingBehind()
{
    return {Cause::Absent, {}, QStringLiteral("no serial device stands behind it")};
}

#ifdef _WIN32

namespace {

// For the terminal: what the system says of an error, with its number.
QString systemMessage(DWORD error)
{
    wchar_t *text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                       | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    const QString message = n ? QString::fromWCharArray(text, int(n)).trimmed() : QString();
    LocalFree(text);
    return message.isEmpty() ? QStringLiteral("error %1").arg(error)
                             : QStringLiteral("%1 (error %2)").arg(message).arg(error);
}

} // namespace

OpenFailure windowsOpenFailure(unsigned long error, OpenFailure::Cause otherwiseCause, const QString &otherwise)
{
    using Cause = OpenFailure::Cause;
    OpenFailure f{otherwiseCause, {}, otherwise};
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        f = {Cause::Absent, {}, QStringLiteral("port absent, no such port on this PC")};
        break;
    case ERROR_ACCESS_DENIED: // what a COM port's driver answers a second open
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        f = {Cause::Busy, {}, QStringLiteral("port busy, another program has it open")};
        break;
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
    case ERROR_DEV_NOT_EXIST:
        f = {Cause::Absent, {}, QStringLiteral("port absent, the adapter does not answer")};
        break;
    case ERROR_INVALID_FUNCTION: // under Wine: a COM port mapped to nothing
    case ERROR_NOT_SUPPORTED:
        f = {Cause::NotSerial, {}, QStringLiteral("not a serial port, its driver takes no serial settings")};
        break;
    default:
        break;
    }
    f.text += QStringLiteral(": ") + systemMessage(error);
    return f;
}

#endif
