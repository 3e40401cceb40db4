#pragma once
#include <QList>
#include <QString>

namespace cli {

// One JSON object on one line, its keys in the order they were added.
class JsonLine
{
public:
    JsonLine &string(const QString &key, const QString &value);
    // A number as text, "25.34"; an empty text gives null.
    JsonLine &number(const QString &key, const QString &value);
    JsonLine &number(const QString &key, long long value);
    JsonLine &numbers(const QString &key, const QList<long long> &values);
    JsonLine &boolean(const QString &key, bool value);
    JsonLine &null(const QString &key);
    QString text() const { return QStringLiteral("{") + body_ + QStringLiteral("}"); }

private:
    void key(const QString &key);
    QString body_;
};

} // namespace cli
