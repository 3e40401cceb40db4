#pragma once
#include <QString>
#include <cstdint>

#include "ht7250.h"
#include "session.h"

namespace cli {

// The settings 设置 writes, by the names the command line gives them.
struct Setting {
    const char *name;    // "temp-offset"
    ht7250::Field field;
    const char *words;   // in messages: "temperature offset"
};
const Setting *settingNamed(const QString &name);
const Setting &settingOf(ht7250::Field field);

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
SettingWrite writeSetting(Session &session, const Setting &setting, const QString &value, std::uint16_t word,
                          int station, int retries);

} // namespace cli
