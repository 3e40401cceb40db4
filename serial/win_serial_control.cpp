#include "win_serial_control.h"

#include <QTimer>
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

void rearm(OVERLAPPED &ov)
{
    const HANDLE event = ov.hEvent;
    ov = OVERLAPPED{};
    ov.hEvent = event;
}

} // namespace

WinSerialControl::WinSerialControl(Resolver resolver, QObject *parent)
    : QObject(parent), resolver_(std::move(resolver))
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
    closeHandle();
    CloseHandle(readOv_.hEvent);
    CloseHandle(writeOv_.hEvent);
}

bool WinSerialControl::setCommPort(int port)
{
    if (port < 1 || handle_ != INVALID_HANDLE_VALUE)
        return false;
    commPort_ = port;
    return true;
}

bool WinSerialControl::setSettings(const QString &settings)
{
    const auto parsed = parseSettingsText(settings.toStdString());
    if (!parsed)
        return false;
    // An open port takes the line now; a driver may refuse a combination
    // (5 data bits with 2 stop bits), and then the old line stays.
    if (portOpen() && !applyLine(*parsed))
        return false;
    line_ = *parsed;
    return true;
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

bool WinSerialControl::setPortOpen(bool open)
{
    if (!open) {
        closeHandle();
        lost_ = false;
        return true;
    }
    if (lost_) { // the queued close has not run yet
        closeHandle();
        lost_ = false;
    }
    if (handle_ != INVALID_HANDLE_VALUE)
        return false;
    const QString name = resolver_ ? resolver_(commPort_) : QString();
    if (name.isEmpty())
        return false;
    // COM10 and up open only through the device namespace; it serves all.
    device_ = name.startsWith(QLatin1String("\\\\")) ? name : QStringLiteral("\\\\.\\") + name;
    // Share mode 0: a port held by another program is refused, as on Linux.
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t *>(device_.utf16()),
                                      GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    handle_ = handle;
    COMMTIMEOUTS timeouts = NoTimeouts;
    if (!applyLine(line_) || !SetCommTimeouts(handle_, &timeouts)) {
        closeHandle();
        return false;
    }
    readNotifier_.setEnabled(true);
    writeNotifier_.setEnabled(true);
    if (!startRead(1)) {
        closeHandle();
        lost_ = false;
        return false;
    }
    return true;
}

void WinSerialControl::closeHandle()
{
    if (handle_ == INVALID_HANDLE_VALUE)
        return;
    readNotifier_.setEnabled(false);
    writeNotifier_.setEnabled(false);
    // The driver writes into the buffers until a transfer has ended, so the
    // cancelled ones are waited for before anything is freed.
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

bool WinSerialControl::startRead(DWORD size)
{
    rearm(readOv_);
    if (ReadFile(handle_, readBuffer_, size, nullptr, &readOv_) || GetLastError() == ERROR_IO_PENDING) {
        reading_ = true; // done at once or later, the event wakes onReadDone
        return true;
    }
    fail(ReadFault, GetLastError());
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
    return startRead(waiting == 0 ? 1 : waiting < sizeof readBuffer_ ? waiting : DWORD(sizeof readBuffer_));
}

void WinSerialControl::onReadDone()
{
    if (!reading_ || lost_)
        return;
    QByteArray got;
    if (!finishRead(got) || !startNextRead())
        return;
    received_ += got;
    if (!got.isEmpty())
        checkThreshold();
}

void WinSerialControl::checkThreshold()
{
    if (rThreshold_ > 0 && portOpen() && received_.size() >= rThreshold_) {
        commEvent_ = Receive;
        raise();
    }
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

void WinSerialControl::setRThreshold(int n)
{
    rThreshold_ = n < 0 ? 0 : n;
    // Bytes may already wait; their event comes from the event loop, never
    // inside the command that armed the threshold.
    if (rThreshold_ > 0 && !checkQueued_ && portOpen() && received_.size() >= rThreshold_) {
        checkQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            checkQueued_ = false;
            checkThreshold();
        });
    }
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
    if (writing_.isEmpty() || lost_)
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

QByteArray WinSerialControl::input()
{
    if (!portOpen() || inputMode_ != 1)
        return {};
    if (inputLen_ > 0 && inputLen_ < received_.size()) {
        const QByteArray head = received_.left(inputLen_);
        received_.remove(0, inputLen_);
        return head;
    }
    return std::exchange(received_, {});
}

void WinSerialControl::fail(int event, DWORD error)
{
    // One event per fault; the close runs from the event loop, as it does
    // on Linux, and the event follows it.
    if (lost_ || handle_ == INVALID_HANDLE_VALUE)
        return;
    lost_ = true;
    commEvent_ = deviceGone(handle_, error) ? PortLost : event;
    QTimer::singleShot(0, this, &WinSerialControl::dropLostPort);
}

void WinSerialControl::dropLostPort()
{
    if (!lost_)
        return; // reopened or closed meanwhile
    closeHandle();
    lost_ = false;
    raise();
}
