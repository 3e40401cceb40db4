// ht7250 set: write an offset or the baud rate as 设置 does, and read it back.
#include "command_line.h"
#include "commands.h"
#include "console.h"
#include "exit_codes.h"
#include "output.h"
#include "value_rules.h"

namespace cli {

namespace {

struct Setting {
    const char *name;
    ht7250::Field field;
    const char *words; // in messages
};
constexpr Setting Settings[] = {
    {"temp-offset", ht7250::TempOffset, "temperature offset"},
    {"hum-offset", ht7250::HumOffset, "humidity offset"},
    {"baud", ht7250::BaudRate, "baud rate"},
};

} // namespace

int runSet(const QStringList &args)
{
    CommandLine line(QStringLiteral("set"), QStringLiteral("--port P [--rate R] [--station S] temp-offset|hum-offset|baud VALUE"),
                     QStringLiteral("Writes the temperature or humidity calibration offset (-10 to 10) or the\n"
                                    "baud rate (2400, 4800, 9600 or 19200) as the window's 设置 does: to station\n"
                                    "250, awaiting its echo. Then reads the register back at --station, at the\n"
                                    "new rate after a baud change; exits 0 only when it matches."));
    line.addPort();
    line.addRate();
    line.addStation();
    line.addExchange(1);
    if (const auto end = line.parse(args, 2, 2))
        return *end;
    const QString name = line.positional()[0];
    const QString value = line.positional()[1];
    const auto setting = std::find_if(std::begin(Settings), std::end(Settings),
                                      [&](const Setting &s) { return name == QLatin1String(s.name); });
    if (setting == std::end(Settings))
        return line.refuse(QStringLiteral("'%1' is none of temp-offset, hum-offset and baud").arg(name));
    if (line.ports().isEmpty())
        return line.refuse(QStringLiteral("--port is required"));
    const int button = ht7250::buttonFor(setting->field);
    const ht7250::RegisterEntry entry = ht7250::parameterEntry(button, value.toStdString());
    if (!entry)
        return line.refuse(QStringLiteral("%1 '%2' %3").arg(QLatin1String(setting->words), value, entryMessage(entry.error)));

    Session session(resolvePort(line.ports().front()), line.session());
    if (!openPort(session, line.command(), line.rate()))
        return NoPort;
    const Outcome echo = session.exchange(modbus::parameterWriteRequest(button, entry.value), line.retries());
    if (!echo.ok()) {
        reportFailure(line.command(), session, QStringLiteral("the write to station 250"), echo);
        return Failed;
    }
    if (setting->field == ht7250::BaudRate && !session.setRate(entry.value)) {
        printErr(QStringLiteral("ht7250 set: %1 does not take %2 baud").arg(session.port().label()).arg(entry.value));
        return Failed;
    }
    const Outcome back = session.exchange(readingRequest(std::uint8_t(line.station())), line.retries());
    if (!back.ok()) {
        reportFailure(line.command(), session,
                      QStringLiteral("the %1 was written; its read-back at station %2").arg(QLatin1String(setting->words)).arg(line.station()),
                      back);
        return Failed;
    }
    const Reading r = readingFrom(back.reply);
    const Source from{session.port(), session.rate(), std::uint8_t(back.reply[0])};
    const std::size_t row = std::size_t(setting->field);
    if (r.words[row] != entry.value) {
        printErr(QStringLiteral("ht7250 set: %1 %2 was written (register value %3), but station %4 reads back %5 (%6)")
                     .arg(QLatin1String(setting->words), value)
                     .arg(entry.value)
                     .arg(line.station())
                     .arg(r.text[row])
                     .arg(r.words[row]));
        return Failed;
    }
    printOut(QStringLiteral("%1 set to %2, read back from station %3: %4")
                 .arg(QLatin1String(setting->words), value)
                 .arg(from.station)
                 .arg(r.text[row]));
    printOut(readingLine(from, r));
    return Done;
}

} // namespace cli
