#include "setting_write.h"

#include "reading.h"
#include "report.h"
#include "value_rules.h"

namespace cli {

namespace {

constexpr Setting Settings[] = {
    {"temp-offset", ht7250::TempOffset, "temperature offset"},
    {"hum-offset", ht7250::HumOffset, "humidity offset"},
    {"baud", ht7250::BaudRate, "baud rate"},
};

} // namespace

const Setting *settingNamed(const QString &name)
{
    for (const Setting &s : Settings)
        if (name == QLatin1String(s.name))
            return &s;
    return nullptr;
}

const Setting &settingOf(ht7250::Field field)
{
    for (const Setting &s : Settings)
        if (s.field == field)
            return s;
    return Settings[0];
}

SettingWrite writeSetting(Session &session, const Setting &setting, const QString &value, std::uint16_t word,
                          int station, int retries)
{
    SettingWrite result;
    const QString words = QLatin1String(setting.words);
    Ask ask;
    ask.retries = retries;
    ask.retry = Ask::Retry::OnSilence;
    const Outcome echo = session.exchange(modbus::parameterWriteRequest(ht7250::buttonFor(setting.field), word), ask);
    if (!echo.ok() && !echo.damaged()) {
        result.failure = exchangeFailure(session, QStringLiteral("the write to station 250"), echo);
        return result;
    }
    if (setting.field == ht7250::BaudRate && !session.setRate(word)) {
        result.failure = QStringLiteral("%1 does not take %2 baud").arg(session.port().label()).arg(word);
        return result;
    }
    const QString damage =
        echo.damaged() ? QStringLiteral("the echo of the write came damaged (%1); ").arg(echo.cause()) : QString();
    result.readBack = session.exchange(readingRequest(std::uint8_t(station)), retries);
    if (!result.readBack.ok()) {
        result.failure = damage + exchangeFailure(session, QStringLiteral("the read-back at station %1").arg(station),
                                                  result.readBack);
        if (echo.damaged())
            result.failure += QStringLiteral(": the write may have taken: read the sensor to see");
        else
            result.failure = QStringLiteral("the %1 was written; ").arg(words) + result.failure;
        return result;
    }
    const Reading back = readingFrom(result.readBack.reply);
    const std::size_t row = std::size_t(setting.field);
    if (back.words[row] != word) {
        result.failure = damage + QStringLiteral("%1 %2 was written (register value %3), but station %4 reads back %5 (%6)")
                                      .arg(words, value)
                                      .arg(word)
                                      .arg(station)
                                      .arg(back.text[row])
                                      .arg(back.words[row]);
        return result;
    }
    if (echo.damaged())
        result.warning = damage + QStringLiteral("the read-back at station %1 matches").arg(station);
    result.ok = true;
    return result;
}

} // namespace cli
