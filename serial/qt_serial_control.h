#pragma once
#include <QSerialPort>

#include "device_lock.h"
#include "device_serial_control.h"

// The serial control on QSerialPort. COM numbers become devices through
// the resolver (see port_map.h).
class QtSerialControl : public DeviceSerialControl
{
    Q_OBJECT
public:
    explicit QtSerialControl(Resolver resolver, QObject *parent = nullptr);

    void setInBufferCount(int count) override;
    void setOutBufferCount(int count) override;
    bool setOutput(const QByteArray &bytes) override;

    // The device the last open tried, for messages and tests.
    QString deviceName() const { return device_; }

    // For a port that does not switch an RS-485 line's direction itself:
    // each open puts the driver in the kernel's RS-485 mode, RTS on while
    // sending, and the close puts back what was there. An open fails where
    // the driver has no such mode.
    void setRs485(bool on) { rs485_ = on; }

private:
    bool deviceOpen() const override { return port_.isOpen(); }
    bool openDevice(const QString &device, OpenFailure *why) override;
    bool closeDevice() override
    {
        restoreRs485();
        port_.close();
        lock_.release();
        return true;
    }
    bool enableRs485(OpenFailure *why);
    void restoreRs485();
    bool applyLine(const LineSettings &line) override;
    qint64 waitingBytes() const override { return port_.bytesAvailable(); }
    QByteArray takeInput(int n) override { return n > 0 ? port_.read(n) : port_.readAll(); }
    void onError(QSerialPort::SerialPortError error);

    QSerialPort port_;
    QString device_;
    DeviceLock lock_; // held while the port is open
    bool rs485_ = false;
    QByteArray rs485Before_; // the driver's RS-485 settings before the open, while changed
};
