#pragma once
#include <QObject>
#include <QString>
#include <functional>

#include "open_failure.h"
#include "serial_control.h"
#include "settings_text.h"

// What the serial controls on a real device share, whatever the platform
// under them: the COM number and the resolver that turns it into a device,
// the line the settings text gives, the input mode and length, the receive
// threshold and its event, and one event per fault of a device that then
// reads "not open". A subclass opens, closes and configures its device,
// keeps the received bytes, and writes.
class DeviceSerialControl : public QObject, public SerialControl
{
public:
    using Resolver = std::function<QString(int comPort)>;

    bool setCommPort(int port) override;
    int commPort() const override { return commPort_; }
    bool setSettings(const QString &settings) override;
    bool portOpen() const override { return deviceOpen() && !lost_; }
    bool setPortOpen(bool open) override;
    void setInputMode(int mode) override { inputMode_ = mode; }
    void setInputLen(int len) override { inputLen_ = len; }
    void setSThreshold(int) override {} // no events for sent data
    void setRThreshold(int n) override;
    QByteArray input() override;
    int commEvent() const override { return commEvent_; }

    // Why the last open failed, as the system said it; Cause::None and an
    // empty text after a successful one.
    const OpenFailure &openFailure() const { return lastOpenFailure_; }
    QString lastOpenFailure() const { return lastOpenFailure_.text; }

protected:
    DeviceSerialControl(Resolver resolver, QObject *parent);

    // The device itself, open even while a fault's close is queued.
    virtual bool deviceOpen() const = 0;
    // Opens the named device with line(), held by this program alone; on
    // failure it stays closed and *why says what the system answered.
    virtual bool openDevice(const QString &device, OpenFailure *why) = 0;
    // Closed afterwards in every case; false where the device did not end
    // its transfers in time, which counts as the port lost.
    virtual bool closeDevice() = 0;
    // The line on the open device; false where the device refuses it.
    virtual bool applyLine(const LineSettings &line) = 0;
    virtual qint64 waitingBytes() const = 0;
    // Takes up to n received bytes, or all of them for n <= 0.
    virtual QByteArray takeInput(int n) = 0;

    const LineSettings &line() const { return line_; }
    // Received bytes arrived: the receive event, if they reach the threshold.
    void checkThreshold();
    // The device failed: one event of this kind, after a close from the
    // event loop. Qt's and Win32's own error reports repeat until then.
    void portFailed(int event);

private:
    void dropLostPort();

    Resolver resolver_;
    int commPort_ = 1;
    LineSettings line_{9600, 'N', 8, 10};
    int inputMode_ = 1;
    int inputLen_ = 0;
    int rThreshold_ = 0;
    int commEvent_ = 0;
    OpenFailure lastOpenFailure_;
    bool lost_ = false;        // the device failed; closing it is queued
    bool checkQueued_ = false; // a threshold check is queued
};
