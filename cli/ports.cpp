// ht7250 ports: which COM number stands for which device.
#include "command_line.h"
#include "commands.h"
#include "console.h"
#include "exit_codes.h"
#include "port_name.h"
#include "json_line.h"

namespace cli {

int runPorts(const QStringList &args)
{
    CommandLine line(QStringLiteral("ports"), QStringLiteral("[--json]"),
                     QStringLiteral("Lists the COM numbers of the window's port list that have a device behind\n"
                                    "them, with the device and what the system calls it. A device that\n"
                                    "HT7250_COMn names but that is not there is marked missing."));
    line.addJson();
    // A value here means the run ends with that exit code; without one, parsing went through and
    // line.json() can be asked.
    if (const auto end = line.parse(args, 0, 0))
        return *end;
    const QList<MappedPort> ports = mappedPorts();
    // An empty list is no failure: the note is printed, the loop below has nothing to do and the
    // run still ends with Done.
    if (ports.isEmpty())
        printErr(QStringLiteral("No COM number has a device behind it."));
    for (const MappedPort &p : ports) {
        // One JSON object for each port. The description goes in as it is, even when empty or
        // equal to the device, unlike in the text form.
        if (line.json()) {
            printOut(JsonLine()
                         .string(QStringLiteral("port"), p.port.name)
                         .string(QStringLiteral("device"), p.port.device)
                         .string(QStringLiteral("description"), p.description)
                         .boolean(QStringLiteral("missing"), p.missing)
                         .text());
        } else {
            // Pads the name to six columns so that the devices line up: COM1 gets two blanks,
            // COM10 gets one.
            QString text = p.port.name.leftJustified(6) + p.port.device;
            // The missing mark takes the description's place. A description that only repeats the
            // device is left out.
            if (p.missing)
                text += QStringLiteral("  (missing: not there)");
            else if (!p.description.isEmpty() && p.description != p.port.device)
                text += QStringLiteral("  ") + p.description;
            printOut(text);
        }
    }
    return Done;
}

} // namespace cli
