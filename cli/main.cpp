// ht7250: the HT7250 sensor tool's command-line companion.
#include <QCoreApplication>

#include "commands.h"
#include "console.h"
#include "exit_codes.h"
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
        text += QStringLiteral("  %1%2\n").arg(QString::fromLatin1(c.name).leftJustified(10), QLatin1String(c.summary));
    text += QStringLiteral(
        "\n"
        "'ht7250 COMMAND --help' tells more; 'ht7250 --version' gives the version.\n")
            + QLatin1String(cli::ExitStatusHelp);
    return text;
}

// The serial layer tells the window's terminal why an open failed; here the
// command says it in its own message.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        cli::printErr(message);
}

} // namespace

int main(int argc, char *argv[])
{
    markRunning("ht7250");
    // Qt's own event loop rather than GLib's: per read, half the system
    // calls (GLib wakes its loop each time the port's write notifier is
    // switched), a fifth less CPU while polling.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    cli::prepareConsole();
    qInstallMessageHandler(quietMessages);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        cli::printErr(generalHelp());
        return cli::Usage;
    }
    const QString first = args.front();
    if (first == QLatin1String("--help") || first == QLatin1String("-h") || first == QLatin1String("help")) {
        cli::printOut(generalHelp());
        return cli::Done;
    }
    if (first == QLatin1String("--version")) {
        cli::printOut(QStringLiteral("ht7250 " HT_VERSION));
        return cli::Done;
    }
    for (const cli::Command &c : Commands)
        if (first == QLatin1String(c.name))
            return c.run(args.mid(1));
    cli::printErr(QStringLiteral("ht7250: unknown command '%1' (see ht7250 --help)").arg(first));
    return cli::Usage;
}
