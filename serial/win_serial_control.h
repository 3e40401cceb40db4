#pragma once
#include <QTimer>
#include <QWinEventNotifier>
#include <memory>

#include <windows.h>

#include "device_serial_control.h"

// The serial control on the Win32 communications API, for Windows, where
// Qt SerialPort is not at hand. It behaves as QtSerialControl does on Linux:
// the same settings text, the same events, one fault event for a pulled-out
// adapter. COM numbers become device names ("COM3") through the resolver.
//
// A read is always outstanding while the port is open; its completion wakes
// the UI thread through a QWinEventNotifier, so nothing polls. Writes are
// overlapped too and queue behind one another, so setOutput never waits.
// Nothing waits on the driver but the close, and that for a bounded time.
class WinSerialControl : public DeviceSerialControl
{
    Q_OBJECT
public:
    explicit WinSerialControl(Resolver resolver, QObject *parent = nullptr);
    ~WinSerialControl() override;

    void setInBufferCount(int count) override;
    void setOutBufferCount(int count) override;
    bool setOutput(const QByteArray &bytes) override;

    // The device the last open tried ("\\.\COM3"), for messages and tests.
    QString deviceName() const { return device_; }

    // How long a close waits for the driver to end its cancelled transfers,
    // and a cancelled read to end before the port counts as lost.
    static constexpr int EndBoundMs = 1000;

protected:
    // The driver calls whose quirks the control has to live with, on the
    // open handle; tests put a quirky driver in their place.
    virtual BOOL clearCommError(DWORD *errors, COMSTAT *status);
    virtual BOOL readFile(void *buffer, DWORD size, OVERLAPPED *ov);
    virtual void cancelIo(OVERLAPPED *ov); // nullptr: every transfer
    virtual void purgeComm(DWORD flags);
    bool applyLine(const LineSettings &line) override;

private:
    struct Transfers;

    bool deviceOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }
    bool openDevice(const QString &device, OpenFailure *why) override;
    bool closeDevice() override;
    qint64 waitingBytes() const override { return received_.size(); }
    QByteArray takeInput(int n) override;
    void useNewTransfers();
    bool startRead(DWORD size);
    // A read sized to what waits now, or one byte when nothing does.
    bool startNextRead();
    void onReadDone();
    // Appends the bytes of a finished read; false while it runs or when it failed.
    bool finishRead(QByteArray &bytes);
    void startWrite();
    void onWriteDone();
    bool deviceGone(DWORD error);
    void fail(int event, DWORD error);

    QString device_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::unique_ptr<Transfers> io_;

    QWinEventNotifier readNotifier_;
    bool reading_ = false;     // a read is outstanding
    DWORD readSize_ = 0;       // the bytes it asked for
    bool readAbortOk_ = false; // it saw a purge, which some drivers answer by aborting it
    bool readDropped_ = false; // it was cancelled by emptying: its bytes go
    QTimer dropBound_;         // a cancelled read that does not end: the port is lost
    QByteArray received_;      // what input() hands out

    QWinEventNotifier writeNotifier_;
    QByteArray queued_;  // bytes behind the write in flight
    bool writePurged_ = false; // the write in flight was aborted on purpose
};

// The line as the control hands it to SetCommState: every field set, none
// kept from whatever program had the port before.
DCB dcbForLine(const LineSettings &line);

// What CreateFile opens for a port's name: COM10 and up open only through
// the device namespace, which serves all.
QString deviceNamespacePath(const QString &name);

// No time-outs: a read ends when it has the bytes it asked for. One byte
// is asked for while the line is quiet, then as many as ClearCommError says
// wait, which are there at once. (The documented "return on the first
// byte" time-outs are not honoured by Wine, whose reads then wait for the
// whole buffer.)
constexpr COMMTIMEOUTS NoTimeouts{0, 0, 0, 0, 0};
