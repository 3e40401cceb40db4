#include "win_serial_control.h"

#include <utility>

namespace {

// No time-outs: a read ends when it has the bytes it asked for. One byte
// is asked for while the line is quiet, then as many as ClearCommError says
// wait, which are there at once. (The documented "return on the first
// byte" time-outs are not honoured by Wine, whose reads then wait for the
// whole buffer.)
constexpr COMMTIMEOUTS NoTimeouts{0, 0, 0, 0, 0};

// What a pulled-out adapter reports, rather than a fault of one transfer:
// the pending transfer is aborted and later calls are refused. A driver that
// reports the loss otherwise still fails the status query afterwards.
bool deviceGone(HANDLE handle, DWORD error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_BAD_COMMAND:
    case ERROR_OPERATION_ABORTED:
    case ERROR_DEVICE_REMOVED:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
        return true;
    default:
        break;
    }
    DWORD errors = 0;
    COMSTAT status{};
    return !ClearCommError(handle, &errors, &status);
}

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

void rearm(OVERLAPPED &ov)
{
    const HANDLE event = ov.hEvent;
    ov = OVERLAPPED{};
    ov.hEvent = event;
}

} // namespace

WinSerialControl::WinSerialControl(Resolver resolver, QObject *parent)
    : DeviceSerialControl(std::move(resolver), parent)
{
    // Manual-reset events: ReadFile and WriteFile reset them as they start.
    readOv_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    writeOv_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    readNotifier_.setHandle(readOv_.hEvent);
    writeNotifier_.setHandle(writeOv_.hEvent);
    connect(&readNotifier_, &QWinEventNotifier::activated, this, &WinSerialControl::onReadDone);
    connect(&writeNotifier_, &QWinEventNotifier::activated, this, &WinSerialControl::onWriteDone);
}

WinSerialControl::~WinSerialControl()
{
    closeDevice();
    CloseHandle(readOv_.hEvent);
    CloseHandle(writeOv_.hEvent);
}

bool WinSerialControl::applyLine(const LineSettings &line)
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(handle_, &dcb))
        return false;
    dcb.BaudRate = DWORD(line.baud);
    dcb.ByteSize = BYTE(line.dataBits);
    switch (line.parity) {
    case 'E': dcb.Parity = EVENPARITY; break;
    case 'O': dcb.Parity = ODDPARITY; break;
    case 'M': dcb.Parity = MARKPARITY; break;
    case 'S': dcb.Parity = SPACEPARITY; break;
    default: dcb.Parity = NOPARITY; break;
    }
    dcb.StopBits = line.stopTenths == 20   ? TWOSTOPBITS
                   : line.stopTenths == 15 ? ONE5STOPBITS
                                           : ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = line.parity != 'N';
    // No flow control; DTR and RTS up, as a Linux tty raises them on open.
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    // A line error must not stop the port until ClearCommError; the framing
    // check of each reply deals with damaged bytes.
    dcb.fAbortOnError = FALSE;
    return SetCommState(handle_, &dcb) != 0;
}

bool WinSerialControl::openDevice(const QString &name, QString *why)
{
    // COM10 and up open only through the device namespace; it serves all.
    device_ = name.startsWith(QLatin1String("\\\\")) ? name : QStringLiteral("\\\\.\\") + name;
    // Share mode 0: a port held by another program is refused, as on Linux.
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t *>(device_.utf16()),
                                      GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *why = systemMessage(GetLastError());
        return false;
    }
    handle_ = handle;
    COMMTIMEOUTS timeouts = NoTimeouts;
    if (!applyLine(line()) || !SetCommTimeouts(handle_, &timeouts)) {
        *why = systemMessage(GetLastError());
        closeDevice();
        return false;
    }
    readNotifier_.setEnabled(true);
    writeNotifier_.setEnabled(true);
    if (!startRead(1)) {
        *why = systemMessage(GetLastError());
        closeDevice();
        return false;
    }
    return true;
}

void WinSerialControl::closeDevice()
{
    if (handle_ == INVALID_HANDLE_VALUE)
        return;
    readNotifier_.setEnabled(false);
    writeNotifier_.setEnabled(false);
    // The driver writes into the buffers until a transfer has ended, so the
    // cancelled ones are waited for before anything is freed. A write still
    // under way is dropped, where a Linux tty sends it out first; a request
    // is a few bytes that have left long before a user can close.
    if (reading_ || !writing_.isEmpty()) {
        CancelIoEx(handle_, nullptr);
        DWORD n = 0;
        if (reading_)
            GetOverlappedResult(handle_, &readOv_, &n, TRUE);
        if (!writing_.isEmpty())
            GetOverlappedResult(handle_, &writeOv_, &n, TRUE);
    }
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    reading_ = false;
    received_.clear();
    writing_.clear();
    queued_.clear();
    writePurged_ = false;
    ResetEvent(readOv_.hEvent);
    ResetEvent(writeOv_.hEvent);
}

// False with the system's error in GetLastError(); the caller decides what
// the failure is (a fault of the open port, or a failed open).
bool WinSerialControl::startRead(DWORD size)
{
    rearm(readOv_);
    if (ReadFile(handle_, readBuffer_, size, nullptr, &readOv_) || GetLastError() == ERROR_IO_PENDING) {
        reading_ = true; // done at once or later, the event wakes onReadDone
        return true;
    }
    return false;
}

bool WinSerialControl::finishRead(QByteArray &bytes)
{
    DWORD n = 0;
    if (!GetOverlappedResult(handle_, &readOv_, &n, FALSE)) {
        const DWORD error = GetLastError();
        if (error == ERROR_IO_INCOMPLETE)
            return false; // a stale wake-up; the read goes on
        reading_ = false;
        fail(ReadFault, error);
        return false;
    }
    reading_ = false;
    bytes.append(readBuffer_, int(n));
    return true;
}

bool WinSerialControl::startNextRead()
{
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(handle_, &errors, &status)) {
        fail(ReadFault, GetLastError());
        return false;
    }
    const DWORD waiting = status.cbInQue;
    if (!startRead(waiting == 0 ? 1 : waiting < sizeof readBuffer_ ? waiting : DWORD(sizeof readBuffer_))) {
        fail(ReadFault, GetLastError());
        return false;
    }
    return true;
}

void WinSerialControl::onReadDone()
{
    if (!reading_ || !portOpen()) // a fault's close is queued
        return;
    QByteArray got;
    if (!finishRead(got) || !startNextRead())
        return;
    received_ += got;
    if (!got.isEmpty())
        checkThreshold();
}

void WinSerialControl::setInBufferCount(int count)
{
    if (count != 0 || !portOpen())
        return;
    // The read under way may hold bytes from before, or wait for bytes the
    // purge takes away: it goes, and a fresh one starts.
    if (reading_) {
        CancelIoEx(handle_, &readOv_);
        DWORD n = 0;
        GetOverlappedResult(handle_, &readOv_, &n, TRUE);
        reading_ = false;
    }
    PurgeComm(handle_, PURGE_RXCLEAR);
    received_.clear();
    startNextRead(); // ClearCommError also drops the line errors of what went
}

void WinSerialControl::setOutBufferCount(int count)
{
    if (count != 0 || !portOpen())
        return;
    queued_.clear();
    if (!writing_.isEmpty())
        writePurged_ = true;
    PurgeComm(handle_, PURGE_TXABORT | PURGE_TXCLEAR);
}

bool WinSerialControl::setOutput(const QByteArray &bytes)
{
    if (!portOpen())
        return false;
    queued_ += bytes;
    if (writing_.isEmpty() && !queued_.isEmpty())
        startWrite();
    return portOpen(); // false when the driver refused the write at once
}

void WinSerialControl::startWrite()
{
    writing_ = std::exchange(queued_, {});
    rearm(writeOv_);
    if (WriteFile(handle_, writing_.constData(), DWORD(writing_.size()), nullptr, &writeOv_)
        || GetLastError() == ERROR_IO_PENDING)
        return;
    const DWORD error = GetLastError();
    writing_.clear();
    fail(WriteFault, error);
}

void WinSerialControl::onWriteDone()
{
    if (writing_.isEmpty() || !portOpen())
        return;
    DWORD n = 0;
    if (!GetOverlappedResult(handle_, &writeOv_, &n, FALSE)) {
        const DWORD error = GetLastError();
        if (error == ERROR_IO_INCOMPLETE)
            return;
        const bool purged = writePurged_ && error == ERROR_OPERATION_ABORTED;
        writing_.clear();
        writePurged_ = false;
        if (!purged) {
            fail(WriteFault, error);
            return;
        }
    } else {
        // Without write time-outs a write ends short only when the port failed.
        const bool whole = n == DWORD(writing_.size()) || writePurged_;
        writing_.clear();
        writePurged_ = false;
        if (!whole) {
            fail(WriteFault, ERROR_WRITE_FAULT);
            return;
        }
    }
    if (!queued_.isEmpty())
        startWrite();
    else
        ResetEvent(writeOv_.hEvent); // or the notifier wakes again at once
}

QByteArray WinSerialControl::takeInput(int n)
{
    if (n > 0 && n < received_.size()) {
        const QByteArray head = received_.left(n);
        received_.remove(0, n);
        return head;
    }
    return std::exchange(received_, {});
}

void WinSerialControl::fail(int event, DWORD error)
{
    if (handle_ != INVALID_HANDLE_VALUE)
        portFailed(deviceGone(handle_, error) ? PortLost : event);
}
