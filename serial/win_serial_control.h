#pragma once
#include <QObject>
#include <QWinEventNotifier>
#include <functional>

#include <windows.h>

#include "serial_control.h"
#include "settings_text.h"

// The serial control on the Win32 communications API, for Windows, where
// Qt SerialPort is not at hand. It behaves as QtSerialControl does on Linux:
// the same settings text, the same events, one fault event for a pulled-out
// adapter. COM numbers become device names ("COM3") through the resolver.
//
// A read is always outstanding while the port is open; its completion wakes
// the UI thread through a QWinEventNotifier, so nothing polls. Writes are
// overlapped too and queue behind one another, so setOutput never waits.
class WinSerialControl : public QObject, public SerialControl
{
    Q_OBJECT
public:
    using Resolver = std::function<QString(int comPort)>;
    explicit WinSerialControl(Resolver resolver, QObject *parent = nullptr);
    ~WinSerialControl() override;

    bool setCommPort(int port) override;
    int commPort() const override { return commPort_; }
    bool setSettings(const QString &settings) override;
    bool portOpen() const override { return handle_ != INVALID_HANDLE_VALUE && !lost_; }
    bool setPortOpen(bool open) override;
    void setInputMode(int mode) override { inputMode_ = mode; }
    void setInputLen(int len) override { inputLen_ = len; }
    void setInBufferCount(int count) override;
    void setOutBufferCount(int count) override;
    void setSThreshold(int) override {} // no events for sent data
    void setRThreshold(int n) override;
    bool setOutput(const QByteArray &bytes) override;
    QByteArray input() override;
    int commEvent() const override { return commEvent_; }

    // The device the last open tried ("\\.\COM3"), for messages and tests.
    QString deviceName() const { return device_; }

private:
    bool applyLine(const LineSettings &line);
    bool startRead(DWORD size);
    // A read sized to what waits now, or one byte when nothing does.
    bool startNextRead();
    void onReadDone();
    // Appends the bytes of a finished read; false while it runs or when it failed.
    bool finishRead(QByteArray &bytes);
    void startWrite();
    void onWriteDone();
    void checkThreshold();
    void fail(int event, DWORD error);
    void dropLostPort();
    void closeHandle();

    Resolver resolver_;
    int commPort_ = 1;
    LineSettings line_{9600, 'N', 8, 10};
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

    int inputMode_ = 1;
    int inputLen_ = 0;
    int rThreshold_ = 0;
    int commEvent_ = 0;
    bool lost_ = false;        // the port failed; closing it is queued
    bool checkQueued_ = false; // a threshold check is queued
};
