// ht7250 set: write an offset or the baud rate as 设置 does, and read it back.
#include "command_line.h"
#include "commands.h"
#include "console.h"
#include "exit_codes.h"
#include "lone_sensor.h"
#include "output.h"
#include "port.h"
#include "port_open.h"
#include "report.h"
#include "setting_write.h"
#include "value_rules.h"

namespace cli {

// The order of steps matters: the value is checked before the port opens, a single sensor is
// confirmed before anything is written, and the old value is read before the write replaces it.
// Failures between opening the port and the write say that nothing was written.
int runSet(const QStringList &args)
{
    CommandLine line(QStringLiteral("set"),
                     QStringLiteral("--port P [--rate R] [--station S] [--json]\n"
                                    "                  %1 VALUE")
                         .arg(settingNames(QStringLiteral("|"), QStringLiteral("|"))),
                     QStringLiteral("Writes the temperature or humidity calibration offset (%1) or the\n"
                                    "baud rate (%2) as the window's 设置 does: to station\n"
                                    "250, awaiting its echo. Every sensor on a line takes what goes to 250, so it\n"
                                    "first asks 250 for the address and writes only when exactly one sensor\n"
                                    "answers, the one at --station where that is given. Then reads the register\n"
                                    "back at that station, at the new rate after a baud change; exits 0 only when\n"
                                    "it matches.")
                         .arg(spanText(ht7250::Registers[ht7250::TempOffset]), rateList()));
    line.addPort();
    line.addRate();
    line.add({QStringLiteral("station"), QStringLiteral("S"),
              QStringLiteral("the sensor's address, 1 to 250 (default: the one that station 250 gives)")});
    line.addJson();
    line.addExchange(1);
    line.addNotes(QStringLiteral("With --json one object: port, device, rate, station, setting, old, new,\n"
                                 "read_back and warning (a damaged echo whose read-back matched).\n"));
    if (const auto end = line.parse(args, 2, 2))
        return *end;
    // Stays empty without --station, and then whichever sensor answers alone is taken.
    std::optional<int> station;
    if (line.isSet(QStringLiteral("station"))) {
        const auto s = line.wholeNumber(QStringLiteral("station"), ht7250::MinAddress, ht7250::MaxAddress);
        if (!s)
            return Usage;
        station = int(*s);
    }
    const QString name = line.positional()[0];
    const QString value = line.positional()[1];
    // Points into ht7250::Registers, so nothing here owns it; null means that the name is not a
    // setting's.
    const Setting *setting = settingNamed(name);
    if (!setting)
        return line.refuse(QStringLiteral("'%1' is none of %2").arg(name, settingNames(QStringLiteral(", "), QStringLiteral(" and "))));
    // Turns the typed text into the register word under the rules of this setting's row. It tests
    // false when the text is refused, and the error then picks the message, with no port touched
    // yet.
    const ht7250::RegisterEntry entry = ht7250::parameterEntry(ht7250::buttonFor(setting->row), value.toStdString());
    if (!entry)
        return line.refuse(QStringLiteral("%1 '%2' %3").arg(QLatin1String(setting->words), value,
                                                           entryMessage(entry.error, setting->row)));

    Port port(resolvePort(line.ports().front()), line.wire().rs485);
    Exchange exchange(port, line.wire());
    if (const int code = openPort(port, line.rate()))
        return code;
    // The write goes to station 250, which every sensor on the line obeys, so without exactly one
    // address from here the run must stop.
    const LoneSensor lone = loneSensor(exchange, line.retries());
    if (!lone.address)
        return fail(Failed, lone.failure + QStringLiteral("; nothing written"));
    // With --station 3 and a sensor at address 5 the run ends here. The write would not carry the
    // 3, so the sensor at 5 would take it.
    if (station && *station != *lone.address)
        return fail(Failed, QStringLiteral("%1, %2 baud: station 250 is answered by the sensor at address %3, not %4 "
                                           "(--station); nothing written")
                                .arg(port.name().label())
                                .arg(port.rate())
                                .arg(*lone.address)
                                .arg(*station));
    // Where --station was given, the test above has made both numbers equal.
    const int at = station.value_or(*lone.address);
    // Asks at the sensor's own address, which gives the old value for the report and shows, before
    // anything changes, that the later read-back can be answered there.
    const Outcome before = exchange.send(readingRequest(std::uint8_t(at)), line.retries());
    if (!before.ok())
        return fail(Failed, exchangeFailure(port, QStringLiteral("station %1").arg(at), before)
                                + QStringLiteral("; nothing written"));
    const int row = setting->row;
    const QString old = readingFrom(before.reply).text(row);

    // entry.value is the word that is sent and compared with the read-back; the typed text goes
    // along for messages only.
    const SettingWrite write = writeSetting(exchange, *setting, value, entry.value, at, line.retries());
    // A warning comes only with a write whose read-back matched, so it goes to stderr and the run
    // still ends as Done.
    if (!write.warning.isEmpty())
        warn(write.warning);
    if (!write.ok)
        return fail(Failed, write.failure);
    const Reading r = readingFrom(write.readBack.reply);
    // Taken after the write, so that a baud-rate change is reported with the port's new rate.
    const Source from{port.name(), port.rate(), at};
    if (line.json()) {
        JsonLine json;
        // Both `new` and `read_back` come from the register as read back, not from the typed text,
        // so they have the reading's form, such as -1.00 or 9600. The three values are the text
        // that Reading gives, passed on as numbers.
        json.string(QStringLiteral("port"), from.port.name)
            .string(QStringLiteral("device"), from.port.device)
            .number(QStringLiteral("rate"), from.rate)
            .number(QStringLiteral("station"), from.station)
            .string(QStringLiteral("setting"), QLatin1String(setting->settingName))
            .number(QStringLiteral("old"), old)
            .number(QStringLiteral("new"), r.text(row))
            .number(QStringLiteral("read_back"), r.text(row));
        // The key is present either way, so a script can test it for null.
        if (write.warning.isEmpty())
            json.null(QStringLiteral("warning"));
        else
            json.string(QStringLiteral("warning"), write.warning);
        printOut(json.text());
        return Done;
    }
    // Shows the typed value beside the one read back, which may be written differently though the
    // register words are equal.
    printOut(QStringLiteral("%1 set to %2 (was %3), read back from station %4: %5")
                 .arg(QLatin1String(setting->words), value, old)
                 .arg(from.station)
                 .arg(r.text(row)));
    printOut(readingLine(from, r));
    return Done;
}

} // namespace cli
