/*
 * Opens the serial port for a command's run and turns a failure into an exit code with two texts,
 * what went wrong and what the user can do about it. openPortAndRecord readies the CSV file first
 * and then goes through openPort, which on failure hands fail() the texts of openFailureText and
 * openAdvice. Both draw on the failure the Port keeps from its open, so they have a meaning only
 * after an open that failed.
 */
#include "port_open.h"

#include <QFileInfo>

#include "command_line.h"
#include "csv_writer.h"
#include "dialout.h"
#include "exit_codes.h"
#include "process_env.h"
#include "report.h"
#include "port.h"

namespace cli {

QString openFailureText(const Port &port)
{
    return QStringLiteral("cannot open %1: %2").arg(port.name().label(), port.openFailure().text);
}

QString openAdvice(const Port &line)
{
    const PortName &port = line.name();
    const OpenFailure &f = line.openFailure();
    switch (f.cause) {
    case OpenFailure::Cause::Absent:
        // Tested first, since the texts below speak of a device and here there is none to name.
        if (port.device.isEmpty())
            return QStringLiteral("'ht7250 ports' lists the COM numbers that have a device behind them.");
        // For COM3 this looks at HT7250_COM3. A variable that is unset and one that is set but
        // empty count alike, and both fall through to the general advice. A port given as a path
        // has com 0 and skips the lookup.
        if (port.com > 0 && !processEnv("HT7250_COM" + std::to_string(port.com)).value_or("").empty())
            return QStringLiteral("HT7250_COM%1 names %2, which is not there: plug the adapter in, or set it to "
                                  "another device.").arg(port.com).arg(port.device);
        return QStringLiteral("Is the adapter plugged in? 'ht7250 ports' lists the serial devices there are.");
    case OpenFailure::Cause::NotSerial: {
        const QFileInfo info(port.device);
        const QString what = info.isDir()    ? QStringLiteral("a folder")
                             : info.isFile() ? QStringLiteral("a plain file")
                                             : QStringLiteral("a device, but no terminal");
        return QStringLiteral("%1 is %2: give the serial adapter's device ('ht7250 ports' lists them).").arg(port.device, what);
    }
    case OpenFailure::Cause::Denied:
        return permissionHint(port.device);
    case OpenFailure::Cause::Busy:
        if (f.holder.program == QLatin1String("ht7250-tool"))
            return QStringLiteral("Close the port in the window (关闭串口), then try again.");
        if (f.holder.program == QLatin1String("ht7250"))
            return QStringLiteral("Another ht7250 has it: let that one end (Ctrl-C ends a watch), then try again.");
        // The holder's name can be empty, and the sentence then speaks of the program in general.
        return QStringLiteral("Close the port in %1 first, then try again.")
            .arg(f.holder.program.isEmpty() ? QStringLiteral("the program that holds it") : f.holder.program);
    case OpenFailure::Cause::Refused:
        if (line.rs485())
            return QStringLiteral("An adapter that switches the line's direction itself needs no --rs485.");
        break;
    case OpenFailure::Cause::None:
    case OpenFailure::Cause::Other:
        break;
    }
    // Empty where no advice is known: for a refusal without --rs485, and for the causes None and
    // Other.
    return {};
}

int openPort(Port &port, int rate)
{
    return port.open(rate) ? Done : fail(NoPort, openFailureText(port), openAdvice(port));
}

int openPortAndRecord(Port &port, const CommandLine &line, const QString &csvPath, const QStringList &header,
                      bool append, std::unique_ptr<CsvWriter> *csv)
{
    if (!csvPath.isEmpty()) {
        if (const QString why = CsvWriter::refusal(csvPath, header, append); !why.isEmpty())
            return line.refuse(why);
        QString why;
        *csv = CsvWriter::open(csvPath, header, append, &why);
        if (!*csv)
            return fail(WriteFailed, why);
    }
    // Relies on Done being 0: any other code enters the branch and is handed on as the run's
    // result.
    if (const int code = openPort(port, line.rate())) {
        // With an empty csvPath nothing was stored in *csv, so the caller has to pass it in null
        // for this test to hold.
        if (*csv)
            (*csv)->discard();
        return code;
    }
    return Done;
}

} // namespace cli
