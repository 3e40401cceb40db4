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

const char *settingWords(ht7250::Field field)
{
    for (const Setting &s : Settings)
        if (s.field == field)
            return s.words;
    return "register";
}

bool writeSetting(Session &session, const QString &command, ht7250::Field field, const QString &value,
                  std::uint16_t word, int station, int retries, Outcome *readBack)
{
    const QString words = QLatin1String(settingWords(field));
    const int button = ht7250::buttonFor(field);
    const Outcome echo = session.exchange(modbus::parameterWriteRequest(button, word), retries);
    if (!echo.ok()) {
        reportFailure(command, session, QStringLiteral("the write to station 250"), echo);
        return false;
    }
    if (field == ht7250::BaudRate && !session.setRate(word)) {
        printErr(QStringLiteral("ht7250 %1: %2 does not take %3 baud").arg(command, session.port().label()).arg(word));
        return false;
    }
    *readBack = session.exchange(readingRequest(std::uint8_t(station)), retries);
    if (!readBack->ok()) {
        reportFailure(command, session, QStringLiteral("the %1 was written; its read-back at station %2").arg(words).arg(station),
                      *readBack);
        return false;
    }
    const Reading back = readingFrom(readBack->reply);
    const std::size_t row = std::size_t(field);
    if (back.words[row] != word) {
        printErr(QStringLiteral("ht7250 %1: %2 %3 was written (register value %4), but station %5 reads back %6 (%7)")
                     .arg(command, words, value)
                     .arg(word)
                     .arg(station)
                     .arg(back.text[row])
                     .arg(back.words[row]));
        return false;
    }
    return true;
}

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
    Outcome back;
    if (!writeSetting(session, line.command(), setting->field, value, entry.value, line.station(), line.retries(), &back))
        return Failed;
    const Reading r = readingFrom(back.reply);
    const Source from{session.port(), session.rate(), std::uint8_t(back.reply[0])};
    const std::size_t row = std::size_t(setting->field);
    printOut(QStringLiteral("%1 set to %2, read back from station %3: %4")
                 .arg(QLatin1String(setting->words), value)
                 .arg(from.station)
                 .arg(r.text[row]));
    printOut(readingLine(from, r));
    return Done;
}

} // namespace cli
