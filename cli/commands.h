#pragma once
#include <QString>
#include <QStringList>

#include "session.h"

// The subcommands, one file each; main() picks one by its name.
namespace cli {

struct Command {
    const char *name;
    int (*run)(const QStringList &args); // the arguments after the name
    const char *summary;
};

int runFind(const QStringList &args);
int runPorts(const QStringList &args);
int runRead(const QStringList &args);
int runWatch(const QStringList &args);
int runSet(const QStringList &args);
int runAddress(const QStringList &args);

// Opens the session's port at the rate, or says why not on stderr as
// "ht7250 <command>: cannot open ...".
bool openPort(Session &session, const QString &command, int rate);

// "ht7250 <command>: COM1 (...), 9600 baud, station 1: no answer", with
// what the bytes that came suggest.
void reportFailure(const QString &command, const Session &session, const QString &what, const Outcome &outcome);

} // namespace cli
