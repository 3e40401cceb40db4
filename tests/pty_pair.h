#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QtTest>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

// A pseudo-terminal the test holds itself: the tool opens `slave`, the
// test plays the other end on the master side.
class PtyPair
{
public:
    PtyPair()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        slave_ = QString::fromLocal8Bit(ptsname(master_));
        // Hold the slave open ourselves, or the master reads EIO between clients.
        keep_ = ::open(slave_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        termios t{};
        tcgetattr(keep_, &t);
        cfmakeraw(&t);
        tcsetattr(keep_, TCSANOW, &t);
    }
    ~PtyPair() { closeMaster(); if (keep_ >= 0) ::close(keep_); }
    bool ok() const { return master_ >= 0 && keep_ >= 0; }
    QString slave() const { return slave_; }
    int master() const { return master_; }

    void write(const QByteArray &b) { QCOMPARE(::write(master_, b.constData(), size_t(b.size())), ssize_t(b.size())); }

    // Reads until `n` bytes are in or the time is up, serving the event loop meanwhile.
    QByteArray read(int n, int ms = 2000)
    {
        QByteArray got;
        QElapsedTimer t;
        t.start();
        while (got.size() < n && t.elapsed() < ms) {
            QCoreApplication::processEvents();
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) {
                char buf[256];
                const ssize_t r = ::read(master_, buf, sizeof buf);
                if (r > 0)
                    got.append(buf, int(r));
            }
        }
        return got;
    }
    // As when the adapter is pulled out: the device end goes away.
    void closeMaster()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
        if (keep_ >= 0)
            ::close(keep_);
        keep_ = -1;
    }

private:
    int master_ = -1;
    int keep_ = -1;
    QString slave_;
};
