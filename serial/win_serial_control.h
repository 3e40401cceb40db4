#pragma once
#include <QWinEventNotifier>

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

private:
    bool deviceOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }
    bool openDevice(const QString &device, QString *why) override;
    void closeDevice() override;
    bool applyLine(const LineSettings &line) override;
    qint64 waitingBytes() const override { return received_.size(); }
    QByteArray takeInput(int n) override;
    bool startRead(DWORD size);
    // A read sized to what waits now, or one byte when nothing does.
    bool startNextRead();
    void onReadDone();
    // Appends the bytes of a finished read; false while it runs or when it failed.
    bool finishRead(QByteArray &bytes);
    void startWrite();
    void onWriteDone();
    void fail(int event, DWORD error);

    QString device_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;

    OVERLAPPED readOv_{};
    QWinEventNotifier readNotifier_;
    bool reading_ = false; // a read is outstanding
    char readBuffer_[16384];
    QByteArray received_; // what input() hands out

    OVERLAPPED writeOv_{};
    QWinEventNotifier writeNotifier_;
    QByteArray writing_; // the bytes of the write in flight; empty: none
    QByteArray queued_;  // bytes behind it
    bool writePurged_ = false; // the write in flight was aborted on purpose
};
