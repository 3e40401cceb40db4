#pragma once
#include <QString>
#include <optional>

#include "input_number.h"

// A field's text through the numeric test: its value, or nothing.
inline std::optional<double> fieldNumber(const QString &text)
{
    return input::parseNumber(text.toStdString());
}
