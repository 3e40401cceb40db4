#include "win_serial_control.h"

#include <QDeadlineTimer>
#include <optional>
#include <utility>

namespace {

void rearm(OVERLAPPED &ov)
{
    const HANDLE event = ov.hEvent;
    ov = OVERLAPPED{};
    ov.hEvent = event;
}

bool endsBy(const OVERLAPPED &ov, const QDeadlineTimer &deadline)
{
    return WaitForSingleObject(ov.hEvent, DWORD(qMax<qint64>(0, deadline.remainingTime())))
           == WAIT_OBJECT_0;
}

} // namespace

// The buffers and events of the transfers on one open handle. The driver
// writes into them until each transfer has ended, so a block whose
// transfers had not ended at the close stays the driver's and is never freed.
struct WinSerialControl::Transfers
{
    Transfers()
    {
        // Manual-reset events: ReadFile and WriteFile reset them as they start.
        read.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        write.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~Transfers()
    {
        CloseHandle(read.hEvent);
        CloseHandle(write.hEvent);
    }
    Transfers(const Transfers &) = delete;
    Transfers &operator=(const Transfers &) = delete;

    OVERLAPPED read{};
    OVERLAPPED write{};
    QByteArray writing; // the bytes of the write in flight; empty: none
    char readBuffer[16384];
};

DCB dcbForLine(const LineSettings &line)
{
    // In the order of the kinds Parity and StopBits.
    constexpr BYTE parities[] = {NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY, SPACEPARITY};
    constexpr BYTE stops[] = {ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS};
    DCB dcb{}; // what is not set below is off or zero
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = DWORD(line.baud);
    dcb.ByteSize = BYTE(line.dataBits);
    dcb.Parity = parities[int(parityOf(line))];
    dcb.StopBits = stops[int(stopBitsOf(line))];
    dcb.fBinary = TRUE;
    dcb.fParity = dcb.Parity != NOPARITY;
    // No flow control; DTR and RTS up, as a Linux tty raises them on open.
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fTXContinueOnXoff = TRUE;
    // A line error must not stop the port until ClearCommError; the framing
    // check of each reply deals with damaged bytes.
    dcb.fAbortOnError = FALSE;
    // Unused with XON/XOFF off, yet drivers refuse two equal characters and
    // limits beyond their buffer: the usual characters, and a quarter of the
    // 4096 bytes drivers start with.
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.XonLim = 1024;
    dcb.XoffLim = 1024;
    return dcb;
}

QString deviceNamespacePath(const QString &name)
{
    return name.startsWith(QLatin1String("\\\\")) ? name : QStringLiteral("\\\\.\\") + name;
}

WinSerialControl::WinSerialControl(Resolver resolver, QObject *parent)
    : DeviceSerialControl(std::move(resolver), parent)
{
    useNewTransfers();
    connect(&readNotifier_, &QWinEventNotifier::activated, this, &WinSerialControl::onReadDone);
    connect(&writeNotifier_, &QWinEventNotifier::activated, this, &WinSerialControl::onWriteDone);
    dropBound_.setSingleShot(true);
    dropBound_.setInterval(EndBoundMs);
    connect(&dropBound_, &QTimer::timeout, this, [this] {
        if (reading_ && readDropped_)
            portFailed(PortLost);
    });
}

WinSerialControl::~WinSerialControl()
{
    closeDevice();
}

void WinSerialControl::useNewTransfers()
{
    io_ = std::make_unique<Transfers>();
    readNotifier_.setHandle(io_->read.hEvent);
    writeNotifier_.setHandle(io_->write.hEvent);
}

BOOL WinSerialControl::clearCommError(DWORD *errors, COMSTAT *status)
{
    return ClearCommError(handle_, errors, status);
}

BOOL WinSerialControl::readFile(void *buffer, DWORD size, OVERLAPPED *ov)
{
    return ReadFile(handle_, buffer, size, nullptr, ov);
}

void WinSerialControl::cancelIo(OVERLAPPED *ov)
{
    CancelIoEx(handle_, ov);
}

void WinSerialControl::purgeComm(DWORD flags)
{
    PurgeComm(handle_, flags);
}

bool WinSerialControl::applyLine(const LineSettings &line)
{
    DCB dcb = dcbForLine(line);
    return SetCommState(handle_, &dcb) != 0;
}

bool WinSerialControl::openDevice(const QString &name, OpenFailure *why)
{
    using Cause = OpenFailure::Cause;
    device_ = deviceNamespacePath(name);
    // Share mode 0: a port held by another program is refused, as on Linux.
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t *>(device_.utf16()),
                                      GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *why = windowsOpenFailure(GetLastError(), Cause::Other, QStringLiteral("port cannot be opened"));
        return false;
    }
    handle_ = handle;
    COMMTIMEOUTS timeouts = NoTimeouts;
    std::optional<OpenFailure> failed;
    if (!applyLine(line())) {
        failed = windowsOpenFailure(GetLastError(), Cause::Refused,
                         QStringLiteral("settings refused by the driver (%1)")
                             .arg(QString::fromStdString(settingsTextOf(line()))));
    } else if (!SetCommTimeouts(handle_, &timeouts)) {
        failed = windowsOpenFailure(GetLastError(), Cause::Refused, QStringLiteral("time-outs refused by the driver"));
    } else {
        readNotifier_.setEnabled(true);
        writeNotifier_.setEnabled(true);
        if (!startRead(1))
            failed = windowsOpenFailure(GetLastError(), Cause::Refused, QStringLiteral("reading refused by the driver"));
    }
    if (!failed)
        return true;
    *why = *failed;
    closeDevice();
    return false;
}

bool WinSerialControl::closeDevice()
{
    if (handle_ == INVALID_HANDLE_VALUE)
        return true;
    readNotifier_.setEnabled(false);
    writeNotifier_.setEnabled(false);
    dropBound_.stop();
    // The cancelled transfers are waited for before their buffers serve
    // again, for a bounded time: a driver may be slow to end them or never
    // do. A write still under way is dropped, where a Linux tty sends it
    // out first; a request is a few bytes that have left long before a user
    // can close.
    bool ended = true;
    const bool writing = !io_->writing.isEmpty();
    if (reading_ || writing) {
        cancelIo(nullptr);
        const QDeadlineTimer deadline(EndBoundMs);
        ended = (!reading_ || endsBy(io_->read, deadline)) && (!writing || endsBy(io_->write, deadline));
    }
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    if (ended) {
        io_->writing.clear();
        ResetEvent(io_->read.hEvent);
        ResetEvent(io_->write.hEvent);
    } else {
        (void)io_.release(); // the driver's now
        useNewTransfers();
    }
    reading_ = false;
    readAbortOk_ = false;
    readDropped_ = false;
    received_.clear();
    queued_.clear();
    writePurged_ = false;
    return ended;
}

// False with the system's error in GetLastError(); the caller decides what
// the failure is (a fault of the open port, or a failed open).
bool WinSerialControl::startRead(DWORD size)
{
    rearm(io_->read);
    readSize_ = size;
    readAbortOk_ = false;
    if (readFile(io_->readBuffer, size, &io_->read) || GetLastError() == ERROR_IO_PENDING) {
        reading_ = true; // done at once or later, the event wakes onReadDone
        return true;
    }
    return false;
}

bool WinSerialControl::finishRead(QByteArray &bytes)
{
    DWORD n = 0;
    if (!GetOverlappedResult(handle_, &io_->read, &n, FALSE)) {
        const DWORD error = GetLastError();
        if (error == ERROR_IO_INCOMPLETE)
            return false; // a stale wake-up; the read goes on
        reading_ = false;
        if (error == ERROR_OPERATION_ABORTED && (readAbortOk_ || readDropped_))
            return true; // ended by our own purge or cancel
        fail(ReadFault, error);
        return false;
    }
    reading_ = false;
    bytes.append(io_->readBuffer, int(n));
    return true;
}

bool WinSerialControl::startNextRead()
{
    // Some virtual ports' drivers fail the status query on every call; a
    // one-byte read then goes on all the same: only a failed read is a fault.
    DWORD errors = 0;
    COMSTAT status{};
    const DWORD waiting = clearCommError(&errors, &status) ? status.cbInQue : 0;
    if (!startRead(qBound<DWORD>(1, waiting, sizeof io_->readBuffer))) {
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
    if (!finishRead(got))
        return;
    const bool dropped = std::exchange(readDropped_, false);
    if (dropped)
        dropBound_.stop();
    if (!startNextRead() || dropped)
        return;
    received_ += got;
    if (!got.isEmpty())
        checkThreshold();
}

void WinSerialControl::setInBufferCount(int count)
{
    if (count != 0 || !portOpen())
        return;
    received_.clear();
    // The read in flight stays: a one-byte read that has not ended holds
    // nothing from before, and cancelling it would mean waiting for the
    // driver to end it. The purge clears the driver's buffer only.
    purgeComm(PURGE_RXCLEAR);
    if (!reading_ || readDropped_)
        return;
    readAbortOk_ = true;
    if (HasOverlappedIoCompleted(&io_->read)) {
        // It ended on bytes from before the purge, and nothing has been
        // asked since that they could answer: they go with the rest.
        QByteArray before;
        if (finishRead(before))
            startNextRead();
        return;
    }
    if (readSize_ == 1)
        return;
    // A longer read still in flight was sized to bytes the purge took and
    // would wait for as many new ones. It is cancelled without a wait; what
    // it brings goes, and if it never ends the port is lost.
    readDropped_ = true;
    cancelIo(&io_->read);
    dropBound_.start();
}

void WinSerialControl::setOutBufferCount(int count)
{
    if (count != 0 || !portOpen())
        return;
    queued_.clear();
    if (!io_->writing.isEmpty())
        writePurged_ = true;
    purgeComm(PURGE_TXABORT | PURGE_TXCLEAR);
}

bool WinSerialControl::setOutput(const QByteArray &bytes)
{
    if (!portOpen())
        return false;
    queued_ += bytes;
    if (io_->writing.isEmpty() && !queued_.isEmpty())
        startWrite();
    return portOpen(); // false when the driver refused the write at once
}

void WinSerialControl::startWrite()
{
    QByteArray &writing = io_->writing;
    writing = std::exchange(queued_, {});
    rearm(io_->write);
    if (WriteFile(handle_, writing.constData(), DWORD(writing.size()), nullptr, &io_->write)
        || GetLastError() == ERROR_IO_PENDING)
        return;
    const DWORD error = GetLastError();
    writing.clear();
    fail(WriteFault, error);
}

void WinSerialControl::onWriteDone()
{
    QByteArray &writing = io_->writing;
    if (writing.isEmpty() || !portOpen())
        return;
    DWORD n = 0;
    if (!GetOverlappedResult(handle_, &io_->write, &n, FALSE)) {
        const DWORD error = GetLastError();
        if (error == ERROR_IO_INCOMPLETE)
            return;
        const bool purged = writePurged_ && error == ERROR_OPERATION_ABORTED;
        writing.clear();
        writePurged_ = false;
        if (!purged) {
            fail(WriteFault, error);
            return;
        }
    } else {
        // Without write time-outs a write ends short only when the port failed.
        const bool whole = n == DWORD(writing.size()) || writePurged_;
        writing.clear();
        writePurged_ = false;
        if (!whole) {
            fail(WriteFault, ERROR_WRITE_FAULT);
            return;
        }
    }
    if (!queued_.isEmpty())
        startWrite();
    else
        ResetEvent(io_->write.hEvent); // or the notifier wakes again at once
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

// What a pulled-out adapter reports, rather than a fault of one transfer:
// the pending transfer is aborted and later calls are refused. A driver that
// reports the loss otherwise still fails the status query afterwards.
bool WinSerialControl::deviceGone(DWORD error)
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
    return !clearCommError(&errors, &status);
}

void WinSerialControl::fail(int event, DWORD error)
{
    if (handle_ != INVALID_HANDLE_VALUE)
        portFailed(deviceGone(error) ? PortLost : event);
}
