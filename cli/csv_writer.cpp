/*
 * Writes a CSV record row by row through a plain file descriptor, with one set of small system
 * wrappers for Windows and one for the rest. refusal() inspects the path without changing it, and
 * open() creates or reopens the file and writes a header if it is empty. After that, write() adds
 * rows, and size_ marks the end of the last whole row, the point a failed write is cut back to.
 */
#include "csv_writer.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace cli {

namespace {

#ifdef _WIN32
// Binary mode keeps the C library from turning the CRLF of a row into CR CR LF. With `create`, an
// existing file fails with EEXIST, which open() relies on.
int openFd(const QString &path, bool create)
{
    return _wopen(reinterpret_cast<const wchar_t *>(path.utf16()),
                  _O_WRONLY | _O_BINARY | _O_NOINHERIT | (create ? _O_CREAT | _O_EXCL : 0), _S_IREAD | _S_IWRITE);
}
long long endOf(int fd) { return _lseeki64(fd, 0, SEEK_END); }
long long writeFd(int fd, const char *data, std::size_t n) { return _write(fd, data, unsigned(n)); }
bool cutTo(int fd, long long size) { return _chsize_s(fd, size) == 0 && _lseeki64(fd, size, SEEK_SET) == size; }
void closeFd(int fd) { _close(fd); }
#else
int openFd(const QString &path, bool create)
{
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | (create ? O_CREAT | O_EXCL : 0), 0666);
}
long long endOf(int fd) { return ::lseek(fd, 0, SEEK_END); }
long long writeFd(int fd, const char *data, std::size_t n) { return ::write(fd, data, n); }
// Truncating does not move the file position. Without the seek the next row would land past the
// new end and leave a gap of zero bytes.
bool cutTo(int fd, long long size) { return ::ftruncate(fd, off_t(size)) == 0 && ::lseek(fd, off_t(size), SEEK_SET) == size; }
void closeFd(int fd) { ::close(fd); }
#endif

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

QString CsvWriter::refusal(const QString &path, const QStringList &header, bool append)
{
    const QFileInfo info(path);
    // exists() follows a symbolic link and is false for a dangling one, so the link itself is
    // asked about too.
    if (!info.exists() && !info.isSymLink())
        return {};
    if (!append)
        return QStringLiteral("%1 exists; give --append to add to it").arg(path);
    if (!info.isFile())
        return QStringLiteral("%1 is not a file").arg(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
    if (f.size() == 0)
        return {};
    const QByteArray head = line(header);
    if (f.read(head.size()) != head)
        return QStringLiteral("%1 does not begin with this record's header (%2); nothing was added to it")
            .arg(path, QString::fromUtf8(head.chopped(2)));
    // The header has matched by now, so the file holds at least its two line-end bytes and the
    // seek stays in range.
    if (!f.seek(f.size() - 2) || f.read(2) != "\r\n")
        return QStringLiteral("%1 ends in an incomplete line; nothing was added to it").arg(path);
    return {};
}

std::unique_ptr<CsvWriter> CsvWriter::open(const QString &path, const QStringList &header, bool append,
                                           QString *why)
{
    std::unique_ptr<CsvWriter> csv(new CsvWriter(path));
    csv->created_ = true;
    // Exclusive creation is tried first, so the system itself tells whether this call made the
    // file. discard() may delete it only then.
    csv->fd_ = openFd(path, true);
    if (csv->fd_ < 0 && errno == EEXIST && append) {
        csv->created_ = false;
        csv->fd_ = openFd(path, false);
    }
    if (csv->fd_ < 0) {
        *why = QStringLiteral("cannot write %1: %2").arg(path, systemError(errno));
        return nullptr;
    }
    // Seeking to the end also places the descriptor there, so rows follow what the file already
    // holds.
    csv->size_ = endOf(csv->fd_);
    if (csv->size_ == 0 && !csv->write(header)) {
        *why = csv->errorString();
        csv->discard();
        return nullptr;
    }
    return csv;
}

// Closes before removing, since Windows does not normally delete a file that is open this way. The
// -1 keeps the destructor from closing the descriptor again.
void CsvWriter::discard()
{
    if (!created_)
        return;
    closeFd(fd_);
    fd_ = -1;
    QFile::remove(path_);
}

CsvWriter::~CsvWriter()
{
    if (fd_ >= 0)
        closeFd(fd_);
}

QString CsvWriter::field(const QString &value)
{
    static const QString special = QStringLiteral(",\"\r\n");
    bool quote = false;
    for (const QChar c : value)
        quote = quote || special.contains(c);
    if (!quote)
        return value;
    QString escaped = value;
    // Inner quotes are doubled before the outer ones go on: a"b becomes "a""b".
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QByteArray CsvWriter::line(const QStringList &row)
{
    QStringList fields;
    fields.reserve(row.size());
    for (const QString &value : row)
        fields << field(value);
    return (fields.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8();
}

bool CsvWriter::write(const QStringList &row)
{
    const QByteArray bytes = line(row);
    std::size_t done = 0;
    int error = 0;
    // One write; the loop only takes up where a signal or the system cut it short.
    while (done < std::size_t(bytes.size())) {
        const long long n = writeFd(fd_, bytes.constData() + done, std::size_t(bytes.size()) - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so it is reported as a full disk.
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += std::size_t(n);
    }
    if (error == 0) {
        size_ += bytes.size();
        return true;
    }
    error_ = QStringLiteral("cannot write %1: %2").arg(path_, systemError(error));
    // With size_ at 100 and 15 bytes of a 40-byte row written, the file is cut back to 100. The
    // write's own error was saved before, as cutTo() may change errno.
    if (done > 0 && !cutTo(fd_, size_))
        error_ += QStringLiteral(", and it could not be cut back to its last whole row: %1").arg(systemError(errno));
    return false;
}

} // namespace cli
