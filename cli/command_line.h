#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "exchange.h"
#include "value_rules.h"

namespace cli {

// What is wrong with a refused entry for the register of `row`, after its
// name: "'12a' is not a number ...".
QString entryMessage(ht7250::EntryError error, int row = ht7250::TempOffset);

// The line rates for people: "2400, 4800, 9600 or 19200", in the order and
// with the last join given.
QString rateList(const QString &lastJoin = QStringLiteral(" or "), bool searchOrder = false);
// A register's span for a write: "-10 to 10".
QString spanText(const ht7250::Register &r);

// A whole number in [lo, hi] as the command line takes one: decimal digits
// and nothing else (no sign, point, exponent or blank).
std::optional<long long> wholeNumberIn(const QString &text, long long lo, long long hi);

// One subcommand's command line: its options, its help text, and the
// checks of the values the subcommands share. A refused command line ends
// the run with exit 2 before anything is opened or sent.
class CommandLine
{
public:
    // `synopsis` follows "ht7250 <command> "; `about` says what it does.
    CommandLine(QString command, QString synopsis, QString about);

    struct Option {
        QString name;      // without the dashes
        QString valueName; // empty: a switch
        QString help;
        bool repeatable = false;
    };
    void add(const Option &option);
    // An option this command no longer takes, refused with `message`
    // (which names what to give instead); not in the help.
    void addRefused(const QString &name, const QString &message);

    // The options most subcommands take, with their checks.
    enum class PortUse { Required, Optional, Repeatable };
    void addPort(PortUse use = PortUse::Required);
    // --rs485 (Linux), which addPort() adds too.
    void addRs485();
    void addRate(const QString &help = {});
    void addStation();
    // --timeout (unless Refused: a command whose old --timeout meant another
    // thing), --retries, --trace.
    enum class Timeout { Taken, Refused };
    void addExchange(int defaultRetries, Timeout timeout = Timeout::Taken);
    void addJson(const QString &help = {});
    // What follows the options in the help: the arguments, examples.
    void addNotes(const QString &text) { notes_ += text; }

    // Parses the arguments after the subcommand; nothing when the run goes
    // on, else the exit code (0 after --help, 2 after a refusal).
    std::optional<int> parse(const QStringList &args, int minPositional, int maxPositional);

    bool isSet(const QString &name) const { return values_.contains(name); }
    QString value(const QString &name) const { return values_.value(name).value(0); }
    QStringList values(const QString &name) const { return values_.value(name); }
    const QStringList &positional() const { return positional_; }

    // Checked values of the shared options.
    QStringList ports() const { return values(QStringLiteral("port")); }
    int rate() const { return rate_; }
    int station() const { return station_; }
    int retries() const { return retries_; }
    bool json() const { return isSet(QStringLiteral("json")); }
    WireOptions wire() const { return wire_; }

    // An option's value as a whole number in [lo, hi]: decimal digits and
    // nothing else (no sign, point, exponent or blank), or a usage error.
    std::optional<long long> wholeNumber(const QString &name, long long lo, long long hi);
    // Says why on stderr (and as JSON with --json); returns 2.
    int refuse(const QString &message) const;
    QString helpText() const;
    const QString &command() const { return command_; }

private:
    std::optional<int> checkShared();

    QString command_, synopsis_, about_, notes_;
    QList<Option> options_;
    QHash<QString, QString> refused_;
    QHash<QString, QStringList> values_;
    QStringList positional_;
    PortUse portUse_ = PortUse::Optional;
    bool hasPort_ = false;
    int defaultRetries_ = 1;
    bool checksRate_ = false;
    bool checksStation_ = false;
    bool checksTimeout_ = false;
    int rate_ = 0;
    int station_ = 0;
    int retries_ = 1;
    WireOptions wire_;
};

} // namespace cli
