#pragma once
#include <QRegularExpression>
#include <QString>

// Whether a text holds Chinese: what the window's texts are written in, and
// what none of its English may keep.
inline bool hasHan(const QString &text)
{
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return han.match(text).hasMatch();
}
