#pragma once
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QtTest>


// The companion (HT7250_CLI when set, else HT_CLI, the built ht7250) as a
// script runs it: a run to its end with its exit code, stdout and stderr,
// or one in the background that the test signals by its pid.
struct CliRun {
    int code = -1;
    QString out;
    QString err;
    // A failed check prints what the run said.
    QByteArray said() const { return ("exit " + QString::number(code) + "\nstdout:\n" + out + "stderr:\n" + err).toLocal8Bit(); }
};

inline QString cliProgram()
{
#ifdef HT_CLI
    const QString builtCli = QStringLiteral(HT_CLI);
#else
    const QString builtCli;
#endif
    return qEnvironmentVariableIsEmpty("HT7250_CLI") ? builtCli : qEnvironmentVariable("HT7250_CLI");
}

inline void startCli(QProcess &p, const QStringList &args, const QProcessEnvironment &env)
{
    p.setProcessEnvironment(env);
    p.start(cliProgram(), args);
}

inline CliRun finishCli(QProcess &p, int timeoutMs)
{
    CliRun r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("(killed after %1 ms) ").arg(timeoutMs);
    } else if (p.exitStatus() == QProcess::NormalExit) {
        r.code = p.exitCode();
    }
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err += QString::fromUtf8(p.readAllStandardError());
#ifdef _WIN32
    // A console program's text mode ends its lines in CRLF there.
    r.out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    r.err.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
#endif
    return r;
}

inline CliRun runCli(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
                     int timeoutMs = 30000)
{
    QProcess p;
    startCli(p, args, env);
    return finishCli(p, timeoutMs);
}

// stdout's lines, without the empty one after the last line end.
inline QStringList outLines(const CliRun &r) { return r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
