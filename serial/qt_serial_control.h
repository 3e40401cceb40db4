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

private:
    bool deviceOpen() const override { return port_.isOpen(); }
    bool openDevice(const QString &device, OpenFailure *why) override;
    bool closeDevice() override
    {
        port_.close();
        lock_.release();
        return true;
    }
    bool applyLine(const LineSettings &line) override;
    qint64 waitingBytes() const override { return port_.bytesAvailable(); }
    QByteArray takeInput(int n) override { return n > 0 ? port_.read(n) : port_.readAll(); }
    void onError(QSerialPort::SerialPortError error);

    QSerialPort port_;
    QString device_;
    DeviceLock lock_; // held while the port is open
};
