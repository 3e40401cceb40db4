/*
 * Locates the shared library that holds a subcommand and fetches its entry function.
 * executableDir() gives the starting directory, commandLibraryPaths() turns it into candidate
 * files, and loadCommandLibrary() tries them in order. Failure is reported as text in the result,
 * with main left unset.
 */
#include "command_library.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#include <unistd.h>
#endif

namespace cli {

QStringList commandLibraryPaths(const QString &executableDir, const QString &base)
{
#ifdef _WIN32
    return {QDir(executableDir).filePath(base + QStringLiteral(".dll"))};
#else
    const QString file = base + QStringLiteral(".so");
    // The copy beside the executable comes first, so it wins over the one in the configured
    // library directory.
    return {QDir(executableDir).filePath(file),
            QDir::cleanPath(QDir(executableDir).filePath(QStringLiteral(HT_COMMAND_LIBRARY_DIR "/") + file))};
#endif
}

QString executableDir()
{
#ifdef _WIN32
    wchar_t path[32768];
    const DWORD n = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    return QFileInfo(QString::fromWCharArray(path, int(n))).absolutePath();
#else
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    // readlink() writes no terminating zero, so the length has to come from n; on failure the
    // directory is empty.
    return n > 0 ? QFileInfo(QString::fromLocal8Bit(path, int(n))).absolutePath() : QString();
#endif
}

LoadedCommand loadCommandLibrary(const QStringList &paths)
{
    LoadedCommand loaded;
    for (const QString &path : paths) {
        // Only a missing file moves the search on. One that exists but fails to load ends it, so
        // its error is not hidden by a later path.
        if (!QFileInfo::exists(path))
            continue;
        QLibrary library(path);
        if (!library.load()) {
            loaded.error = QStringLiteral("cannot load %1: %2").arg(QDir::toNativeSeparators(path), library.errorString());
            return loaded;
        }
        // QLibrary's destructor does not unload the library, so the pointer stays valid after this
        // function returns.
        loaded.main = reinterpret_cast<CommandMain>(library.resolve(CommandEntry));
        if (!loaded.main)
            loaded.error = QStringLiteral("%1 has no %2()").arg(QDir::toNativeSeparators(path), QLatin1String(CommandEntry));
        return loaded;
    }
    QStringList native;
    for (const QString &path : paths)
        native << QDir::toNativeSeparators(path);
    loaded.error = QStringLiteral("its library is not installed (looked for %1)").arg(native.join(QStringLiteral(" and ")));
    return loaded;
}

} // namespace cli
