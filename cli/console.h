#pragma once
#include <QString>
#include <string>
#include <string_view>

// Texts for people go to stdout, messages to stderr, each line out as soon
// as it is written: UTF-8 into a file or a pipe, and on a Windows console
// as its own characters, whatever its code page, which stays as it was.
namespace cli {

// First in main() and in a subcommand library's entry, which has a copy of
// this state of its own: holds closed standard descriptors, and counts a
// stdout that takes no write (closed at the start) as failed.
void prepareConsole();

// Every byte for stdout goes out through writeOut(), checked: the first
// failed write is kept (stdoutFailure()) and nothing more is tried. False
// once stdout has failed.
bool writeOut(std::string_view utf8);
bool printOut(const QString &line); // adds the line end
// Why stdout failed ("No space left on device"); empty while it has not.
QString stdoutFailure();
// The reader went away (a closed pipe): a run ends quietly then.
bool stdoutReaderGone();

void printErr(const QString &line);
// Without a line end, for a progress line that the next one overwrites.
void printErrRaw(const QString &text);
bool stderrIsTerminal();

// Qt's own messages: only the critical ones, on stderr. The serial layer
// tells the window's terminal why an open failed, and a platform plugin
// its own troubles; the companion's messages say what matters.
void quietQtMessages(QtMsgType type, const QMessageLogContext &context, const QString &message);

void appendUtf8(std::string &out, const QString &text);

} // namespace cli
