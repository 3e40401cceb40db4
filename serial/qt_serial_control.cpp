#include "qt_serial_control.h"

#include <QDebug>
#include <QTimer>

QtSerialControl::QtSerialControl(Resolver resolver, QObject *parent)
    : QObject(parent), resolver_(std::move(resolver))
{
    connect(&port_, &QSerialPort::readyRead, this, &QtSerialControl::onReadyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &QtSerialControl::onError);
    applyLine();
}

bool QtSerialControl::setCommPort(int port)
{
    if (port < 1 || port_.isOpen())
        return false;
    commPort_ = port;
    return true;
}

bool QtSerialControl::setSettings(const QString &settings)
{
    const auto parsed = parseSettingsText(settings.toStdString());
    if (!parsed)
        return false;
    line_ = *parsed;
    applyLine();
    return true;
}

void QtSerialControl::applyLine()
{
    port_.setBaudRate(line_.baud);
    port_.setDataBits(static_cast<QSerialPort::DataBits>(line_.dataBits));
    switch (line_.parity) {
    case 'E': port_.setParity(QSerialPort::EvenParity); break;
    case 'O': port_.setParity(QSerialPort::OddParity); break;
    case 'M': port_.setParity(QSerialPort::MarkParity); break;
    case 'S': port_.setParity(QSerialPort::SpaceParity); break;
    default: port_.setParity(QSerialPort::NoParity); break;
    }
    port_.setStopBits(line_.stopTenths == 20   ? QSerialPort::TwoStop
                      : line_.stopTenths == 15 ? QSerialPort::OneAndHalfStop
                                               : QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
}

bool QtSerialControl::portOpen() const { return port_.isOpen() && !lost_; }

bool QtSerialControl::setPortOpen(bool open)
{
    if (!open) {
        port_.close();
        lost_ = false;
        return true;
    }
    if (lost_) { // the queued close has not run yet
        port_.close();
        lost_ = false;
    }
    if (port_.isOpen())
        return false;
    const QString device = resolver_ ? resolver_(commPort_) : QString();
    // The window's message names no cause; the terminal keeps it.
    if (device.isEmpty()) {
        qWarning("COM%d: no serial device stands behind it", commPort_);
        return false;
    }
    port_.setPortName(device);
    applyLine();
    if (!port_.open(QIODevice::ReadWrite)) {
        qWarning().noquote() << QStringLiteral("COM%1 (%2): %3").arg(commPort_).arg(device, port_.errorString());
        return false;
    }
    port_.clearError();
    return true;
}

void QtSerialControl::setInBufferCount(int count)
{
    if (count == 0 && portOpen())
        port_.clear(QSerialPort::Input);
}

void QtSerialControl::setOutBufferCount(int count)
{
    if (count == 0 && portOpen())
        port_.clear(QSerialPort::Output);
}

void QtSerialControl::setRThreshold(int n)
{
    rThreshold_ = n < 0 ? 0 : n;
    // Bytes may already wait; their event comes from the event loop, never
    // inside the command that armed the threshold.
    if (rThreshold_ > 0 && !checkQueued_ && portOpen() && port_.bytesAvailable() >= rThreshold_) {
        checkQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            checkQueued_ = false;
            onReadyRead();
        });
    }
}

bool QtSerialControl::setOutput(const QByteArray &bytes)
{
    if (!portOpen())
        return false;
    if (port_.write(bytes) != bytes.size())
        return false;
    port_.flush(); // out now, not at the next turn of the event loop
    return true;
}

QByteArray QtSerialControl::input()
{
    if (!portOpen() || inputMode_ != 1)
        return {};
    return inputLen_ > 0 ? port_.read(inputLen_) : port_.readAll();
}

void QtSerialControl::onReadyRead()
{
    if (rThreshold_ > 0 && portOpen() && port_.bytesAvailable() >= rThreshold_) {
        commEvent_ = Receive;
        raise();
    }
}

void QtSerialControl::onError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
    case QSerialPort::UnsupportedOperationError: // modem lines of a pty: harmless
    case QSerialPort::OpenError:
    case QSerialPort::PermissionError:
    case QSerialPort::DeviceNotFoundError:
    case QSerialPort::NotOpenError:
        return; // open failures are setPortOpen's result, not events
    default:
        break;
    }
    // One event per fault: Qt repeats a gone device's error many thousand
    // times a second until the port is closed.
    if (lost_ || !port_.isOpen())
        return;
    lost_ = true;
    commEvent_ = error == QSerialPort::WriteError  ? WriteFault
                 : error == QSerialPort::ReadError ? ReadFault
                                                   : PortLost;
    // Closing inside Qt's own error signal would pull the buffer from under
    // its read path, so the close runs from the event loop.
    QTimer::singleShot(0, this, &QtSerialControl::dropLostPort);
}

void QtSerialControl::dropLostPort()
{
    if (!lost_)
        return; // reopened or closed meanwhile
    port_.close();
    lost_ = false;
    raise();
}
