#pragma once
#include <QString>
#include <cstdint>

#include "ht7250.h"
#include "exchange.h"

namespace cli {

// A setting 设置 writes is a register the table names a setting for
// ("temp-offset"): by that name, or nothing.
using Setting = ht7250::Register;
const Setting *settingNamed(const QString &name);
// "temp-offset, hum-offset and baud", for a message.
QString settingNames(const QString &separator, const QString &lastJoin);

struct SettingWrite {
    bool ok = false;
    QString failure;  // why not, for the message
    QString warning;  // a write that took all the same: its echo was damaged
    Outcome readBack; // the read after it
};

// Writes the field as 设置 does: the register value `word` (from the entry
// `value`) to station 250, awaiting the echo; then reads it back at
// `station`, at the new rate after a baud change. ok when the read-back
// matches, also after a damaged echo (with a warning): then the read-back
// alone decides. Every sensor on the line takes what goes to 250: ask
// loneSensor() first.
SettingWrite writeSetting(Exchange &exchange, const Setting &setting, const QString &value, std::uint16_t word,
                          int station, int retries);

} // namespace cli
