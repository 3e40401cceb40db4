#include "device_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

QString systemWords(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString userName(uid_t uid)
{
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

// Who runs a process, as /proc tells it.
OpenFailure::Holder holderOf(qint64 pid)
{
    OpenFailure::Holder h;
    h.pid = pid;
    const QByteArray dir = "/proc/" + QByteArray::number(pid);
    struct stat st {};
    if (::stat(dir.constData(), &st) == 0)
        h.user = userName(st.st_uid);
    QFile comm(QString::fromLatin1(dir + "/comm"));
    if (comm.open(QIODevice::ReadOnly))
        h.program = QString::fromLocal8Bit(comm.readAll()).trimmed();
    return h;
}

// The process holding a flock on the file, from /proc/locks, whose lines read
// "1: FLOCK  ADVISORY  WRITE 4242 00:19:5 0 EOF": the pid, then the file
// system's device (major and minor in hex) and the inode. A waiter's line
// has "->" after the number.
OpenFailure::Holder flockHolder(const struct stat &st)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QByteArray file = QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':'
                            + QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':'
                            + QByteArray::number(qulonglong(st.st_ino));
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 6 && f[1] == "FLOCK" && f[5] == file) {
            bool ok = false;
            const qint64 pid = f[4].toLongLong(&ok);
            if (ok && pid > 0)
                return holderOf(pid);
        }
    }
    return {};
}

OpenFailure busy(const OpenFailure::Holder &holder, const QString &systemSays = {})
{
    OpenFailure f;
    f.cause = OpenFailure::Cause::Busy;
    f.holder = holder;
    f.text = holder.known() ? QStringLiteral("port busy, held by %1").arg(holder.text())
                            : QStringLiteral("port busy, another program has it open");
    if (!systemSays.isEmpty())
        f.text += QStringLiteral(": ") + systemSays;
    return f;
}

// What a failed open() says of the port.
OpenFailure openRefused(int error, const QByteArray &path)
{
    OpenFailure f;
    QString cause;
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENODEV:
    case ENXIO:
        f.cause = OpenFailure::Cause::Absent;
        cause = QStringLiteral("port absent, no such device");
        break;
    case EIO:
        f.cause = OpenFailure::Cause::Absent;
        cause = QStringLiteral("port absent, the device does not answer");
        break;
    case EISDIR:
        f.cause = OpenFailure::Cause::NotSerial;
        cause = QStringLiteral("not a serial port");
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        f.cause = OpenFailure::Cause::Denied;
        cause = QStringLiteral("no permission to open it");
        break;
    case EBUSY: {
        // A tty in exclusive mode: its holder, if that one flocks it too.
        struct stat st {};
        return busy(::stat(path.constData(), &st) == 0 ? flockHolder(st) : OpenFailure::Holder{},
                    systemWords(error));
    }
    default:
        f.cause = OpenFailure::Cause::Other;
        cause = QStringLiteral("port cannot be opened");
        break;
    }
    f.text = cause + QStringLiteral(": ") + systemWords(error);
    return f;
}

} // namespace

DeviceLock &DeviceLock::operator=(DeviceLock &&other) noexcept
{
    if (this != &other) {
        release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool DeviceLock::take(const QString &device, OpenFailure *why)
{
    release();
    const QByteArray path = QFile::encodeName(device);
    // Not blocking: a modem line's carrier is not waited for here.
    int fd;
    do
        fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *why = openRefused(errno, path);
        return false;
    }
    if (!::isatty(fd)) {
        const int error = errno;
        ::close(fd);
        why->cause = OpenFailure::Cause::NotSerial;
        why->text = QStringLiteral("not a serial port: ") + systemWords(error);
        return false;
    }
    int locked;
    do
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        struct stat st {};
        const bool known = ::fstat(fd, &st) == 0;
        ::close(fd);
        if (error == EWOULDBLOCK)
            *why = busy(known ? flockHolder(st) : OpenFailure::Holder{});
        else
            *why = {OpenFailure::Cause::Other, {}, QStringLiteral("the device cannot be locked: ") + systemWords(error)};
        return false;
    }
    fd_ = fd;
    return true;
}

void DeviceLock::release()
{
    if (fd_ >= 0)
        ::close(fd_); // and with it the lock
    fd_ = -1;
}

QString DeviceLock::ownName() const
{
    return fd_ < 0 ? QString() : QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(fd_);
}

namespace {

// Qt names it after the device's name without "/dev/", each '/' made '_',
// in the first of these folders that serves.
QString lockFileName(const QString &device)
{
    QString name = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : device;
    return QStringLiteral("LCK..") + name.replace(QLatin1Char('/'), QLatin1Char('_'));
}

QStringList lockFolders()
{
    return {QStringLiteral("/var/lock"), QStringLiteral("/etc/locks"), QStringLiteral("/var/spool/locks"),
            QStringLiteral("/var/spool/uucp"), QDir::tempPath()};
}

} // namespace

std::optional<NameLock> nameLockOf(const QString &device)
{
    const QString name = lockFileName(device);
    for (const QString &folder : lockFolders()) {
        const QString path = folder + QLatin1Char('/') + name;
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        NameLock lock;
        lock.path = path;
        qint64 pid = 0;
        QString host, program;
        const bool read = QLockFile(path).getLockInfo(&pid, &host, &program);
        const bool here = host.isEmpty() || host == QSysInfo::machineHostName();
        lock.holderGone = read && pid > 0 && here && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
        if (read && pid > 0 && here && !lock.holderGone) {
            lock.holder = holderOf(pid);
        } else {
            // What the file says, and whose it is.
            lock.holder.pid = pid;
            lock.holder.program = program;
            lock.holder.user = userName(info.ownerId());
        }
        return lock;
    }
    return std::nullopt;
}

QString nameLockPath(const QString &device)
{
    const QString name = lockFileName(device);
    for (const QString &folder : lockFolders()) {
        const QFileInfo dir(folder);
        const QString path = folder + QLatin1Char('/') + name;
        if (dir.isReadable() && (QFileInfo::exists(path) || dir.isWritable()))
            return path;
    }
    return {};
}
