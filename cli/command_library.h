#pragma once
#include <QString>
#include <QStringList>

// A subcommand that needs more of Qt than Core and SerialPort (Qt Gui's PDF
// writer, the network modules) lives in a library of its own, which ht7250
// loads only when that subcommand is named: the others keep their size and
// their start time.
//
// Such a library exports one function, called as main() is, with argv[1]
// the subcommand's name:
//
//     HT7250_COMMAND_MAIN(argc, argv) { QGuiApplication app(argc, argv); ... }
//
// ht7250 makes no application object before it, so the library makes the
// one it needs. The library links its own copy of ht_companion, and so of
// the console's state: its entry calls cli::prepareConsole() and ends with
// cli::endRun(), as ht7250's main() does.
#define HT7250_COMMAND_MAIN(argc, argv) extern "C" Q_DECL_EXPORT int ht7250_command_main(int argc, char *argv[])

namespace cli {

inline constexpr char CommandEntry[] = "ht7250_command_main";
using CommandMain = int (*)(int argc, char *argv[]);

// Where ht7250 looks for the library `base` ("ht7250-certificate"), in
// order: beside the executable (the build tree, Windows), then where the
// Debian package installs it, relative to the executable.
QStringList commandLibraryPaths(const QString &executableDir, const QString &base);

// The folder of the running executable, symbolic links resolved.
QString executableDir();

struct LoadedCommand {
    CommandMain main = nullptr;
    QString error; // when main is null: what was tried and why it failed
};
// The first of `paths` that exists, loaded, and its entry.
LoadedCommand loadCommandLibrary(const QStringList &paths);

} // namespace cli
