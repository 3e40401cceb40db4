#include "process_env.h"

#include <QString>

std::optional<std::string> processEnv(const std::string &name)
{
    if (!qEnvironmentVariableIsSet(name.c_str()))
        return std::nullopt;
    return qEnvironmentVariable(name.c_str()).toStdString();
}
