#pragma once
// What the bench's Qt programs share: failing a run, events to hook on,
// paint counts and the process's own CPU and memory.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QWidget>
#include <QWindow>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>

namespace bench {

[[noreturn]] inline void fail(const char *program, const char *what)
{
    std::fprintf(stderr, "%s: %s\n", program, what);
    std::exit(2);
}

// "PROGRAM MODE N [M]": the mode, one of `modes`, N at least 1, and M (or
// `second` when it is left out); anything else fails with the usage line.
struct Command {
    QString mode;
    int n;
    int second;
};

inline Command command(int argc, char **argv, const char *program,
                       std::initializer_list<const char *> modes, int second, const char *usage)
{
    Command c{argc > 2 ? QString::fromLocal8Bit(argv[1]) : QString(),
              argc > 2 ? std::atoi(argv[2]) : 0, argc > 3 ? std::atoi(argv[3]) : second};
    bool known = false;
    for (const char *m : modes)
        known = known || c.mode == QLatin1String(m);
    if (!known || c.n < 1)
        fail(program, usage);
    return c;
}

// Returns once the window is on the screen and its first frame is painted.
inline void waitUntilShown(QWidget &window)
{
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

// Calls back when the watched object gets an event of one type: for the
// green lamp, its raise (the last change of an exchange) and its paint.
class OnEvent : public QObject
{
public:
    OnEvent(QObject *parent, QEvent::Type type, std::function<void()> f)
        : QObject(parent), type_(type), f_(std::move(f))
    {
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == type_)
            f_();
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void()> f_;
};

// Counts the paint events each widget gets: what is repainted per exchange.
class PaintCount : public QObject
{
public:
    std::map<QString, int> counts;
    bool eventFilter(QObject *o, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++counts[nameOf(o)];
        return false;
    }
    // The two hex boxes' viewports share one name: each goes by its box's.
    static QString nameOf(const QObject *o)
    {
        const QString own = o->objectName();
        if (own == QLatin1String("qt_scrollarea_viewport") && o->parent())
            return o->parent()->objectName() + QStringLiteral("/viewport");
        return own.isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : own;
    }
    void print(int exchanges) const
    {
        std::printf("paints_per_exchange");
        for (const auto &[name, n] : counts)
            std::printf(" %s=%.2f", qPrintable(name), double(n) / exchanges);
        std::printf("\n");
    }
};

inline long rssKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// User and system time of all threads, and the context switches: a wake-up
// from sleep is a voluntary switch.
struct Usage {
    double cpuSeconds;
    long voluntarySwitches;
    long involuntarySwitches;
};

inline Usage usage()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return {double(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
                + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6,
            u.ru_nvcsw, u.ru_nivcsw};
}

// "cpu_s", "voluntary_switches" and "involuntary_switches" lines for bench.py.
inline void printUsage(const Usage &from, const Usage &to)
{
    std::printf("cpu_s %.6f\nvoluntary_switches %ld\ninvoluntary_switches %ld\n",
                to.cpuSeconds - from.cpuSeconds, to.voluntarySwitches - from.voluntarySwitches,
                to.involuntarySwitches - from.involuntarySwitches);
}

} // namespace bench
