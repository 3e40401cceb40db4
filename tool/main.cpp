/*
 * Settles the window's language from the command line or the environment, then brings up Qt and
 * runs the window until its event loop ends. The arguments are read twice: chosenLanguage scans
 * the raw ones before QApplication exists, and refuseLeftOver checks what remains after Qt has
 * removed its own. The chosen language is carried across that gap and applied before the window is
 * built. A refused argument ends the process with status 2.
 */
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include "frmmain.h"
#include "language.h"
#include "platform_serial_control.h"
#include "running_mark.h"
#include "stop_signals.h"
#include "system_ports.h"
#include "tool_style.h"

namespace {

const char *const Usage = "usage: ht7250-tool [--lang zh|en]";
const char *const Help =
    "usage: ht7250-tool [--lang zh|en]\n"
    "\n"
    "The HT7250 sensor tool's window. Its texts are Chinese, whatever the system's\n"
    "locale; English when asked for:\n"
    "  --lang en        English (--lang zh: Chinese, over the environment)\n"
    "  HT7250_LANG=en   English, from the environment\n"
    "  HT7250_COM<n>    the device behind COM<n>, e.g. HT7250_COM1=/dev/ttyUSB0\n"
    "See man ht7250-tool.";

// Said where the user sees it: a window program on Windows has no console.
// Help and a wrong choice come before the application is made, so that they
// are said on a terminal without a display as well.
void say(const QString &text, bool error)
{
#ifdef Q_OS_WIN
    MessageBoxW(nullptr, reinterpret_cast<const wchar_t *>(text.utf16()), L"ht7250-tool",
                MB_OK | (error ? MB_ICONWARNING : MB_ICONINFORMATION));
#else
    std::fprintf(error ? stderr : stdout, "%s\n", qPrintable(text));
#endif
}

[[noreturn]] void refuse(const QString &text)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside a user's own argument
    // is left as typed.
    say(QStringLiteral("ht7250-tool: %1\n%2").arg(text, QLatin1String(Usage)), true);
    std::exit(2);
}

// The window's one option, --lang, before HT7250_LANG; Chinese otherwise,
// whatever the system's locale. Anything else but Qt's own options is
// refused once QApplication has taken those (leftOver).
Language chosenLanguage(int argc, char *argv[])
{
    std::optional<QString> code;
    // The last choice wins: "--lang zh --lang=en" gives en. Codes are looked up after the loop, so
    // "--lang xx --help" still prints the help and exits with 0.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            say(QString::fromUtf8(Help), false);
            std::exit(0);
        }
        if (!std::strcmp(argv[i], "--lang")) {
            if (i + 1 == argc)
                refuse(QStringLiteral("--lang needs a language: zh or en"));
            // Stepping over the value keeps it from being read as an option: in "--lang -h", "-h"
            // is the code.
            code = QString::fromLocal8Bit(argv[++i]);
        } else if (!std::strncmp(argv[i], "--lang=", 7)) {
            code = QString::fromLocal8Bit(argv[i] + 7);
        }
    }
    // "--lang=" sets an empty code, which still counts as a choice and keeps the environment from
    // being asked.
    if (code) {
        const auto language = languageNamed(*code);
        if (!language)
            refuse(QStringLiteral("the window has no language \"%1\": zh or en").arg(*code));
        return *language;
    }
    const EnvironmentLanguage fromEnvironment = languageFromEnvironment();
    // Unlike a wrong --lang, an unknown name here only warns and the start goes on.
    if (!fromEnvironment.unknown.isEmpty())
        std::fprintf(stderr, "ht7250-tool: HT7250_LANG=%s names no language of the window's (zh or en): Chinese\n",
                     qPrintable(fromEnvironment.unknown));
    return fromEnvironment.language;
}

void refuseLeftOver(QStringList arguments)
{
    arguments.removeFirst();
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--lang")) {
            // Skips the value, which chosenLanguage has already made sure is there.
            ++i;
        } else if (!arguments[i].startsWith(QLatin1String("--lang="))) {
            refuse(arguments[i].startsWith(u'-')
                       ? QStringLiteral("unknown option %1").arg(arguments[i])
                       : QStringLiteral("the window takes no arguments: %1").arg(arguments[i]));
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    const Language language = chosenLanguage(argc, argv);
    markRunning("ht7250-tool");
    prepareToolPlatform();
    QApplication app(argc, argv);
    refuseLeftOver(QApplication::arguments());
    quitOnStopSignals();
    setUpToolApplication();
    if (!useLanguage(language))
        std::fprintf(stderr, "ht7250-tool: this build lacks its translations\n");
    // Declared before the window, which takes it by reference, so it is destroyed after it.
    QtMessageBoxes boxes;
    frmMain window(std::make_unique<PlatformSerialControl>(&deviceForComHere), boxes);
    showToolWindow(window);
    return app.exec();
}
