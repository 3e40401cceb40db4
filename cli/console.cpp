#include "console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace cli {

namespace {

QString stdoutError;
bool readerGone = false;

#ifdef _WIN32
// To a console, UTF-16 through WriteConsoleW, which needs no code page: the
// console's stays as the user had it, for the next program in a batch file.
// Redirected, the UTF-8 as it is. errno as the C library would set it.
bool writeHandle(DWORD which, std::string_view utf8)
{
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    bool ok = true;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        std::wstring text(utf8.size(), L'\0');
        text.resize(std::size_t(
            MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), text.data(), int(text.size()))));
        for (std::wstring_view left = text; ok && !left.empty();) {
            DWORD written = 0;
            ok = WriteConsoleW(handle, left.data(), DWORD(left.size()), &written, nullptr) && written > 0;
            left.remove_prefix(written);
        }
    } else {
        while (ok && !utf8.empty()) {
            DWORD written = 0;
            ok = WriteFile(handle, utf8.data(), DWORD(utf8.size()), &written, nullptr) && written > 0;
            utf8.remove_prefix(written);
        }
    }
    if (!ok) {
        const DWORD error = GetLastError();
        errno = error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA                ? EPIPE
            : error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? ENOSPC
                                                                            : EIO;
    }
    return ok;
}
#endif

void put(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
#ifdef _WIN32
    writeHandle(stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE,
                std::string_view(bytes.constData(), std::size_t(bytes.size())));
#else
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
#endif
}

// Writes all of it; errno is left for the caller when it cannot.
bool writeAll(std::string_view bytes)
{
#ifdef _WIN32
    return writeHandle(STD_OUTPUT_HANDLE, bytes);
#else
    // The fd itself, not stdio: a signal or a full pipe cuts a write short,
    // and the rest goes after it instead of being lost.
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
#endif
}

} // namespace

void prepareConsole()
{
#ifndef _WIN32
    // A closed pipe is a failed write we see, not a signal that kills the
    // run before its record is closed.
    std::signal(SIGPIPE, SIG_IGN);
    // Started with stdout closed, the next file opened would take its
    // number, and the serial port would get the text: the number is held
    // by /dev/null. For stdout it is opened for reading only, so that every
    // write to it fails as to a closed stdout: a subcommand library, with
    // its own copy of this file's state, finds it so too.
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int null = ::open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
    // A stdout that takes no write has failed before the first line.
    const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
    if (flags == -1 || (flags & O_ACCMODE) == O_RDONLY)
        stdoutError = QString::fromLocal8Bit(std::strerror(EBADF));
#endif
}

bool writeOut(std::string_view utf8)
{
    if (!stdoutError.isEmpty())
        return false;
    if (writeAll(utf8))
        return true;
    const int error = errno;
    readerGone = error == EPIPE;
    stdoutError = QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO));
    return false;
}

bool printOut(const QString &line) { return writeOut((line + QLatin1Char('\n')).toStdString()); }

QString stdoutFailure() { return stdoutError; }
bool stdoutReaderGone() { return readerGone; }

void appendUtf8(std::string &out, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            out += text.toStdString(); // QString::toStdString() is UTF-8
            return;
        }
    }
    for (const QChar c : text)
        out += char(c.unicode());
}

void printErr(const QString &line) { put(stderr, line + QLatin1Char('\n')); }
void printErrRaw(const QString &text) { put(stderr, text); }

bool stderrIsTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

void quietQtMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        printErr(message);
}

} // namespace cli
