/*
 * Finds settings by name in the register table and carries out a write to station 250. In
 * writeSetting() the echo decides only whether to go on; the register read back decides success.
 * The result has ok set, with a warning if the echo was damaged, or else a failure text.
 */
#include "setting_write.h"

#include "port.h"
#include "reading.h"
#include "report.h"
#include "value_rules.h"

namespace cli {

const Setting *settingNamed(const QString &name)
{
    // A row counts as a setting only with both names present; settingNames() uses the same test,
    // so what it lists can be found here.
    for (const Setting &s : ht7250::Registers)
        if (s.settingName && s.name && name == QLatin1String(s.settingName))
            return &s;
    return nullptr;
}

QString settingNames(const QString &separator, const QString &lastJoin)
{
    QStringList names;
    for (const Setting &s : ht7250::Registers)
        if (s.settingName && s.name)
            names << QLatin1String(s.settingName);
    // Names a, b and c with ", " and " and " give "a, b and c". The table must hold at least two
    // settings, as a single one would get lastJoin in front.
    return names.mid(0, names.size() - 1).join(separator) + lastJoin + names.last();
}

SettingWrite writeSetting(Exchange &exchange, const Setting &setting, const QString &value, std::uint16_t word,
                          int station, int retries)
{
    SettingWrite result;
    const QString words = QLatin1String(setting.words);
    Ask ask;
    ask.retries = retries;
    ask.retry = Ask::Retry::OnSilence;
    const Outcome echo = exchange.send(modbus::parameterWriteRequest(ht7250::buttonFor(setting.row), word), ask);
    // A damaged echo goes on to the read-back, since the write may have taken; silence, an
    // exception or a lost port ends it here.
    if (!echo.ok() && !echo.damaged()) {
        result.failure = exchangeFailure(exchange.port(), QStringLiteral("the write to station 250"), echo);
        return result;
    }
    // For a rate the register word is the baud rate itself. The port has to switch before the
    // read-back, which would otherwise go out at the old rate.
    if (setting.allowed == ht7250::Allowed::Rate && !exchange.port().setRate(word)) {
        result.failure = QStringLiteral("%1 does not take %2 baud").arg(exchange.port().name().label()).arg(word);
        return result;
    }
    const QString damage =
        echo.damaged() ? QStringLiteral("the echo of the write came damaged (%1); ").arg(echo.cause()) : QString();
    result.readBack = exchange.send(readingRequest(std::uint8_t(station)), retries);
    if (!result.readBack.ok()) {
        result.failure = damage + exchangeFailure(exchange.port(), QStringLiteral("the read-back at station %1").arg(station),
                                                  result.readBack);
        if (echo.damaged())
            result.failure += QStringLiteral(": the write may have taken: read the sensor to see");
        else
            result.failure = QStringLiteral("the %1 was written; ").arg(words) + result.failure;
        return result;
    }
    const Reading back = readingFrom(result.readBack.reply);
    const int row = setting.row;
    // Compares raw words, so that scaling and formatting play no part in the verdict.
    if (back.words[std::size_t(row)] != word) {
        result.failure = damage + QStringLiteral("%1 %2 was written (register value %3), but station %4 reads back %5 (%6)")
                                      .arg(words, value)
                                      .arg(word)
                                      .arg(station)
                                      .arg(back.text(row))
                                      .arg(back.words[std::size_t(row)]);
        return result;
    }
    if (echo.damaged())
        result.warning = damage + QStringLiteral("the read-back at station %1 matches").arg(station);
    result.ok = true;
    return result;
}

} // namespace cli
