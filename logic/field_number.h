#pragma once
#include <QString>
#include <optional>

#include "number.h"

// A field's text through the numeric test: its value, or nothing.
inline std::optional<double> fieldNumber(const QString &text)
{
    return modbus::parseNumber(text.toStdString());
}
