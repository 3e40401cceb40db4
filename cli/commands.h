#pragma once
#include <QStringList>

// The subcommands, one file each; main() picks one by its name.
namespace cli {

struct Command {
    const char *name;
    int (*run)(const QStringList &args); // the arguments after the name
    const char *summary;
    // Instead of run: the library that holds it, ht7250-<name> (command_library.h).
    const char *library = nullptr;
};

int runFind(const QStringList &args);
int runPorts(const QStringList &args);
int runRead(const QStringList &args);
int runWatch(const QStringList &args);
int runSet(const QStringList &args);
int runAddress(const QStringList &args);
int runCalibrate(const QStringList &args);
int runCheck(const QStringList &args); // calibrate.cpp: its first half

} // namespace cli
