/*
 * Builds a JSON object by appending to one string: each adder writes its key through key(), then
 * the value, and returns the object for chaining. The braces come only with text(), so a string
 * "a" of "x" and a number "n" of 5 give {"a":"x","n":5}. Repeated keys are not merged.
 */
#include "json_line.h"

#include <QStringList>

namespace cli {

namespace {

QString quoted(const QString &s)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

} // namespace

void JsonLine::key(const QString &key)
{
    // An empty body marks the first key, which takes no comma before it.
    if (!body_.isEmpty())
        body_ += QLatin1Char(',');
    body_ += quoted(key) + QLatin1Char(':');
}

JsonLine &JsonLine::string(const QString &k, const QString &value)
{
    key(k);
    body_ += quoted(value);
    return *this;
}

// The text goes in unquoted and as given, so the caller must pass a valid JSON number.
JsonLine &JsonLine::number(const QString &k, const QString &value)
{
    key(k);
    body_ += value.isEmpty() ? QStringLiteral("null") : value;
    return *this;
}

JsonLine &JsonLine::number(const QString &k, long long value)
{
    key(k);
    body_ += QString::number(value);
    return *this;
}

JsonLine &JsonLine::numbers(const QString &k, const QList<long long> &values)
{
    key(k);
    QStringList items;
    for (long long v : values)
        items << QString::number(v);
    // An empty list gives [].
    body_ += QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
    return *this;
}

JsonLine &JsonLine::boolean(const QString &k, bool value)
{
    key(k);
    body_ += value ? QStringLiteral("true") : QStringLiteral("false");
    return *this;
}

JsonLine &JsonLine::null(const QString &k)
{
    key(k);
    body_ += QStringLiteral("null");
    return *this;
}

} // namespace cli
