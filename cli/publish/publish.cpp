// ht7250 publish: a rig of sensors to MQTT (with Home Assistant's
// discovery), to a Prometheus endpoint, or to stdout.
#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include "command_library.h"
#include "command_line.h"
#include "commands.h"
#include "console.h"
#include "exit_codes.h"
#include "ht7250.h"
#include "metrics_server.h"
#include "publisher.h"
#include "report.h"

namespace cli {

namespace {

// Holds only the variable's name, which the refusal texts quote as well. The value is read in
// runPublish, and only when no password file is named.
const char *const PasswordVariable = "HT7250_MQTT_PASSWORD";

// HOST[:PORT], [v6]:PORT, or an IPv6 address alone.
bool parseBroker(const QString &text, int defaultPort, QString *host, int *port)
{
    *port = defaultPort;
    // Kept apart so that a port left out and a port left blank differ: "broker" takes the default
    // at once, while "broker:" goes on to the number check with an empty text.
    QString portText;
    bool hasPort = false;
    if (text.startsWith(QLatin1Char('['))) {
        // With [::1]:8883 the bracket closes at index 4, so the host is the three characters ::1,
        // the rest is :8883 and the port text 8883. Brackets are how an IPv6 address can carry a
        // port at all.
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        *host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            // After the bracket comes nothing or a colon; [::1]8883 is refused rather than read as
            // an address with the default port.
            if (!rest.startsWith(QLatin1Char(':')))
                return false;
            portText = rest.mid(1);
            hasPort = true;
        }
    } else if (text.count(QLatin1Char(':')) == 1) {
        *host = text.section(QLatin1Char(':'), 0, 0);
        // Exactly one colon parts host from port, as in broker:1884. With two or more and no
        // brackets the text is taken whole as the host, since the last group of an IPv6 address
        // can't be told from a port.
        portText = text.section(QLatin1Char(':'), 1);
        hasPort = true;
    } else {
        *host = text;
    }
    // Catches an empty text as well as :1883 and []:1883, where a port stands without a host.
    if (host->isEmpty())
        return false;
    if (!hasPort)
        return true;
    // Port 0 is out of range here, unlike for --metrics. On a bad number *port keeps the default
    // but *host is already filled in, so a caller may use the two only when the result is true.
    const std::optional<long long> number = wholeNumberIn(portText, 1, 65535);
    if (number)
        *port = int(*number);
    return bool(number);
}

} // namespace

// Turns the arguments into one PublishSettings and runs a Publisher on it. Each check that fails
// returns its exit code before the Publisher exists, so a mistyped option never leaves a rig half
// started. The order matters in places: the CA file is looked at before the broker's address, and
// --json is checked once both other outputs are settled.
int runPublish(const QStringList &args)
{
    // The help's "three reads", "tenth round" and "once a second" are written out by hand; they
    // have to follow StationHealth::MissesToOffline, StationHealth::OfflineEvery and
    // Poller::ReopenMs when those change.
    CommandLine line(
        QStringLiteral("publish"),
        QStringLiteral("--sensor LINE [--sensor LINE]... [--interval MS]\n"
                       "                    [--mqtt HOST[:PORT]] [--metrics [ADDR:]PORT] [--json]"),
        QStringLiteral("Reads a rig of sensors in rounds, each port on a thread of its own, so that a\n"
                       "slow or dead line never holds up another, and publishes every read: to an MQTT\n"
                       "broker (with Home Assistant's discovery), on a Prometheus endpoint, or without\n"
                       "either as a line a read on stdout. It only reads: nothing is ever written to a\n"
                       "sensor. A station that missed three reads in a row is offline and asked every\n"
                       "tenth round until it answers; a port that cannot be opened, or goes away, is\n"
                       "tried again once a second. Runs until Ctrl-C or SIGTERM."));
    // The default rate comes from the constant makeRig falls back on, so the help follows it. The
    // station range is plain text and has to be kept in step with ht7250::MinAddress and
    // MaxAddress.
    line.add({QStringLiteral("sensor"), QStringLiteral("LINE"),
              QStringLiteral("a line and the stations asked on it, PORT[@RATE]:STATIONS, as COM1:1-8 or "
                             "/dev/ttyUSB1@19200:3,7; the rate defaults to %1, the stations are addresses and "
                             "ranges within 1 to 250; may be repeated")
                  .arg(ht7250::DefaultRate),
              true});
    line.addRs485();
    // The 5000 repeats the default of PollOptions::intervalMs, which applies when the option is
    // absent.
    line.add({QStringLiteral("interval"), QStringLiteral("MS"),
              QStringLiteral("from the start of one round of a port to the next (default 5000; 0: back to back)")});
    line.add({QStringLiteral("mqtt"), QStringLiteral("HOST[:PORT]"),
              QStringLiteral("publish to this MQTT broker (port 1883, or 8883 with --mqtt-cafile)")});
    line.add({QStringLiteral("topic-prefix"), QStringLiteral("P"), QStringLiteral("the topics' first level (default ht7250)")});
    line.add({QStringLiteral("node-id"), QStringLiteral("N"),
              QStringLiteral("this rig PC in the topics and the metrics (default: the host name)")});
    line.add({QStringLiteral("no-discovery"), {}, QStringLiteral("leave out Home Assistant's discovery configs")});
    line.add({QStringLiteral("discovery-prefix"), QStringLiteral("P"),
              QStringLiteral("Home Assistant's discovery prefix (default homeassistant)")});
    line.add({QStringLiteral("mqtt-user"), QStringLiteral("USER"), QStringLiteral("the broker's user name")});
    line.add({QStringLiteral("mqtt-password-file"), QStringLiteral("FILE"),
              QStringLiteral("the password, the file's first line; else HT7250_MQTT_PASSWORD, if set. Never on "
                             "the command line, where other users can see it")});
    line.add({QStringLiteral("mqtt-cafile"), QStringLiteral("FILE"),
              QStringLiteral("TLS to the broker, its certificate checked against these CAs (PEM)")});
    line.add({QStringLiteral("metrics"), QStringLiteral("[ADDR:]PORT"),
              QStringLiteral("serve /metrics for Prometheus at ADDR (default 127.0.0.1) and PORT; 0 takes a "
                             "free port")});
    line.addJson(QStringLiteral("the lines on stdout as JSON objects, one a read, as watch gives them (without "
                                "--mqtt and --metrics); a failure as one more, with the error and the exit status"));
    line.addExchange(0);
    line.addNotes(QStringLiteral(
        "Topics, under --topic-prefix and --node-id (a sensor is its port's name and its\n"
        "station, as COM1-5 or ttyUSB1-3):\n"
        "  ht7250/<node>/status                online, retained; offline as the last will\n"
        "  ht7250/<node>/<sensor>/state        a JSON object a read\n"
        "  ht7250/<node>/<sensor>/availability online or offline, retained\n"
        "  homeassistant/sensor/<id>/config    Home Assistant's discovery, retained\n"
        "Exit status 0 after Ctrl-C or SIGTERM; 3 when no port at all could be opened\n"
        "at the start; 4 when stdout cannot be written or /metrics cannot be served.\n"));

    // A password on the command line is seen by every user of the machine:
    // refused without repeating it.
    line.addRefused(QStringLiteral("mqtt-password"),
                    QStringLiteral("the password is never taken from the command line, where other users can see it: "
                                   "use --mqtt-password-file FILE or %1")
                        .arg(QLatin1String(PasswordVariable)));
    // A value here means the command is over already, and it is the exit status; without one the
    // options can be read.
    if (const auto end = line.parse(args, 0, 0))
        return *end;

    // The lines are gathered first and joined afterwards, because two --sensor options may name
    // the same port: parseSensorLine sees one text at a time, makeRig sees them all.
    QList<publish::SensorLine> lines;
    for (const QString &text : line.values(QStringLiteral("sensor"))) {
        QString why;
        const auto given = publish::parseSensorLine(text, &why);
        if (!given)
            return line.refuse(QStringLiteral("--sensor ") + why);
        lines.append(*given);
    }
    if (lines.isEmpty())
        return line.refuse(QStringLiteral("give at least one --sensor PORT[@RATE]:STATIONS"));
    publish::PublishSettings s;
    {
        QString why;
        const auto rig = publish::makeRig(lines, resolvePort, &why);
        if (!rig)
            return line.refuse(why);
        s.rig = *rig;
    }
    if (line.isSet(QStringLiteral("interval"))) {
        // The upper bound is one day, 24 * 3600 * 1000 ms, which fits the int it is stored in
        // below. 0 is allowed and means rounds back to back.
        const auto ms = line.wholeNumber(QStringLiteral("interval"), 0, 86400000);
        if (!ms)
            return Usage;
        s.poll.intervalMs = int(*ms);
    }
    s.poll.retries = line.retries();
    s.poll.wire = line.wire();
    s.json = line.json();

    // The node name is settled and checked even without MQTT, because it also labels the metrics.
    // A host name passes the same check as a given one; only the message differs, so that it
    // points to --node-id.
    const QString node = line.isSet(QStringLiteral("node-id")) ? line.value(QStringLiteral("node-id"))
                                                                : QSysInfo::machineHostName();
    if (const QString why = publish::topicPartProblem(node, true); !why.isEmpty())
        return line.refuse(line.isSet(QStringLiteral("node-id"))
                               ? QStringLiteral("--node-id '%1' %2").arg(node, why)
                               : QStringLiteral("the host name '%1' %2: give --node-id").arg(node, why));
    s.mqtt.clientId = node; // the metrics' node label without MQTT
    // Gathered for the branch without --mqtt, where any one of them set is refused instead of
    // being silently ignored. A new option that only means something with a broker belongs in this
    // list too.
    const bool mqttOnly[] = {line.isSet(QStringLiteral("topic-prefix")), line.isSet(QStringLiteral("no-discovery")),
                             line.isSet(QStringLiteral("discovery-prefix")), line.isSet(QStringLiteral("mqtt-user")),
                             line.isSet(QStringLiteral("mqtt-password-file")), line.isSet(QStringLiteral("mqtt-cafile"))};
    // s.mqttNames is filled in only on this branch, and whether it holds a value is what later
    // tells Publisher to build the MQTT output.
    if (line.isSet(QStringLiteral("mqtt"))) {
        publish::MqttNames names;
        names.node = node;
        for (const char *option : {"topic-prefix", "discovery-prefix"}) {
            if (!line.isSet(QLatin1String(option)))
                continue;
            const QString value = line.value(QLatin1String(option));
            if (const QString why = publish::topicPartProblem(value, false); !why.isEmpty())
                return line.refuse(QStringLiteral("--%1 '%2' %3").arg(QLatin1String(option), value, why));
        }
        // Set only when given, so that the defaults in MqttNames stand otherwise.
        if (line.isSet(QStringLiteral("topic-prefix")))
            names.prefix = line.value(QStringLiteral("topic-prefix"));
        if (line.isSet(QStringLiteral("discovery-prefix")))
            names.discoveryPrefix = line.value(QStringLiteral("discovery-prefix"));
        names.discovery = !line.isSet(QStringLiteral("no-discovery"));
        s.mqtt.caFile = line.value(QStringLiteral("mqtt-cafile"));
        // The temporary file is opened and closed at once: this only finds out that the file can
        // be read, so that a wrong path is reported now. Its content is not looked at here.
        if (!s.mqtt.caFile.isEmpty() && !QFile(s.mqtt.caFile).open(QIODevice::ReadOnly))
            return line.refuse(QStringLiteral("--mqtt-cafile: cannot read %1").arg(s.mqtt.caFile));
        // The CA file chooses the default port, so it has to be known by now: --mqtt broker gives
        // 1883 without one and 8883 with one, while broker:1884 gives 1884 either way.
        if (!parseBroker(line.value(QStringLiteral("mqtt")), s.mqtt.caFile.isEmpty() ? 1883 : 8883, &s.mqtt.host,
                         &s.mqtt.port))
            return line.refuse(QStringLiteral("--mqtt '%1' is not HOST[:PORT]").arg(line.value(QStringLiteral("mqtt"))));
        s.mqtt.user = line.value(QStringLiteral("mqtt-user"));
        const QString passwordFile = line.value(QStringLiteral("mqtt-password-file"));
        // The file goes before the environment: the variable is not consulted when a file is
        // named, even if both are there.
        if (!passwordFile.isEmpty()) {
            QFile f(passwordFile);
            if (!f.open(QIODevice::ReadOnly))
                return line.refuse(QStringLiteral("--mqtt-password-file: cannot read %1: %2").arg(passwordFile, f.errorString()));
            // readLine keeps the line's end, so "abc\r\n" would not match the broker's "abc". Only
            // line ends are cut; blanks at the end stay part of the password.
            s.mqtt.password = f.readLine();
            while (s.mqtt.password.endsWith('\n') || s.mqtt.password.endsWith('\r'))
                s.mqtt.password.chop(1);
        } else if (qEnvironmentVariableIsSet(PasswordVariable)) {
            s.mqtt.password = qgetenv(PasswordVariable);
        }
        // A variable left set in the environment is enough to be refused here when --mqtt-user is
        // missing, which is why the message names where the password came from.
        if (!s.mqtt.password.isNull() && s.mqtt.user.isEmpty())
            return line.refuse(QStringLiteral("a password (%1) goes with --mqtt-user")
                                   .arg(passwordFile.isEmpty() ? QLatin1String(PasswordVariable)
                                                               : QStringLiteral("--mqtt-password-file")));
        // An MQTT broker drops a client when another connects under the same id. The process id
        // keeps two runs on one PC apart, though both use the same node in their topics.
        s.mqtt.clientId = QStringLiteral("ht7250-%1-%2").arg(node).arg(QCoreApplication::applicationPid());
        s.mqttNames = names;
    } else {
        for (bool set : mqttOnly)
            if (set)
                return line.refuse(QStringLiteral("the MQTT options go with --mqtt HOST"));
    }
    if (line.isSet(QStringLiteral("metrics"))) {
        QString why;
        const auto at = publish::parseListenAddress(line.value(QStringLiteral("metrics")), &why);
        if (!at)
            return line.refuse(QStringLiteral("--metrics ") + why);
        s.metrics = *at;
    }
    // Stands after both blocks above because it asks what they filled in. With either output no
    // stdout sink is made, so --json would have nothing to shape.
    if (s.json && (s.mqttNames || s.metrics))
        return line.refuse(QStringLiteral("--json is the form of the lines on stdout, which carry the reads only "
                                          "without --mqtt and --metrics"));
    // The settings are moved, so s must not be read from here on.
    publish::Publisher publisher(std::move(s));
    return publisher.run();
}

} // namespace cli

HT7250_COMMAND_MAIN(argc, argv)
{
    // As ht7250 itself: Qt's own event loop, half GLib's system calls a read.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    // This and the variable above come before the QCoreApplication: Qt picks its event dispatcher
    // while the application is built, and a later change would have no effect.
    qInstallMessageHandler(cli::quietQtMessages);
    QCoreApplication app(argc, argv);
    cli::prepareConsole();
    // Drops the program and the command's name: from "ht7250 publish --sensor COM1:1" runPublish
    // gets "--sensor" and "COM1:1".
    return cli::endRun(cli::runPublish(QCoreApplication::arguments().mid(2)));
}
