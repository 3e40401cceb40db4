#pragma once
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <memory>

#include "ht7250.h"
#include "session.h"

// The subcommands, one file each; main() picks one by its name.
namespace cli {

class CommandLine;
class CsvWriter;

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

// Opens the session's port at the rate, or says why not on stderr as
// "ht7250 <command>: cannot open ...".
bool openPort(Session &session, const QString &command, int rate);
// Opens the port at the command line's rate, then the CSV record at
// csvPath with `header` when a path is given: Done, or the exit code after
// saying why on stderr.
int openPortAndRecord(Session &session, const CommandLine &line, const QString &csvPath, const QStringList &header,
                      bool append, std::unique_ptr<CsvWriter> *csv);

// "ht7250 <command>: COM1 (...), 9600 baud, station 1: no answer", with
// what the bytes that came suggest.
void reportFailure(const QString &command, const Session &session, const QString &what, const Outcome &outcome);

// A pulled-out adapter does not end a run of reads: before each read a
// lost port is opened again, and stderr says when it is lost and when it
// is back.
class LostPort
{
public:
    // A lost port is tried again at this pace, and reads that cannot be
    // made are recorded no faster.
    static constexpr int ReopenMs = 1000;

    LostPort(Session &session, QString command, int rate)
        : session_(session), command_(std::move(command)), rate_(rate) {}
    void beforeRead();
    void afterRead(const Outcome &outcome);
    bool lost() const { return lost_; }

private:
    Session &session_;
    QString command_;
    int rate_;
    QElapsedTimer sinceReopen_;
    bool lost_ = false;
};

// Writes the field as 设置 does: the register value `word` (from the entry
// `value`) to station 250, awaiting the echo; then reads it back at
// `station`, at the new rate after a baud change. True when the read-back
// matches; else stderr says what failed, as "ht7250 <command>: ...". The
// read-back's outcome is left in *readBack.
bool writeSetting(Session &session, const QString &command, ht7250::Field field, const QString &value,
                  std::uint16_t word, int station, int retries, Outcome *readBack);
// "temperature offset", "humidity offset", "baud rate"
const char *settingWords(ht7250::Field field);

} // namespace cli
