#include "qt_serial_control.h"

#include <QDebug>

QtSerialControl::QtSerialControl(Resolver resolver, QObject *parent)
    : DeviceSerialControl(std::move(resolver), parent)
{
    connect(&port_, &QSerialPort::readyRead, this, &QtSerialControl::checkThreshold);
    connect(&port_, &QSerialPort::errorOccurred, this, &QtSerialControl::onError);
}

bool QtSerialControl::applyLine(const LineSettings &line)
{
    // In the order of the kinds Parity and StopBits.
    constexpr QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                QSerialPort::SpaceParity};
    constexpr QSerialPort::StopBits stops[] = {QSerialPort::OneStop, QSerialPort::OneAndHalfStop,
                                               QSerialPort::TwoStop};
    bool ok = port_.setBaudRate(line.baud);
    ok = port_.setDataBits(static_cast<QSerialPort::DataBits>(line.dataBits)) && ok;
    ok = port_.setParity(parities[int(parityOf(line))]) && ok;
    ok = port_.setStopBits(stops[int(stopBitsOf(line))]) && ok;
    return port_.setFlowControl(QSerialPort::NoFlowControl) && ok;
}

bool QtSerialControl::openDevice(const QString &device, OpenFailure *why)
{
    device_ = device;
    DeviceLock lock;
    if (!lock.take(device, why))
        return false;
    port_.setPortName(device);
    applyLine(line()); // a closed port keeps the values for its open
    bool open = port_.open(QIODevice::ReadWrite);
    if (!open && port_.error() == QSerialPort::PermissionError) {
        // Qt's lock file for the name. A live holder that does not flock
        // keeps the port; one left by a program that is gone, which Qt could
        // not remove (another user's), must not: the device is ours by the
        // lock, so it opens by a name of this process's own.
        if (const auto named = nameLockOf(device)) {
            if (!named->holderGone) {
                *why = {OpenFailure::Cause::Busy, named->holder,
                        QStringLiteral("port busy, held by %1 through its lock file %2")
                            .arg(named->holder.text(), named->path)};
                return false;
            }
            qWarning().noquote() << QStringLiteral("%1: the lock file %2 of %3 is left over; opened past it")
                                        .arg(device, named->path, named->holder.text());
            port_.setPortName(lock.ownName());
            open = port_.open(QIODevice::ReadWrite);
        }
    }
    if (!open) {
        *why = {OpenFailure::Cause::Other, {}, QStringLiteral("port cannot be opened: ") + port_.errorString()};
        return false;
    }
    port_.clearError();
    lock_ = std::move(lock);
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

bool QtSerialControl::setOutput(const QByteArray &bytes)
{
    if (!portOpen())
        return false;
    if (port_.write(bytes) != bytes.size())
        return false;
    port_.flush(); // out now, not at the next turn of the event loop
    return true;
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
    // Qt repeats a gone device's error many thousand times a second until
    // the port is closed; only the first counts.
    portFailed(error == QSerialPort::WriteError  ? WriteFault
               : error == QSerialPort::ReadError ? ReadFault
                                                 : PortLost);
}
