#pragma once
#include <QString>
#include <QStringList>
#include <memory>

namespace cli {

class CommandLine;
class CsvWriter;
class Port;

// Opens the port at the rate: Done, or the run fails with exit
// 3 and the cause.
int openPort(Port &port, int rate);
// After a failed open: "cannot open COM1 (/dev/ttyUSB0): <cause>", and
// what to do about it, where that is known.
QString openFailureText(const Port &port);
QString openAdvice(const Port &port);
// For a run that keeps a record at csvPath (none when empty): first
// whether the file may take it (exit 2, before anything is opened or
// sent), then the file with `header` (exit 4), then the port at the
// command line's rate (exit 3; a file made for the record goes again).
// Done when both are open.
int openPortAndRecord(Port &port, const CommandLine &line, const QString &csvPath, const QStringList &header,
                      bool append, std::unique_ptr<CsvWriter> *csv);

} // namespace cli
