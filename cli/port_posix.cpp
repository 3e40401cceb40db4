// The companion's line on a POSIX tty: the descriptor the device lock
// holds, in raw mode, read and written straight.
#include "port.h"

#include <QLockFile>

#include <cerrno>
#include <cstring>
#include <linux/serial.h>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "device_lock.h"
#include "stop.h"

namespace cli {

namespace {

QString systemWords() { return QString::fromLocal8Bit(std::strerror(errno)); }

std::optional<speed_t> speedOf(int rate)
{
    switch (rate) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return std::nullopt;
    }
}

bool setSpeed(termios &t, int rate)
{
    const auto speed = speedOf(rate);
    return speed && cfsetispeed(&t, *speed) == 0 && cfsetospeed(&t, *speed) == 0;
}

} // namespace

struct Port::Device {
    DeviceLock lock; // its descriptor is the line
    int fd = -1;
    termios before{}; // put back at the close
    termios line{};
    std::optional<serial_rs485> rs485Before;
    std::unique_ptr<QLockFile> nameLock; // Qt's, for programs that look for one

    // Received bytes are read in pieces of this size.
    static constexpr std::size_t ReadSize = 16384;
};

Port::Port(PortName name, bool rs485) : name_(std::move(name)), rs485_(rs485) {}

Port::~Port() { close(); }

bool Port::openDevice(int rate)
{
    using Cause = OpenFailure::Cause;
    auto d = std::make_unique<Device>();
    if (!d->lock.take(name_.device, &failure_))
        return false;
    d->fd = d->lock.descriptor();
    // Qt's lock file for the name, as a Qt program would make it. A live
    // holder that does not flock keeps the port; one left by a program
    // that is gone, which this user may not remove, does not.
    d->nameLock = std::make_unique<QLockFile>(nameLockPath(name_.device));
    if (!d->nameLock->tryLock(0)) {
        d->nameLock.reset();
        if (const auto named = nameLockOf(name_.device); named && !named->holderGone) {
            failure_ = {Cause::Busy, named->holder,
                        QStringLiteral("port busy, held by %1 through its lock file %2").arg(named->holder.text(), named->path)};
            return false;
        }
    }
    // Another open of the tty fails while it is held, but root's.
    ::ioctl(d->fd, TIOCEXCL);
    const auto refused = [&](OpenFailure why) {
        ::ioctl(d->fd, TIOCNXCL);
        failure_ = std::move(why);
        return false;
    };
    if (::tcgetattr(d->fd, &d->before) != 0)
        return refused({Cause::Other, {}, QStringLiteral("port cannot be opened: ") + systemWords()});
    termios &t = d->line;
    t = d->before;
    cfmakeraw(&t);
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (!setSpeed(t, rate)) // a rate the system has no speed for
        return refused({Cause::Refused, {}, QStringLiteral("settings refused by the driver (%1 baud)").arg(rate)});
    if (::tcsetattr(d->fd, TCSANOW, &t) != 0) {
        OpenFailure why{Cause::Refused, {}, QStringLiteral("settings refused by the driver (%1 baud): %2").arg(rate).arg(systemWords())};
        ::tcsetattr(d->fd, TCSANOW, &d->before);
        return refused(why);
    }
    if (rs485_) {
        serial_rs485 before{};
        if (::ioctl(d->fd, TIOCGRS485, &before) == 0) {
            serial_rs485 mode = before;
            mode.flags = (mode.flags | SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND) & ~unsigned(SER_RS485_RTS_AFTER_SEND);
            if (::ioctl(d->fd, TIOCSRS485, &mode) == 0)
                d->rs485Before = before;
        }
        if (!d->rs485Before) {
            OpenFailure why{Cause::Refused, {}, QStringLiteral("its driver has no RS-485 mode: ") + systemWords()};
            ::tcsetattr(d->fd, TCSANOW, &d->before);
            return refused(why);
        }
    }
    device_ = std::move(d);
    return true;
}

void Port::close()
{
    if (!device_)
        return;
    const int fd = device_->fd;
    if (device_->rs485Before)
        ::ioctl(fd, TIOCSRS485, &*device_->rs485Before);
    ::tcsetattr(fd, TCSANOW, &device_->before);
    ::ioctl(fd, TIOCNXCL);
    device_.reset(); // the lock file goes, then the descriptor with its lock
}

bool Port::setRate(int rate)
{
    if (device_) {
        termios t = device_->line;
        if (!setSpeed(t, rate) || ::tcsetattr(device_->fd, TCSANOW, &t) != 0)
            return false;
        device_->line = t;
    } else if (!speedOf(rate)) {
        return false;
    }
    rate_ = rate;
    return true;
}

void Port::discardInput()
{
    if (device_)
        ::tcflush(device_->fd, TCIFLUSH);
}

bool Port::write(const std::uint8_t *bytes, std::size_t n)
{
    if (!device_)
        return false;
    while (n > 0) {
        const ssize_t written = ::write(device_->fd, bytes, n);
        if (written > 0) {
            bytes += written;
            n -= std::size_t(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        // A full output buffer drains at the line's pace; one that does not
        // drain within a second has no line behind it.
        pollfd p{device_->fd, POLLOUT, 0};
        if (written < 0 && errno == EAGAIN && ::poll(&p, 1, 1000) > 0 && !(p.revents & (POLLERR | POLLHUP | POLLNVAL)))
            continue;
        close();
        return false;
    }
    return true;
}

Port::Read Port::read(QByteArray &into, Clock::time_point deadline, const Stop &stop)
{
    if (!device_)
        return Read::Lost;
    pollfd p[2] = {{device_->fd, POLLIN, 0}, {stop.fd(), POLLIN, 0}};
    for (;;) {
        if (stop.raised())
            return Read::Stopped;
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            return Read::Timeout;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec wait{time_t(ns / 1000000000), long(ns % 1000000000)};
        const int ready = ::ppoll(p, 2, &wait, nullptr);
        if (ready == 0)
            return Read::Timeout;
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            close();
            return Read::Lost;
        }
        if (p[1].revents)
            return Read::Stopped;
        if (p[0].revents & POLLIN) {
            char buffer[Device::ReadSize];
            ssize_t got;
            do
                got = ::read(device_->fd, buffer, sizeof buffer);
            while (got < 0 && errno == EINTR);
            if (got > 0) {
                into.append(buffer, qsizetype(got));
                return Read::Bytes;
            }
            if (got < 0 && errno == EAGAIN)
                continue; // woken for nothing: wait on
            // Readable and nothing to read: the other end hung up.
            close();
            return Read::Lost;
        }
        if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            close();
            return Read::Lost;
        }
    }
}

} // namespace cli
