// The companion's line on the Win32 communications API: overlapped
// transfers, each waited for before the call returns.
#include "port.h"

#include <windows.h>

#include "settings_text.h"
#include "stop.h"
#include "win_serial_control.h"

namespace cli {

namespace {

// How long a cancelled or finished transfer may take to end before the
// port counts as lost, as for the window's control.
constexpr DWORD EndBoundMs = WinSerialControl::EndBoundMs;

LineSettings lineAt(int rate) { return {rate, 'N', 8, 10}; }

void rearm(OVERLAPPED &ov)
{
    const HANDLE event = ov.hEvent;
    ov = OVERLAPPED{};
    ov.hEvent = event;
}

} // namespace

struct Port::Device {
    Device()
    {
        // Manual-reset events: ReadFile and WriteFile reset them as they start.
        read.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        write.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~Device()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        CloseHandle(read.hEvent);
        CloseHandle(write.hEvent);
    }
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    // Starts a read of up to n bytes into the buffer; the number that came,
    // once it has ended, or -1 where it failed or did not end in time. A read
    // that does not end is the driver's still: its block is left to it.
    long readNow(DWORD n);
    // Takes what waits in the driver; false where nothing does or it failed.
    bool takeWaiting(QByteArray &into, bool *failed);

    HANDLE handle = INVALID_HANDLE_VALUE;
    OVERLAPPED read{};
    OVERLAPPED write{};
    bool stuck = false; // a transfer did not end: the block stays the driver's
    char buffer[16384];
};

long Port::Device::readNow(DWORD n)
{
    rearm(read);
    if (!ReadFile(handle, buffer, n, nullptr, &read) && GetLastError() != ERROR_IO_PENDING)
        return -1;
    // The bytes wait already: the read ends at once.
    if (WaitForSingleObject(read.hEvent, EndBoundMs) != WAIT_OBJECT_0) {
        CancelIoEx(handle, &read);
        stuck = WaitForSingleObject(read.hEvent, EndBoundMs) != WAIT_OBJECT_0;
        return -1;
    }
    DWORD got = 0;
    return GetOverlappedResult(handle, &read, &got, FALSE) ? long(got) : -1;
}

bool Port::Device::takeWaiting(QByteArray &into, bool *failed)
{
    // Some virtual ports' drivers fail the status query on every call: then
    // nothing is known to wait, and the one-byte read finds out.
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(handle, &errors, &status) || status.cbInQue == 0)
        return false;
    const long got = readNow(qMin<DWORD>(status.cbInQue, sizeof buffer));
    if (got < 0) {
        *failed = true;
        return false;
    }
    into.append(buffer, qsizetype(got));
    return got > 0;
}

Port::Port(PortName name, bool rs485) : name_(std::move(name)), rs485_(rs485) {}

Port::~Port() { close(); }

bool Port::openDevice(int rate)
{
    using Cause = OpenFailure::Cause;
    auto d = std::make_unique<Device>();
    // Share mode 0: a port held by another program is refused.
    d->handle = CreateFileW(reinterpret_cast<const wchar_t *>(deviceNamespacePath(name_.device).utf16()),
                            GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (d->handle == INVALID_HANDLE_VALUE) {
        failure_ = windowsOpenFailure(GetLastError(), Cause::Other, QStringLiteral("port cannot be opened"));
        return false;
    }
    DCB dcb = dcbForLine(lineAt(rate));
    COMMTIMEOUTS timeouts = NoTimeouts;
    if (!SetCommState(d->handle, &dcb)) {
        failure_ = windowsOpenFailure(GetLastError(), Cause::Refused,
                                      QStringLiteral("settings refused by the driver (%1)")
                                          .arg(QString::fromStdString(settingsTextOf(lineAt(rate)))));
        return false;
    }
    if (!SetCommTimeouts(d->handle, &timeouts)) {
        failure_ = windowsOpenFailure(GetLastError(), Cause::Refused, QStringLiteral("time-outs refused by the driver"));
        return false;
    }
    device_ = std::move(d);
    return true;
}

void Port::close()
{
    if (device_ && device_->stuck)
        (void)device_.release(); // the driver writes into it yet
    device_.reset();
}

bool Port::setRate(int rate)
{
    if (device_) {
        DCB dcb = dcbForLine(lineAt(rate));
        if (!SetCommState(device_->handle, &dcb))
            return false;
    }
    rate_ = rate;
    return true;
}

void Port::discardInput()
{
    // No read is under way between the calls: the driver's buffer is all.
    if (device_)
        PurgeComm(device_->handle, PURGE_RXCLEAR);
}

bool Port::write(const std::uint8_t *bytes, std::size_t n)
{
    if (!device_)
        return false;
    Device &d = *device_;
    rearm(d.write);
    bool ok = WriteFile(d.handle, bytes, DWORD(n), nullptr, &d.write) || GetLastError() == ERROR_IO_PENDING;
    if (ok) {
        // Without write time-outs a write ends when the line has sent it.
        const DWORD lineMs = DWORD(n * 10 * 1000 / std::size_t(rate_ > 0 ? rate_ : 1));
        if (WaitForSingleObject(d.write.hEvent, lineMs + EndBoundMs) != WAIT_OBJECT_0) {
            CancelIoEx(d.handle, &d.write);
            d.stuck = WaitForSingleObject(d.write.hEvent, EndBoundMs) != WAIT_OBJECT_0;
            ok = false;
        } else {
            DWORD written = 0;
            ok = GetOverlappedResult(d.handle, &d.write, &written, FALSE) && written == DWORD(n);
        }
    }
    if (!ok)
        close();
    return ok;
}

Port::Read Port::read(QByteArray &into, Clock::time_point deadline, const Stop &stop)
{
    if (!device_)
        return Read::Lost;
    Device &d = *device_;
    bool failed = false;
    if (d.takeWaiting(into, &failed))
        return Read::Bytes;
    if (failed) {
        close();
        return Read::Lost;
    }
    // Nothing waits: a one-byte read, and the rest once it has come.
    rearm(d.read);
    if (!ReadFile(d.handle, d.buffer, 1, nullptr, &d.read) && GetLastError() != ERROR_IO_PENDING) {
        close();
        return Read::Lost;
    }
    const HANDLE events[2] = {d.read.hEvent, static_cast<HANDLE>(stop.event())};
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    const DWORD woke = WaitForMultipleObjects(2, events, FALSE, left > 0 ? DWORD(left) : 0);
    if (woke != WAIT_OBJECT_0) {
        // Time is up, or a stop: the read is cancelled and waited for. A
        // byte that came meanwhile is kept.
        CancelIoEx(d.handle, &d.read);
        if (WaitForSingleObject(d.read.hEvent, EndBoundMs) != WAIT_OBJECT_0) {
            d.stuck = true;
            close();
            return Read::Lost;
        }
    }
    DWORD got = 0;
    if (!GetOverlappedResult(d.handle, &d.read, &got, FALSE)) {
        if (woke != WAIT_OBJECT_0 && GetLastError() == ERROR_OPERATION_ABORTED)
            return woke == WAIT_OBJECT_0 + 1 ? Read::Stopped : Read::Timeout;
        close();
        return Read::Lost;
    }
    if (got == 0) // cancelled as it ended, with nothing
        return woke == WAIT_OBJECT_0 + 1 ? Read::Stopped : Read::Timeout;
    into.append(d.buffer, qsizetype(got));
    d.takeWaiting(into, &failed);
    if (failed) {
        close();
        return Read::Lost;
    }
    return Read::Bytes;
}

} // namespace cli
