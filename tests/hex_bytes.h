#pragma once
#include <QByteArray>
#include <QString>
#include <vector>
#include <cstdint>

// "01 03 0A" -> bytes; tests write frames the way they appear on a scope.
inline QByteArray hexBytes(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

inline std::vector<std::uint8_t> hexVector(const char *text)
{
    const QByteArray b = hexBytes(text);
    return std::vector<std::uint8_t>(b.begin(), b.end());
}
