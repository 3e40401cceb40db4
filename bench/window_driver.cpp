// The bench's driver: the real window on the real serial layer, built as
// ht7250-tool builds it, with COM1 taken from HT7250_COM1.
//   bench-window reads N [WARMUP]  single reads, each started once the last is shown
//   bench-window poll SECONDS      polling at 50 ms, every reply checked against the fields
//   bench-window still N [WARMUP]  as reads, with the window's painting held off
// Prints "key value..." lines for bench/bench.py.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWindow>

#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frmmain.h"
#include "qt_serial_control.h"
#include "system_ports.h"
#include "tool_style.h"
#include "ui_frmmain.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "bench-window: %s\n", what);
    std::exit(2);
}

// Any message box means the run did not go as the bench assumes.
class FailingBoxes : public MessageBoxes
{
public:
    void show(QWidget *, const QString &text, const QString &, Icon) override
    {
        fail(qPrintable(QStringLiteral("message box: ") + text));
    }
};

// Calls back when the watched widget gets an event of one type: for the green
// lamp, its raise (the last step of receive handling) and its paint.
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
            ++counts[o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className())
                                               : o->objectName()];
        return false;
    }
    void print(int exchanges) const
    {
        std::printf("paints_per_exchange");
        for (const auto &[name, n] : counts)
            std::printf(" %s=%.2f", qPrintable(name), double(n) / exchanges);
        std::printf("\n");
    }
};

// What the five value fields must show for a reply text such as " 01 03 0A ...",
// from the decoding rules written out again here, apart from modbus/.
QStringList expectedFields(const QString &replyText)
{
    const QStringList hex = replyText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (hex.size() != 15)
        return {};
    QStringList out;
    for (int k = 0; k < 5; ++k) {
        int w = hex[3 + 2 * k].toInt(nullptr, 16) * 256 + hex[4 + 2 * k].toInt(nullptr, 16);
        if (w == 0xFFFF)
            w = 0;
        if ((k == 0 && w > 20000) || (k >= 1 && k <= 3 && w > 32768))
            w -= 65536;
        out << (k == 4 ? QString::number(w) : QString::number(w / 100.0, 'f', 2));
    }
    return out;
}

long rssKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
           + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Bench {
    frmMain &w;
    std::function<void()> onReply; // run after each green lamp
    int replies = 0;

    QStringList fields() const
    {
        QStringList v;
        for (int k = 0; k < 5; ++k)
            v << w.txtValue[std::size_t(k)]->text();
        return v;
    }
    bool fieldsMatchReply() const { return fields() == expectedFields(w.form().txtState->toPlainText()); }

    // Fails the run when no reply has come for two seconds.
    void watch(QObject *parent)
    {
        auto *timer = new QTimer(parent);
        QObject::connect(timer, &QTimer::timeout, parent, [this, last = -1]() mutable {
            if (replies == last)
                fail("no reply for 2 s");
            last = replies;
        });
        timer->start(2000);
    }
};

int runReads(QApplication &app, Bench &bench, int count, int warmup, bool painted)
{
    PaintCount paints;
    app.installEventFilter(&paints);
    std::vector<double> micros;
    micros.reserve(std::size_t(count));
    int mismatches = 0;
    Clock::time_point started;
    auto read = [&] {
        started = Clock::now();
        bench.w.comDoOnce_Click();
    };
    long rssAfterWarmup = 0;
    bench.onReply = [&] {
        const auto done = Clock::now();
        if (bench.replies > warmup)
            micros.push_back(std::chrono::duration<double, std::micro>(done - started).count());
        if (bench.replies == warmup)
            rssAfterWarmup = rssKb();
        if (!bench.fieldsMatchReply())
            ++mismatches;
        if (bench.replies == warmup + count)
            app.quit();
        else if (!painted)
            QMetaObject::invokeMethod(&app, read, Qt::QueuedConnection);
    };
    // As a user clicks again: once the reply is on the screen. Started at
    // once, the next read's yellow lamp would be painted over a green one
    // that was never shown, and half the painting would go unmeasured.
    if (painted)
        bench.w.form().imgConnected->installEventFilter(new OnEvent(&app, QEvent::Paint, [&] {
            if (bench.replies < warmup + count)
                QMetaObject::invokeMethod(&app, read, Qt::QueuedConnection);
        }));
    bench.watch(&app);
    const double cpu0 = cpuSeconds();
    QMetaObject::invokeMethod(&app, read, Qt::QueuedConnection);
    app.exec();
    const double cpu = cpuSeconds() - cpu0;

    std::printf("exchanges %d\nmismatches %d\ncpu_s %.6f\n", bench.replies, mismatches, cpu);
    std::printf("rss_kb_after_warmup %ld\nrss_kb_after_reads %ld\n", rssAfterWarmup, rssKb());
    paints.print(bench.replies);
    std::printf("rtt_us");
    for (double m : micros)
        std::printf(" %.1f", m);
    std::printf("\n");
    return mismatches == 0 ? 0 : 1;
}

int runPoll(QApplication &app, Bench &bench, int seconds)
{
    PaintCount paints;
    app.installEventFilter(&paints);
    int mismatches = 0;
    std::array<int, 5> shownChanges{}, replyChanges{};
    QStringList last = bench.fields();
    for (int k = 0; k < 5; ++k)
        QObject::connect(bench.w.txtValue[std::size_t(k)], &QLineEdit::textChanged, &app,
                         [&shownChanges, k] { ++shownChanges[std::size_t(k)]; });
    bench.onReply = [&] {
        const QStringList expected = expectedFields(bench.w.form().txtState->toPlainText());
        for (int k = 0; k < 5 && k < expected.size(); ++k)
            if (expected[k] != last[k])
                ++replyChanges[std::size_t(k)];
        if (!expected.isEmpty())
            last = expected;
        if (!bench.fieldsMatchReply())
            ++mismatches;
    };
    bench.w.form().txtTimerSet->setText(QStringLiteral("50"));
    const double cpu0 = cpuSeconds();
    bench.w.cmdOneM_Click();
    bench.watch(&app);
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    app.exec();
    const double cpu = cpuSeconds() - cpu0;

    std::printf("exchanges %d\nmismatches %d\ncpu_s %.6f\n", bench.replies, mismatches, cpu);
    std::printf("reply_changes");
    for (int c : replyChanges)
        std::printf(" %d", c);
    std::printf("\nshown_changes");
    for (int c : shownChanges)
        std::printf(" %d", c);
    std::printf("\n");
    paints.print(bench.replies);
    return mismatches == 0 && shownChanges == replyChanges ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString mode = argc > 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    const int n = argc > 2 ? std::atoi(argv[2]) : 0;
    const bool reads = mode == QLatin1String("reads") || mode == QLatin1String("still");
    if ((!reads && mode != QLatin1String("poll")) || n < 1)
        fail("usage: bench-window reads|still N [WARMUP] | poll SECONDS");

    // As main.cpp sets up the tool.
    setUpToolApplication();
    FailingBoxes boxes;
    frmMain window(std::make_unique<QtSerialControl>(&deviceForComHere), boxes);
    showToolWindow(window);
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    if (!window.MSComm1.portOpen())
        fail("COM1 did not open (set HT7250_COM1)");
    std::printf("rss_kb_after_startup %ld\n", rssKb());

    Bench bench{window, {}};
    window.form().imgConnected->installEventFilter(new OnEvent(&app, QEvent::ZOrderChange, [&bench] {
        ++bench.replies;
        if (bench.onReply)
            bench.onReply();
    }));
    // The fields are still written and checked; only their repaint is held off,
    // which leaves the cost of the logic and the serial layer alone.
    const bool still = mode == QLatin1String("still");
    if (still)
        window.setUpdatesEnabled(false);
    const int result = reads ? runReads(app, bench, n, argc > 3 ? std::atoi(argv[3]) : 50, !still)
                             : runPoll(app, bench, n);
    std::fflush(stdout);
    return result;
}
