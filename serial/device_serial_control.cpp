#include "device_serial_control.h"

#include <QDebug>
#include <QTimer>

DeviceSerialControl::DeviceSerialControl(Resolver resolver, QObject *parent)
    : QObject(parent), resolver_(std::move(resolver))
{
}

bool DeviceSerialControl::setCommPort(int port)
{
    if (port < 1 || deviceOpen())
        return false;
    commPort_ = port;
    return true;
}

bool DeviceSerialControl::setSettings(const QString &settings)
{
    const auto parsed = parseSettingsText(settings.toStdString());
    if (!parsed)
        return false;
    // An open device takes the line now; one that refuses it keeps the old,
    // also where the new one was taken in part.
    if (deviceOpen() && !applyLine(*parsed)) {
        applyLine(line_);
        return false;
    }
    line_ = *parsed;
    return true;
}

bool DeviceSerialControl::setPortOpen(bool open)
{
    if (!open || lost_) { // a fault's queued close may not have run yet
        if (!closeDevice() && !lost_) {
            // The port is closed all the same; its loss is told from the
            // event loop, as every fault is.
            QTimer::singleShot(0, this, [this] {
                commEvent_ = PortLost;
                raise();
            });
        }
        lost_ = false;
        if (!open)
            return true;
    }
    if (deviceOpen())
        return false;
    const QString device = resolver_ ? resolver_(commPort_) : QString();
    // The window's message names no cause; the terminal keeps it.
    if (device.isEmpty()) {
        lastOpenFailure_ = OpenFailure::nothingBehind();
        qWarning("COM%d: %s", commPort_, qPrintable(lastOpenFailure_.text));
        return false;
    }
    OpenFailure why;
    if (!openDevice(device, &why)) {
        lastOpenFailure_ = why;
        qWarning().noquote() << QStringLiteral("COM%1 (%2): %3").arg(commPort_).arg(device, why.text);
        return false;
    }
    lastOpenFailure_ = {};
    return true;
}

void DeviceSerialControl::setRThreshold(int n)
{
    rThreshold_ = n < 0 ? 0 : n;
    // Bytes may already wait; their event comes from the event loop, never
    // inside the command that armed the threshold.
    if (rThreshold_ > 0 && !checkQueued_ && portOpen() && waitingBytes() >= rThreshold_) {
        checkQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            checkQueued_ = false;
            checkThreshold();
        });
    }
}

QByteArray DeviceSerialControl::input()
{
    if (!portOpen() || inputMode_ != 1)
        return {};
    return takeInput(inputLen_);
}

void DeviceSerialControl::checkThreshold()
{
    if (rThreshold_ > 0 && portOpen() && waitingBytes() >= rThreshold_) {
        commEvent_ = Receive;
        raise();
    }
}

void DeviceSerialControl::portFailed(int event)
{
    if (lost_ || !deviceOpen())
        return;
    lost_ = true;
    commEvent_ = event;
    // Closing inside the device's own error report would pull its buffers
    // from under it, so the close runs from the event loop.
    QTimer::singleShot(0, this, &DeviceSerialControl::dropLostPort);
}

void DeviceSerialControl::dropLostPort()
{
    if (!lost_)
        return; // reopened or closed meanwhile
    closeDevice();
    lost_ = false;
    raise();
}
