#include "console.h"

#include <cstdio>

#include "exit_codes.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace cli {

namespace {

void put(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

void prepareConsole()
{
#ifdef _WIN32
    // ℃ and the adapters' names come out right in a console set to UTF-8.
    SetConsoleOutputCP(CP_UTF8);
#endif
}

void printOut(const QString &line) { put(stdout, line + QLatin1Char('\n')); }
void writeOut(std::string_view utf8)
{
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
}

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

int usageError(const QString &command, const QString &message)
{
    printErr(QStringLiteral("ht7250 %1: %2").arg(command, message));
    printErr(QStringLiteral("(see ht7250 %1 --help)").arg(command));
    return Usage;
}

} // namespace cli
