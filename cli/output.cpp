#include "output.h"

#include <QDateTime>

namespace cli {

namespace {

// In the order a reading has them.
const char *const ValueKeys[ReadingRegisters] = {"temperature", "humidity", "temp_offset", "hum_offset",
                                                 "baud_rate"};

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
    for (int i = 0; i < ReadingRegisters; ++i)
        json.number(QLatin1String(ValueKeys[i]), r.text[std::size_t(i)]);
    return json;
}

JsonLine failedJson(const Source &from)
{
    JsonLine json = sourceJson(from);
    for (const char *key : ValueKeys)
        json.null(QLatin1String(key));
    return json;
}

QStringList readingCsvHeader()
{
    return {QStringLiteral("time"),        QStringLiteral("port"),        QStringLiteral("station"),
            QStringLiteral("temperature_c"), QStringLiteral("humidity_rh"), QStringLiteral("temp_offset"),
            QStringLiteral("hum_offset"),  QStringLiteral("baud_rate"),   QStringLiteral("error")};
}

QStringList readingCsvRow(const QString &time, const Source &from, const Reading &r, const QString &error)
{
    QStringList row{time, from.port.name, QString::number(from.station)};
    for (const QString &value : r.text)
        row << value; // empty for a failed read
    return row << error;
}

QString localTimeStamp()
{
    const QDateTime now = QDateTime::currentDateTime();
    const int offset = now.offsetFromUtc();
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    return now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
           + QStringLiteral("%1%2:%3")
                 .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                 .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                 .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace cli
