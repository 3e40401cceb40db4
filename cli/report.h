#pragma once
#include <QString>

// How a run tells what went wrong, in one place: the words on stderr, the
// same words as JSON on stdout with --json, and the exit code.
namespace cli {

class Port;
struct Outcome;

// The run's command, for its messages, and whether it prints JSON.
void beginReport(const QString &command, bool json);
const QString &reportCommand();
bool reportsJson();

// "ht7250 <command>: <message>" on stderr, for something the run goes on after.
void warn(const QString &message);

// The one way a run fails: "ht7250 <command>: <message>" on stderr, then
// the hint for people, and with --json one object on stdout,
// {"error":"<message>","exit":<code>}, so that a script reading stdout
// alone knows. Gives the code back, for `return fail(...)`.
int fail(int code, const QString &message, const QString &hint = {});

// A failure whose words the run has already said its own way: only the
// JSON object, with --json. Gives the code back.
int failSaid(int code, const QString &message);

// What a failed exchange says: "COM1 (/dev/ttyUSB0), 9600 baud, station 1:
// no answer", with what the bytes that came suggest.
QString exchangeFailure(const Port &port, const QString &what, const Outcome &outcome);
// The hint for bytes that hold no one sound reply.
QString sharedLineHint();

// The end of every run: a stdout that could not be written makes 0 or 1
// into 4, said once on stderr, quietly where the reader went away.
int endRun(int code);

} // namespace cli
