#pragma once
// What the publish tests run: ht7250 publish in the background, a real
// mosquitto on a free port with its configuration in the test's own
// folder, and mosquitto_sub to read what reached it.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

#include "cli_run.h"

// A port nothing listens on now.
inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Waits, running the event loop, until done() or the time is up.
inline bool waitUntil(const std::function<bool()> &done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

// A process that runs in the background while the test looks at it.
class Background
{
public:
    Background() { process_.setProcessChannelMode(QProcess::SeparateChannels); }
    ~Background() { stop(SIGKILL); }
    QProcess &process() { return process_; }
    qint64 pid() const { return process_.processId(); }
    bool running() const { return process_.state() == QProcess::Running; }
    QString out()
    {
        out_ += QString::fromUtf8(process_.readAllStandardOutput());
        return out_;
    }
    QString err()
    {
        err_ += QString::fromUtf8(process_.readAllStandardError());
        return err_;
    }
    // Sends the signal; the exit code after a normal exit, else -1.
    int stop(int signal = SIGTERM, int ms = 10000)
    {
        if (process_.state() == QProcess::NotRunning)
            return exitCode();
        ::kill(pid_t(process_.processId()), signal);
        if (!process_.waitForFinished(ms)) {
            process_.kill();
            process_.waitForFinished();
        }
        out();
        err();
        return exitCode();
    }
    // How it ended, for a failed check: "exit 3", "crashed", "running".
    QString ending() const
    {
        if (process_.state() != QProcess::NotRunning)
            return QStringLiteral("running");
        return process_.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed")
                                                             : QStringLiteral("exit %1").arg(process_.exitCode());
    }
    int exitCode() const
    {
        return process_.exitStatus() == QProcess::NormalExit && process_.state() == QProcess::NotRunning
                   ? process_.exitCode()
                   : -1;
    }
    bool waitForErr(const QString &text, int ms)
    {
        return waitUntil([&] { return err().contains(text); }, ms);
    }
    bool waitForOut(const QString &text, int ms)
    {
        return waitUntil([&] { return out().contains(text); }, ms);
    }

private:
    QProcess process_;
    QString out_, err_;
};

// ht7250 publish with these arguments.
inline void startPublish(Background &p, const QStringList &args,
                         const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    startCli(p.process(), QStringList{"publish"} + args, env);
    p.process().waitForStarted();
}

// The port of "serving http://127.0.0.1:PORT/metrics".
inline int metricsPort(Background &p)
{
    static const QRegularExpression serving(QStringLiteral("serving http://[^ ]*:(\\d+)/metrics"));
    int port = 0;
    waitUntil([&] {
        const auto m = serving.match(p.err());
        port = m.hasMatch() ? m.captured(1).toInt() : 0;
        return port != 0;
    }, 10000);
    return port;
}

// Debian's mosquitto on a free port of the loopback, with nothing of the
// system's configuration: the file, the password file and the log are in
// a folder of the test's own.
class Broker
{
public:
    explicit Broker(QStringList extraConfig = {}) : extra_(std::move(extraConfig)) {}
    ~Broker() { stop(); }
    bool start()
    {
        if (port_ == 0)
            port_ = freePort();
        QFile conf(dir_.filePath(QStringLiteral("mosquitto.conf")));
        conf.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QStringList lines{QStringLiteral("listener %1 127.0.0.1").arg(port_), QStringLiteral("persistence false"),
                          QStringLiteral("log_dest file %1").arg(dir_.filePath(QStringLiteral("mosquitto.log"))),
                          QStringLiteral("log_type all")};
        // Run as root, mosquitto would drop to the user "mosquitto", who may
        // not write here; for anyone else this changes nothing.
        if (const passwd *me = ::getpwuid(::geteuid()))
            lines << QStringLiteral("user %1").arg(QString::fromLocal8Bit(me->pw_name));
        if (!extra_.join(QLatin1Char('\n')).contains(QLatin1String("allow_anonymous")))
            lines << QStringLiteral("allow_anonymous true");
        lines += extra_;
        conf.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        conf.close();
        process_.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), conf.fileName()});
        if (!process_.waitForStarted())
            return false;
        // Ready once it takes a connection.
        return waitUntil([&] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port_);
            return s.waitForConnected(200);
        }, 10000);
    }
    void stop(int signal = SIGTERM)
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process_.processId()), signal);
        process_.waitForFinished(5000);
    }
    quint16 port() const { return port_; }
    // Takes a free port without starting, for a broker that comes late.
    quint16 reservePort()
    {
        if (port_ == 0)
            port_ = freePort();
        return port_;
    }
    // What mosquitto_sub and mosquitto_pub need besides the port (TLS).
    void setClientArgs(const QStringList &args) { clientExtra_ = args; }
    // The topics clients whose id starts so subscribed to, from the log.
    QStringList subscriptions(const QString &clientPrefix) const
    {
        QStringList topics;
        bool theirs = false;
        static const QRegularExpression from(QStringLiteral("^\\d+: Received SUBSCRIBE from (\\S+)"));
        static const QRegularExpression topic(QStringLiteral("^\\d+: \\t(\\S+) \\(QoS"));
        for (const QString &line : log().split(QLatin1Char('\n'))) {
            if (const auto m = from.match(line); m.hasMatch())
                theirs = m.captured(1).startsWith(clientPrefix);
            else if (const auto t = topic.match(line); t.hasMatch() && theirs)
                topics << t.captured(1);
            else
                theirs = false;
        }
        return topics;
    }
    QString path(const QString &name) const { return dir_.filePath(name); }
    QString log() const
    {
        QFile f(dir_.filePath(QStringLiteral("mosquitto.log")));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    QStringList clientArgs() const
    {
        return QStringList{QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port_)}
               + clientExtra_;
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

    // The retained messages now: topic -> payload.
    QMap<QString, QString> retained(const QString &filter = QStringLiteral("#")) const
    {
        QProcess sub;
        sub.start(QStringLiteral("mosquitto_sub"),
                  clientArgs() + QStringList{"-t", filter, "--retained-only", "-W", "1", "-F", "%t %p"});
        sub.waitForFinished(5000);
        QMap<QString, QString> found;
        for (const QString &line : QString::fromUtf8(sub.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            found.insert(line.section(QLatin1Char(' '), 0, 0), line.section(QLatin1Char(' '), 1));
        return found;
    }
    // Publishes as mosquitto_pub does; an empty payload with retain clears a retained message.
    bool publish(const QString &topic, const QString &payload, bool retain) const
    {
        QStringList args = clientArgs() + QStringList{"-t", topic};
        args += payload.isEmpty() ? QStringList{"-n"} : QStringList{"-m", payload};
        if (retain)
            args << QStringLiteral("-r");
        return QProcess::execute(QStringLiteral("mosquitto_pub"), args) == 0;
    }

private:
    QTemporaryDir dir_;
    QStringList extra_, clientExtra_;
    QProcess process_;
    quint16 port_ = 0;
};

// mosquitto_sub on every topic from its start: "<retained> <topic> <payload>" a line.
class Subscriber
{
public:
    explicit Subscriber(const Broker &broker, const QString &filter = QStringLiteral("#"))
    {
        sub_.start(QStringLiteral("mosquitto_sub"), broker.clientArgs() + QStringList{"-t", filter, "-F", "%r %t %p"});
        sub_.waitForStarted();
        // Subscribed once a message of its own comes back.
        waitUntil([&] {
            broker.publish(QStringLiteral("test/ready"), QStringLiteral("1"), false);
            return lines().join(QLatin1Char('\n')).contains(QLatin1String("test/ready"));
        }, 5000);
    }
    ~Subscriber()
    {
        sub_.kill();
        sub_.waitForFinished();
    }
    QStringList lines()
    {
        text_ += QString::fromUtf8(sub_.readAllStandardOutput());
        return text_.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The messages on a topic so far, retained or not.
    QStringList payloads(const QString &topic)
    {
        QStringList found;
        for (const QString &line : lines())
            if (line.section(QLatin1Char(' '), 1, 1) == topic)
                found << line.section(QLatin1Char(' '), 2);
        return found;
    }
    bool waitFor(const QString &topic, const QString &payload, int ms)
    {
        return waitUntil([&] { return payloads(topic).contains(payload); }, ms);
    }
    bool waitForCount(const QString &topic, int count, int ms)
    {
        return waitUntil([&] { return payloads(topic).size() >= count; }, ms);
    }

private:
    QProcess sub_;
    QString text_;
};
