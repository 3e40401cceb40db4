#pragma once
#include <optional>
#include <string>

// The process's environment as the COM map reads it (EnvLookup in
// port_map.h): no value when the variable is not set. Through Qt, so a path
// in HT7250_COM<n> keeps its characters on Windows too.
std::optional<std::string> processEnv(const std::string &name);
