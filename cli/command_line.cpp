/*
 * Turns the arguments of one subcommand into checked values, a help text or a refusal. The add
 * functions register options and note which shared checks apply. They have to run before parse(),
 * which knows an option only once it is registered. parse() sorts the arguments into named values
 * and positional ones, then hands over to checkShared(), which converts port, rate, station,
 * retries and timeout for the getters. An exit code coming back from either means the run is over,
 * and an empty optional means it goes on.
 */
#include "command_line.h"

#include "console.h"
#include "exit_codes.h"
#include "report.h"
#include "value_rules.h"

namespace cli {

namespace {

// "-1.5" is a value, not an option.
bool looksNegative(const QString &arg)
{
    // The size test keeps arg[1] in range and leaves a lone "-" out. "-1.5" and "-.5" both pass,
    // while "-p" does not.
    return arg.size() > 1 && arg[0] == QLatin1Char('-') && (arg[1].isDigit() || arg[1] == QLatin1Char('.'));
}

// Compares with ASCII '0' to '9' because QChar::isDigit() also takes the digits of other scripts.
// Empty text is refused here, so callers need no test of their own.
bool decimalDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

// Joins all rates but the last with commas and puts lastJoin before the last one. The chosen table
// must hold at least one rate, as last() needs an element.
QString rateList(const QString &lastJoin, bool searchOrder)
{
    QStringList rates;
    for (int r : searchOrder ? ht7250::RateSearchOrder : ht7250::Rates)
        rates << QString::number(r);
    return rates.mid(0, rates.size() - 1).join(QStringLiteral(", ")) + lastJoin + rates.last();
}

QString spanText(const ht7250::Register &r)
{
    return QStringLiteral("%1 to %2").arg(double(r.lowest)).arg(double(r.highest));
}

// The text has no subject, so the caller puts the option or register name in front. `row` is read
// for OffsetRange alone and indexes Registers unchecked, so it must be a valid row there.
QString entryMessage(ht7250::EntryError error, int row)
{
    using ht7250::EntryError;
    switch (error) {
    case EntryError::None: return {};
    case EntryError::NotNumber: return QStringLiteral("is not a number (digits, no letters)");
    case EntryError::OffsetRange:
        return QStringLiteral("is out of range: an offset is %1").arg(spanText(ht7250::Registers[row]));
    case EntryError::RateChoice: return QStringLiteral("is not a rate the sensor takes: %1").arg(rateList());
    case EntryError::RegisterRange: return QStringLiteral("does not fit a register (0 to 65535)");
    case EntryError::OldNotNumber: return QStringLiteral("the old address is not a number");
    case EntryError::NewNotNumber: return QStringLiteral("the new address is not a number");
    case EntryError::AddressZero:
    case EntryError::AddressRange: return QStringLiteral("is out of range: an address is 1 to 250");
    }
    // Reached only by a value that is none of the cases above. With no default label, a compiler
    // can warn when a new EntryError is left out.
    return {};
}

// Registers help before anything a subcommand adds, so it is accepted everywhere and comes first
// in the option list.
CommandLine::CommandLine(QString command, QString synopsis, QString about)
    : command_(std::move(command)), synopsis_(std::move(synopsis)), about_(std::move(about))
{
    add({QStringLiteral("help"), {}, QStringLiteral("show this text")});
}

void CommandLine::add(const Option &option) { options_.append(option); }

// Kept apart from options_, which helpText() lists. parse() looks here first, so a name that is in
// both is refused.
void CommandLine::addRefused(const QString &name, const QString &message) { refused_.insert(name, message); }

// Records the use for checkShared(), which decides from it whether a missing port is an error.
// Repeatable also sets the option's own flag, without which parse() would refuse a second --port.
void CommandLine::addPort(PortUse use)
{
    portUse_ = use;
    hasPort_ = true;
#ifdef _WIN32
    // Windows has no RS-485 mode of its own for a serial port.
    const QString direction = QStringLiteral(". On an RS-485 line the adapter must switch the direction itself");
#else
    const QString direction;
#endif
    add({QStringLiteral("port"), QStringLiteral("P"),
         (use == PortUse::Repeatable
              ? QStringLiteral("a port to try; may be given more than once. COMn as the window's list maps it, or "
                               "a device path")
              : QStringLiteral("the port: COMn as the window's list maps it, or a device path (/dev/ttyUSB0, "
                               "/dev/serial/by-id/..., \\\\.\\COM12)"))
             + direction,
         use == PortUse::Repeatable});
    addRs485();
}

// On Windows nothing is registered, so parse() refuses --rs485 as unknown and wire().rs485 stays
// false.
void CommandLine::addRs485()
{
#ifndef _WIN32
    add({QStringLiteral("rs485"), {},
         QStringLiteral("put the port's driver in the kernel's RS-485 mode (RTS on while sending), for an on-board "
                        "port or adapter that does not switch the line's direction itself")});
#endif
}

// Without this call checkShared() leaves rate() at the default rate.
void CommandLine::addRate(const QString &help)
{
    checksRate_ = true;
    add({QStringLiteral("rate"), QStringLiteral("R"),
         help.isEmpty() ? QStringLiteral("line rate: %1 (default %2)").arg(rateList()).arg(ht7250::DefaultRate) : help});
}

void CommandLine::addStation()
{
    checksStation_ = true;
    add({QStringLiteral("station"), QStringLiteral("S"), QStringLiteral("the sensor's address, 1 to 250 (default 1)")});
}

// With Timeout::Refused the option is not registered here and checkShared() ignores it, so the
// subcommand may give "timeout" to add() or addRefused() itself. defaultRetries is taken as it is,
// since only a value typed by the user is held against MaxRetries.
void CommandLine::addExchange(int defaultRetries, Timeout timeout)
{
    checksTimeout_ = timeout == Timeout::Taken;
    defaultRetries_ = defaultRetries;
    if (checksTimeout_)
        add({QStringLiteral("timeout"), QStringLiteral("MS"),
             QStringLiteral("how long to wait for a reply, in milliseconds (default: the line time of the request "
                            "and its reply at the rate, plus 100 ms)")});
    add({QStringLiteral("retries"), QStringLiteral("N"),
         QStringLiteral("how often to send again when no sound reply came, 0 to %1 (default %2)")
             .arg(WireOptions::MaxRetries)
             .arg(defaultRetries)});
    add({QStringLiteral("trace"), {}, QStringLiteral("every frame sent and received, time-stamped, on stderr")});
}

void CommandLine::addJson(const QString &help)
{
    add({QStringLiteral("json"), {},
         help.isEmpty() ? QStringLiteral("one JSON object a line; a failure as one more, with the error and the exit "
                                         "status")
                        : help});
}

int CommandLine::refuse(const QString &message) const
{
    return fail(Usage, message, QStringLiteral("(see ht7250 %1 --help)").arg(command_));
}

std::optional<long long> wholeNumberIn(const QString &text, long long lo, long long hi)
{
    // Eighteen digits are at most 999999999999999999, below the long long limit of about 9.22e18,
    // so the conversion cannot overflow. Leading zeros count towards the eighteen: "007" gives 7,
    // but a 1 after eighteen zeros is refused.
    bool ok = decimalDigits(text) && text.size() <= 18;
    const long long v = ok ? text.toLongLong(&ok) : 0;
    if (!ok || v < lo || v > hi)
        return std::nullopt;
    return v;
}

// An option that was not given has an empty value and would be refused, so ask isSet() first. The
// refusal is already reported when this returns nothing, and the caller only has to pass Usage on.
std::optional<long long> CommandLine::wholeNumber(const QString &name, long long lo, long long hi)
{
    const QString text = value(name);
    const std::optional<long long> v = wholeNumberIn(text, lo, hi);
    if (!v) {
        // The user's text goes in last: chained arg() calls would otherwise take a "%1" inside it
        // for a place to fill.
        refuse(QStringLiteral("--%1 wants a whole number from %2 to %3, not '%4'").arg(name).arg(lo).arg(hi).arg(text));
        return std::nullopt;
    }
    return v;
}

std::optional<int> CommandLine::parse(const QStringList &args, int minPositional, int maxPositional)
{
    // Whether failures go to stdout as JSON is known before anything can fail.
    const bool takesJson = std::any_of(options_.begin(), options_.end(),
                                       [](const Option &o) { return o.name == QLatin1String("json"); });
    // A "--json" after "--" is an ordinary argument and must not switch the report. Without a
    // "--", end is -1 and mid() gives the whole list.
    const qsizetype end = args.indexOf(QStringLiteral("--"));
    beginReport(command_, takesJson && args.mid(0, end).contains(QStringLiteral("--json")));

    bool optionsEnd = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        // "-" and negative numbers count as positional even before "--", so an offset of -1.5 can
        // be given plainly.
        if (optionsEnd || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-") || looksNegative(arg)) {
            positional_ << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        // One dash or two make no difference: "-rate" and "--rate" give the same name.
        QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
        std::optional<QString> inlineValue;
        // Splits at the first '=', so a value may hold more of them. "--port=" gives an empty
        // value, which is not the same as no value: the next argument is then not consumed.
        if (const int eq = name.indexOf(QLatin1Char('=')); eq >= 0) {
            inlineValue = name.mid(eq + 1);
            name.truncate(eq);
        }
        if (name == QLatin1String("h"))
            name = QStringLiteral("help");
        if (refused_.contains(name))
            return refuse(refused_.value(name));
        const auto known = std::find_if(options_.begin(), options_.end(), [&](const Option &o) { return o.name == name; });
        if (known == options_.end())
            return refuse(QStringLiteral("unknown option '%1'").arg(arg));
        // Help ends the parse at once, so later arguments and missing ones do not matter. A bad
        // option before it is still refused first.
        if (known->name == QLatin1String("help")) {
            printOut(helpText());
            return Done;
        }
        if (known->valueName.isEmpty()) {
            if (inlineValue)
                return refuse(QStringLiteral("--%1 takes no value").arg(name));
            // A switch is stored as one null string, since isSet() only asks whether the name is
            // there. Giving it twice does no harm.
            values_[name] = QStringList{QString()};
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size())
                return refuse(QStringLiteral("--%1 needs a value (%2)").arg(name, known->valueName));
            // The next argument is taken as it stands, even with a leading dash, and the index
            // moves past it so that it is not parsed again.
            inlineValue = args[++i];
        }
        if (values_.contains(name) && !known->repeatable)
            return refuse(QStringLiteral("--%1 is given twice").arg(name));
        values_[name] << *inlineValue;
    }
    // The index maxPositional is that of the first argument too many: with a limit of 1, "a b"
    // names "b".
    if (positional_.size() < minPositional || positional_.size() > maxPositional)
        return refuse(positional_.size() < minPositional ? QStringLiteral("too few arguments")
                                                         : QStringLiteral("unexpected argument '%1'").arg(positional_.value(maxPositional)));
    return checkShared();
}

// Sets each shared value to its default first and replaces it only when the option was given and
// passes. The first refusal ends the checks.
std::optional<int> CommandLine::checkShared()
{
    if (hasPort_) {
        if (portUse_ == PortUse::Required && ports().isEmpty())
            return refuse(QStringLiteral("--port is required"));
        // Catches "--port=" and a value of blanks, which the check for a missing port lets
        // through.
        for (const QString &p : ports())
            if (p.trimmed().isEmpty())
                return refuse(QStringLiteral("--port wants COMn or a device path, not '%1'").arg(p));
    }
    rate_ = ht7250::DefaultRate;
    if (checksRate_ && isSet(QStringLiteral("rate"))) {
        const QString text = value(QStringLiteral("rate"));
        // The digits are checked first because toInt() alone would also take a sign or blanks
        // around the number.
        const bool known = decimalDigits(text)
                           && std::find(ht7250::Rates.begin(), ht7250::Rates.end(), text.toInt()) != ht7250::Rates.end();
        if (!known)
            return refuse(QStringLiteral("--rate '%1' %2").arg(text, entryMessage(ht7250::EntryError::RateChoice)));
        rate_ = text.toInt();
    }
    station_ = 1;
    if (checksStation_ && isSet(QStringLiteral("station"))) {
        const auto s = wholeNumber(QStringLiteral("station"), ht7250::MinAddress, ht7250::MaxAddress);
        // wholeNumber() has already said why, so calling refuse() here would report it twice.
        if (!s)
            return Usage;
        station_ = int(*s);
    }
    retries_ = defaultRetries_;
    if (isSet(QStringLiteral("retries"))) {
        const auto n = wholeNumber(QStringLiteral("retries"), 0, WireOptions::MaxRetries);
        if (!n)
            return Usage;
        retries_ = int(*n);
    }
    if (checksTimeout_ && isSet(QStringLiteral("timeout"))) {
        const auto ms = wholeNumber(QStringLiteral("timeout"), 1, WireOptions::MaxTimeoutMs);
        if (!ms)
            return Usage;
        wire_.timeoutMs = int(*ms);
    }
    // parse() stores registered names only, so both are false for a subcommand that did not add
    // them.
    wire_.trace = isSet(QStringLiteral("trace"));
    wire_.rs485 = isSet(QStringLiteral("rs485"));
    return std::nullopt;
}

QString CommandLine::helpText() const
{
    // All three texts go into one arg() call, so a "%1" within the synopsis or description is left
    // alone.
    QString text = QStringLiteral("Usage: ht7250 %1 %2\n\n%3\n\nOptions:\n").arg(command_, synopsis_, about_);
    for (const Option &o : options_) {
        QString left = QStringLiteral("  --") + o.name;
        if (!o.valueName.isEmpty())
            left += QLatin1Char(' ') + o.valueName;
        if (o.name == QLatin1String("help"))
            left = QStringLiteral("  -h, --help");
        // Help texts start at column 18. "  --timeout MS" has 14 characters and is padded by 4; a
        // left part of 18 or more would touch its help, so the help starts on the next line.
        text += left.leftJustified(18) + (left.size() >= 18 ? QStringLiteral("\n") + QString(18, QLatin1Char(' ')) : QString());
        // Wrapped at 78 columns.
        const QStringList words = o.help.split(QLatin1Char(' '));
        int column = 18;
        for (int w = 0; w < words.size(); ++w) {
            // The 1 is the blank before the word. At column 70 a word of 7 letters ends at 78 and
            // stays, while one of 8 wraps. The first word is never wrapped.
            if (w > 0 && column + 1 + words[w].size() > 78) {
                text += QStringLiteral("\n") + QString(18, QLatin1Char(' '));
                column = 18;
            } else if (w > 0) {
                text += QLatin1Char(' ');
                ++column;
            }
            text += words[w];
            column += int(words[w].size());
        }
        text += QLatin1Char('\n');
    }
    if (!notes_.isEmpty())
        text += QLatin1Char('\n') + notes_;
    text += QLatin1Char('\n') + QLatin1String(ExitStatusHelp);
    return text;
}

} // namespace cli
