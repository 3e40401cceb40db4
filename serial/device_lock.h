#pragma once
#include <QString>
#include <optional>

#include "open_failure.h"

// An exclusive hold on a serial device itself, whatever name it is opened
// by: flock() on a descriptor of its own. It is taken before the port is
// opened, since opening configures the line, and a second program through
// another name must learn that the device is held before it changes
// anything on it. The lock goes with the descriptor, so a holder that is
// killed leaves none behind. Programs that do not flock are kept out by
// the lock file and the tty's exclusive mode the port takes as ever.
class DeviceLock
{
public:
    DeviceLock() = default;
    ~DeviceLock() { release(); }
    DeviceLock(DeviceLock &&other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    DeviceLock &operator=(DeviceLock &&other) noexcept;
    DeviceLock(const DeviceLock &) = delete;
    DeviceLock &operator=(const DeviceLock &) = delete;

    // Opens the device and takes the lock. False where the device cannot
    // be opened, is no tty or is held; *why then says which, and who holds it.
    bool take(const QString &device, OpenFailure *why);
    void release();
    bool held() const { return fd_ >= 0; }
    // The held device's descriptor (non-blocking, read and write): a
    // program that needs no other may do its I/O on it.
    int descriptor() const { return fd_; }

    // A name for the held device that is this process's alone
    // ("/proc/<pid>/fd/<n>"): opened by it, the port's lock file is one no
    // other program has left behind.
    QString ownName() const;

private:
    int fd_ = -1;
};

// The lock file that Qt SerialPort keeps for a device's name, where there is one.
struct NameLock {
    QString path;
    OpenFailure::Holder holder; // the pid and program written in it, its owner
    bool holderGone = false;    // its pid runs no more on this machine
};
std::optional<NameLock> nameLockOf(const QString &device);
// Where a program that opens the device by this name keeps its lock file,
// as Qt SerialPort does: the first of the folders that holds one already
// or may take one.
QString nameLockPath(const QString &device);
