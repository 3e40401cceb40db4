#pragma once
#include <QString>
#include <string>
#include <string_view>

// Texts for people go to stdout, messages to stderr, both UTF-8 whatever
// the console, each line out as soon as it is written.
namespace cli {

void prepareConsole();
void printOut(const QString &line); // adds the line end
void printErr(const QString &line);
// UTF-8 text as it is, line ends included; for a line a read writes, built
// in a buffer the run reuses.
void writeOut(std::string_view utf8);
void appendUtf8(std::string &out, const QString &text);
// Without a line end, for a progress line that the next one overwrites.
void printErrRaw(const QString &text);
bool stderrIsTerminal();

// Qt's own messages: only the critical ones, on stderr. The serial layer
// tells the window's terminal why an open failed, and a platform plugin
// its own troubles; the companion's messages say what matters.
void quietQtMessages(QtMsgType type, const QMessageLogContext &context, const QString &message);

// "ht7250 read: <message>", and a pointer to the subcommand's help.
int usageError(const QString &command, const QString &message);

} // namespace cli
