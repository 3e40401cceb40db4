#pragma once
#include <QObject>
#include <QSerialPort>
#include <functional>

#include "serial_control.h"
#include "settings_text.h"

// The serial control on QSerialPort. COM numbers become devices through
// the resolver (see port_map.h).
class QtSerialControl : public QObject, public SerialControl
{
    Q_OBJECT
public:
    using Resolver = std::function<QString(int comPort)>;
    explicit QtSerialControl(Resolver resolver, QObject *parent = nullptr);

    bool setCommPort(int port) override;
    int commPort() const override { return commPort_; }
    bool setSettings(const QString &settings) override;
    bool portOpen() const override;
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

    // The device the last open tried, for messages and tests.
    QString deviceName() const { return port_.portName(); }

private:
    void applyLine();
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);
    void dropLostPort();

    QSerialPort port_;
    Resolver resolver_;
    int commPort_ = 1;
    LineSettings line_{9600, 'N', 8, 10};
    int inputMode_ = 1;
    int inputLen_ = 0;
    int rThreshold_ = 0;
    int commEvent_ = 0;
    bool lost_ = false;       // the port failed; closing it is queued
    bool checkQueued_ = false; // a threshold check is queued
};
