/*
 * Turns a reading and its source into a line of text, a JSON object or a CSV row, and writes the
 * local time stamp. The JSON and CSV builders walk the same register table by index, which keeps
 * each value under its own key or column, and a failed read has the shape of a good one. The time
 * stamp keeps its text for the current minute in static buffers.
 */
#include "output.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace cli {

namespace {

JsonLine sourceJson(const Source &from)
{
    JsonLine json;
    json.string(QStringLiteral("port"), from.port.name)
        .string(QStringLiteral("device"), from.port.device)
        .number(QStringLiteral("rate"), from.rate)
        .number(QStringLiteral("station"), from.station);
    return json;
}

} // namespace

QString readingLine(const Source &from, const Reading &r)
{
    return QStringLiteral("%1, %2 baud, station %3: %4")
        .arg(from.port.label())
        .arg(from.rate)
        .arg(from.station)
        .arg(readingText(r));
}

JsonLine readingJson(const Source &from, const Reading &r)
{
    JsonLine json = sourceJson(from);
    QList<long long> words;
    for (int i = 0; i < ReadingRegisters; ++i) {
        json.number(QLatin1String(ht7250::Registers[i].name), r.text(i));
        words << r.words[std::size_t(i)];
    }
    // As they came: a value shown as 0.00 may be the word 0xFFFF, no reading.
    return json.numbers(QStringLiteral("registers"), words);
}

JsonLine failedJson(const Source &from)
{
    JsonLine json = sourceJson(from);
    for (int i = 0; i < ReadingRegisters; ++i)
        json.null(QLatin1String(ht7250::Registers[i].name));
    return json.null(QStringLiteral("registers"));
}

QStringList readingCsvHeader()
{
    QStringList header{QStringLiteral("time"), QStringLiteral("port"), QStringLiteral("station")};
    // The table's order sets the columns; readingCsvRow() must add its fields in this same order.
    for (int i = 0; i < ReadingRegisters; ++i)
        header << QLatin1String(ht7250::Registers[i].column);
    return header << QStringLiteral("error");
}

QStringList readingCsvRow(const QString &time, const Source &from, const Reading &r, const QString &error)
{
    QStringList row{time, from.port.name, QString::number(from.station)};
    for (int i = 0; i < ReadingRegisters; ++i)
        row << r.text(i); // empty for a failed read
    return row << error;
}

QString localTimeStamp()
{
    std::string stamp;
    appendLocalTimeStamp(stamp);
    return QString::fromLatin1(stamp.data(), qsizetype(stamp.size()));
}

void appendLocalTimeStamp(std::string &out) { appendLocalTimeStamp(out, std::chrono::system_clock::now()); }

void appendLocalTimeStamp(std::string &out, std::chrono::system_clock::time_point now)
{
    // By the C library, not QDateTime, whose formatting and local-time
    // conversion were a third of a read's instructions; and the date, the
    // hour, the minute and the offset only once a minute, since zones
    // change their offset on a whole minute.
    static std::time_t minuteShown = -1;
    static char prefix[64]; // "2026-05-04T14:03:"
    static char offsetText[16]; // "+02:00"
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    // Whole minutes since the epoch are the key: seconds 119 and 120 give 1 and 2, so the text is
    // built anew when the minute turns. No present time gives the starting -1, so the first call
    // fills the buffers.
    if (seconds / 60 != minuteShown) {
#ifdef _WIN32
        localtime_s(&local, &seconds);
        // The local fields read back as if they were UTC run ahead by the offset: 7200 seconds at
        // +02:00.
        const long offset = long(_mkgmtime(&local) - seconds);
#else
        localtime_r(&seconds, &local);
        const long offset = local.tm_gmtoff;
#endif
        // The sign is printed apart, so the size alone is split: -12600 seconds gives 210 minutes,
        // shown as -03:30.
        const int minutes = int((offset < 0 ? -offset : offset) / 60) % (24 * 60);
        std::snprintf(prefix, sizeof prefix, "%04d-%02d-%02dT%02d:%02d:", local.tm_year + 1900, local.tm_mon + 1,
                      local.tm_mday, local.tm_hour, local.tm_min);
        std::snprintf(offsetText, sizeof offsetText, "%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
        minuteShown = seconds / 60;
    }
    // Taken from the UTC count because local stays zeroed when the minute's text is reused; an
    // offset of whole minutes does not change the second.
    const int second = int(seconds % 60);
    // Second 7 and 45 ms give "07.045". The array has no closing null, so append() needs its size.
    const char tail[] = {char('0' + second / 10), char('0' + second % 10), '.', char('0' + ms / 100),
                         char('0' + ms / 10 % 10), char('0' + ms % 10)};
    out.append(prefix).append(tail, sizeof tail).append(offsetText);
}

} // namespace cli
