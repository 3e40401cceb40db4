// ht7250 address: the bus address through station 250, and its change.
#include "command_line.h"
#include "commands.h"
#include "console.h"
#include "exit_codes.h"
#include "output.h"
#include "value_rules.h"

namespace cli {

int runAddress(const QStringList &args)
{
    CommandLine line(QStringLiteral("address"), QStringLiteral("--port P [--rate R] [--set NEW [--station OLD]]"),
                     QStringLiteral("Reads the sensor's bus address through station 250, which every sensor\n"
                                    "answers with its own. With --set it asks the sensor at OLD (or at the address\n"
                                    "just read) to take NEW, and confirms with a read at NEW."));
    line.addPort();
    line.addRate();
    line.add({QStringLiteral("set"), QStringLiteral("NEW"), QStringLiteral("the new address, 1 to 250")});
    line.add({QStringLiteral("station"), QStringLiteral("OLD"),
              QStringLiteral("with --set: the sensor's address now, 1 to 255 (default: the address read)")});
    line.addExchange(1);
    // OLD is checked below by the address change's own rule, as the window does.
    if (const auto end = line.parse(args, 0, 0))
        return *end;
    if (line.ports().isEmpty())
        return line.refuse(QStringLiteral("--port is required"));
    const bool change = line.isSet(QStringLiteral("set"));
    const QString newText = line.value(QStringLiteral("set"));
    if (line.isSet(QStringLiteral("station")) && !change)
        return line.refuse(QStringLiteral("--station goes with --set"));
    // Both entries are checked before anything goes out; without OLD the
    // address read stands for it.
    const QString oldText = line.isSet(QStringLiteral("station")) ? line.value(QStringLiteral("station")) : QStringLiteral("1");
    if (change) {
        const ht7250::AddressChangeEntries entries = ht7250::addressChangeEntries(oldText.toStdString(), newText.toStdString());
        if (!entries) {
            // Which of the two it was, for the message; the rule decided.
            using ht7250::EntryError;
            const bool numeric = entries.error == EntryError::OldNotNumber || entries.error == EntryError::NewNotNumber;
            const bool newWrong = entries.error == EntryError::NewNotNumber
                                  || (!numeric && ht7250::addressEntry(newText.toStdString()).error == entries.error);
            return line.refuse(QStringLiteral("%1 '%2' %3")
                                   .arg(newWrong ? QStringLiteral("--set") : QStringLiteral("--station"),
                                        newWrong ? newText : oldText,
                                        entryMessage(numeric ? EntryError::NotNumber : entries.error)));
        }
    }

    Session session(resolvePort(line.ports().front()), line.session());
    if (!openPort(session, line.command(), line.rate()))
        return NoPort;
    std::uint8_t oldAddress = 0;
    if (line.isSet(QStringLiteral("station"))) {
        oldAddress = ht7250::addressChangeEntries(oldText.toStdString(), newText.toStdString()).oldAddress;
    } else {
        const Outcome read = session.exchange(modbus::addressReadRequest(), line.retries());
        if (!read.ok()) {
            reportFailure(line.command(), session, QStringLiteral("the address read to station 250"), read);
            return Failed;
        }
        const auto address = sensorAddress(read.reply);
        if (!address) {
            printErr(QStringLiteral("ht7250 address: %1, %2 baud: station 250 answered for address %3, which no sensor "
                                    "has: more than one sensor on the line, or noise")
                         .arg(session.port().label())
                         .arg(session.rate())
                         .arg(std::uint8_t(read.reply[0])));
            return Failed;
        }
        oldAddress = *address;
        printOut(QStringLiteral("%1, %2 baud: address %3").arg(session.port().label()).arg(session.rate()).arg(oldAddress));
    }
    if (!change)
        return Done;

    const std::uint8_t newAddress =
        ht7250::addressChangeEntries(std::to_string(oldAddress), newText.toStdString()).newAddress;
    const Outcome echo = session.exchange(modbus::addressChangeRequest(oldAddress, newAddress), line.retries());
    if (!echo.ok()) {
        reportFailure(line.command(), session, QStringLiteral("the address change at station %1").arg(oldAddress), echo);
        return Failed;
    }
    const Outcome confirm = session.exchange(readingRequest(newAddress), line.retries());
    if (!confirm.ok()) {
        reportFailure(line.command(), session,
                      QStringLiteral("the change was answered; the read at station %1").arg(newAddress), confirm);
        return Failed;
    }
    const Source from{session.port(), session.rate(), newAddress};
    printOut(QStringLiteral("address changed from %1 to %2").arg(oldAddress).arg(newAddress));
    printOut(readingLine(from, readingFrom(confirm.reply)));
    return Done;
}

} // namespace cli
