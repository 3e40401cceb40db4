// ht7250: the HT7250 sensor tool's command-line companion.
#include <QCoreApplication>

#include <cstring>

#include "command_library.h"
#include "commands.h"
#include "console.h"
#include "exit_codes.h"
#include "report.h"
#include "running_mark.h"

namespace {

const cli::Command Commands[] = {
    {"find", cli::runFind, "look for sensors whose rate and address are unknown"},
    {"ports", cli::runPorts, "list the COM numbers and the devices behind them"},
    {"read", cli::runRead, "read the sensor once"},
    {"watch", cli::runWatch, "read at an interval, on the screen and into a CSV record"},
    {"set", cli::runSet, "write an offset or the baud rate, and read it back"},
    {"address", cli::runAddress, "read the bus address, or change it"},
    {"calibrate", cli::runCalibrate, "settle beside a reference, write the offsets and check them"},
    {"check", cli::runCheck, "settle beside a reference and judge the sensor as found, writing nothing"},
    {"certificate", nullptr, "write the calibration certificate of a record, as PDF and HTML", "ht7250-certificate"},
    {"publish", nullptr, "read a rig of sensors, to MQTT, Prometheus or stdout", "ht7250-publish"},
};

QString generalHelp()
{
    QString text = QStringLiteral(
        "Usage: ht7250 COMMAND [options]\n"
        "\n"
        "The HT7250 sensor tool's command-line companion: finds, reads, records and\n"
        "sets HT7250K/J temperature and humidity sensors on a serial line (Modbus RTU).\n"
        "\n"
        "Commands:\n");
    for (const cli::Command &c : Commands)
        text += QStringLiteral("  %1%2\n").arg(QString::fromLatin1(c.name).leftJustified(12), QLatin1String(c.summary));
    text += QStringLiteral(
        "\n"
        "'ht7250 COMMAND --help' or 'ht7250 help COMMAND' tells more; 'ht7250 --version'\n"
        "gives the version.\n"
        "\n"
        "Output redirected to a file or a pipe is UTF-8. On a Windows console it shows\n"
        "as it is, whatever the console's code page, which ht7250 leaves as it was.\n")
            + QLatin1String(cli::ExitStatusHelp);
    return text;
}

// A subcommand in a library of its own runs as main() would, before any
// application object is made: it makes the one it needs.
int runLibrary(const cli::Command &c, int argc, char *argv[])
{
    const cli::LoadedCommand loaded =
        cli::loadCommandLibrary(cli::commandLibraryPaths(cli::executableDir(), QLatin1String(c.library)));
    if (!loaded.main) {
        cli::printErr(QStringLiteral("ht7250 %1: %2").arg(QLatin1String(c.name), loaded.error));
        return cli::Failed;
    }
    return loaded.main(argc, argv);
}

} // namespace

int main(int argc, char *argv[])
{
    // Before anything opens a file: a closed stdout must not lend its number.
    cli::prepareConsole();
    markRunning("ht7250");
    if (argc > 1)
        for (const cli::Command &c : Commands)
            if (c.library && std::strcmp(argv[1], c.name) == 0)
                return runLibrary(c, argc, argv);
    // Qt's own event loop rather than GLib's: per read, half the system
    // calls (GLib wakes its loop each time the port's write notifier is
    // switched), a fifth less CPU while polling.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(cli::quietQtMessages);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        cli::printErr(generalHelp());
        return cli::Usage;
    }
    // "help read" is "read --help".
    if (args.size() == 2 && args.front() == QLatin1String("help"))
        args = QStringList{args[1], QStringLiteral("--help")};
    const QString first = args.front();
    if (first == QLatin1String("--help") || first == QLatin1String("-h") || first == QLatin1String("help")) {
        if (args.size() > 1)
            return cli::fail(cli::Usage, QStringLiteral("help takes one command, as in 'ht7250 help read'"));
        cli::printOut(generalHelp());
        return cli::endRun(cli::Done);
    }
    if (first == QLatin1String("--version")) {
        cli::printOut(QStringLiteral("ht7250 " HT_VERSION));
        return cli::endRun(cli::Done);
    }
    for (const cli::Command &c : Commands)
        if (first == QLatin1String(c.name))
            return cli::endRun(c.run(args.mid(1)));
    cli::beginReport(QString(), args.mid(0, args.indexOf(QStringLiteral("--"))).contains(QStringLiteral("--json")));
    return cli::fail(cli::Usage, QStringLiteral("unknown command '%1' (see ht7250 --help)").arg(first));
}
