#include "pty_client.h"

#include <QElapsedTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

PtyClient::PtyClient(const QString &device, LineSettings settings)
{
    fd_ = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios tio{};
    if (fd_ < 0 || ::tcgetattr(fd_, &tio) != 0) {
        error_ = device + ": " + QString::fromLocal8Bit(std::strerror(errno));
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        return;
    }
    if (settings == MakeRaw) {
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, B9600);
        ::cfsetospeed(&tio, B9600);
        ::tcsetattr(fd_, TCSANOW, &tio);
    }
    ::tcflush(fd_, TCIOFLUSH);
}

bool PtyClient::setSpeed(int baud)
{
    const speed_t speed = baud == 2400    ? B2400
                          : baud == 4800  ? B4800
                          : baud == 9600  ? B9600
                          : baud == 19200 ? B19200
                          : baud == 38400 ? B38400
                                          : B0;
    termios tio{};
    if (speed == B0 || fd_ < 0 || ::tcgetattr(fd_, &tio) != 0) {
        error_ = QStringLiteral("cannot set %1 baud").arg(baud);
        return false;
    }
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    return ::tcsetattr(fd_, TCSANOW, &tio) == 0;
}

PtyClient::~PtyClient()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool PtyClient::send(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            error_ = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (n < 0) {
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 100);
            continue;
        }
        done += n;
    }
    return true;
}

bool PtyClient::waitReadable(int ms)
{
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, ms > 0 ? ms : 0) > 0 && (p.revents & POLLIN);
}

QByteArray PtyClient::readUntilQuiet(int firstMs, int quietMs, qsizetype maxBytes)
{
    QByteArray got;
    int wait = firstMs;
    char buf[65536];
    while (got.size() < maxBytes && waitReadable(wait)) {
        const ssize_t n = ::read(fd_, buf, size_t(qMin<qsizetype>(sizeof buf, maxBytes - got.size())));
        if (n <= 0)
            break;
        got.append(buf, n);
        wait = quietMs;
    }
    return got;
}

QByteArray PtyClient::read(qsizetype n, int timeoutMs)
{
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    char buf[65536];
    while (got.size() < n && waitReadable(int(timeoutMs - clock.elapsed()))) {
        const ssize_t r = ::read(fd_, buf, size_t(qMin<qsizetype>(sizeof buf, n - got.size())));
        if (r <= 0)
            break;
        got.append(buf, r);
    }
    return got;
}

void PtyClient::discardInput()
{
    ::tcflush(fd_, TCIFLUSH);
}

bool PtyClient::hungUp(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    do {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, int(qMax<qint64>(0, timeoutMs - clock.elapsed()))) < 0)
            return false;
        if (p.revents & (POLLHUP | POLLERR))
            return true;
        if (p.revents & POLLIN) {
            char c;
            const ssize_t n = ::read(fd_, &c, 1);
            if (n < 0 && errno == EIO)
                return true;
        }
    } while (clock.elapsed() < timeoutMs);
    return false;
}
