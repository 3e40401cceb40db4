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

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "bench_support.h"
#include "form_view.h"
#include "frmmain.h"
#include "qt_serial_control.h"
#include "system_ports.h"
#include "tool_style.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const char *what) { bench::fail("bench-window", what); }

// Any message box means the run did not go as the bench assumes.
class FailingBoxes : public MessageBoxes
{
public:
    void show(QWidget *, const QString &text, const QString &, Icon) override
    {
        fail(qPrintable(QStringLiteral("message box: ") + text));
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

struct Bench {
    explicit Bench(frmMain &window) : w(window)
    {
        for (int k = 0; k < 5; ++k)
            values[std::size_t(k)] =
                form::control<QLineEdit>(w, QStringLiteral("txtValue_%1").arg(k).toLatin1().constData());
    }
    frmMain &w;
    // Found once: the checks of every reply should cost the window little.
    std::array<QLineEdit *, 5> values{};
    QPlainTextEdit *const reply = form::control<QPlainTextEdit>(w, "txtState");
    QLabel *const green = form::control<QLabel>(w, "imgConnected");
    std::function<void()> onReply; // run after each green lamp
    int replies = 0;

    QStringList fields() const
    {
        QStringList v;
        for (int k = 0; k < 5; ++k)
            v << values[std::size_t(k)]->text();
        return v;
    }
    // The fields the shown reply must give, worked out again only when its
    // text changes, so that checking every reply costs the window little.
    const QStringList &expected()
    {
        const QString text = reply->toPlainText();
        if (text != expectedFor_ || expected_.isEmpty()) {
            expectedFor_ = text;
            expected_ = expectedFields(text);
        }
        return expected_;
    }
    bool fieldsMatchReply() { return fields() == expected(); }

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

    QString expectedFor_;
    QStringList expected_;
};

int runReads(QApplication &app, Bench &driver, int count, int warmup, bool painted)
{
    bench::PaintCount paints;
    app.installEventFilter(&paints);
    std::vector<double> micros;
    micros.reserve(std::size_t(count));
    int mismatches = 0;
    Clock::time_point started;
    auto read = [&] {
        started = Clock::now();
        driver.w.comDoOnce_Click();
    };
    long rssAfterWarmup = 0;
    driver.onReply = [&] {
        const auto done = Clock::now();
        if (driver.replies > warmup)
            micros.push_back(std::chrono::duration<double, std::micro>(done - started).count());
        if (driver.replies == warmup)
            rssAfterWarmup = bench::rssKb();
        if (!driver.fieldsMatchReply())
            ++mismatches;
        if (driver.replies == warmup + count)
            app.quit();
        else if (!painted)
            QMetaObject::invokeMethod(&app, read, Qt::QueuedConnection);
    };
    // As a user clicks again: once the reply is on the screen. Started at
    // once, the next read's yellow lamp would be painted over a green one
    // that was never shown, and half the painting would go unmeasured.
    if (painted)
        driver.green->installEventFilter(new bench::OnEvent(&app, QEvent::Paint, [&] {
            if (driver.replies < warmup + count)
                QMetaObject::invokeMethod(&app, read, Qt::QueuedConnection);
        }));
    driver.watch(&app);
    const bench::Usage u0 = bench::usage();
    QMetaObject::invokeMethod(&app, read, Qt::QueuedConnection);
    app.exec();
    const bench::Usage u1 = bench::usage();

    std::printf("exchanges %d\nmismatches %d\n", driver.replies, mismatches);
    bench::printUsage(u0, u1);
    std::printf("rss_kb_after_warmup %ld\nrss_kb_after_reads %ld\n", rssAfterWarmup, bench::rssKb());
    paints.print(driver.replies);
    std::printf("rtt_us");
    for (double m : micros)
        std::printf(" %.1f", m);
    std::printf("\n");
    return mismatches == 0 ? 0 : 1;
}

int runPoll(QApplication &app, Bench &driver, int seconds)
{
    bench::PaintCount paints;
    app.installEventFilter(&paints);
    int mismatches = 0;
    std::array<int, 5> shownChanges{}, replyChanges{};
    QStringList last = driver.fields();
    for (int k = 0; k < 5; ++k)
        QObject::connect(driver.values[std::size_t(k)], &QLineEdit::textChanged, &app,
                         [&shownChanges, k] { ++shownChanges[std::size_t(k)]; });
    driver.onReply = [&] {
        const QStringList expected = driver.expected();
        for (int k = 0; k < 5 && k < expected.size(); ++k)
            if (expected[k] != last[k])
                ++replyChanges[std::size_t(k)];
        if (!expected.isEmpty())
            last = expected;
        if (!driver.fieldsMatchReply())
            ++mismatches;
    };
    form::control<QLineEdit>(driver.w, "txtTimerSet")->setText(QStringLiteral("50"));
    const bench::Usage u0 = bench::usage();
    driver.w.cmdOneM_Click();
    driver.watch(&app);
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    app.exec();
    const bench::Usage u1 = bench::usage();

    std::printf("exchanges %d\nmismatches %d\n", driver.replies, mismatches);
    bench::printUsage(u0, u1);
    std::printf("reply_changes");
    for (int c : replyChanges)
        std::printf(" %d", c);
    std::printf("\nshown_changes");
    for (int c : shownChanges)
        std::printf(" %d", c);
    std::printf("\n");
    paints.print(driver.replies);
    return mismatches == 0 && shownChanges == replyChanges ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    prepareToolPlatform(); // as main.cpp
    QApplication app(argc, argv);
    const bench::Command c = bench::command(argc, argv, "bench-window", {"reads", "still", "poll"},
                                            50, "usage: bench-window reads|still N [WARMUP] | poll SECONDS");
    const bool reads = c.mode != QLatin1String("poll");

    // As main.cpp sets up the tool.
    setUpToolApplication();
    FailingBoxes boxes;
    frmMain window(std::make_unique<QtSerialControl>(&deviceForComHere), boxes);
    showToolWindow(window);
    bench::waitUntilShown(window);
    if (!window.MSComm1.portOpen())
        fail("COM1 did not open (set HT7250_COM1)");
    std::printf("rss_kb_after_startup %ld\n", bench::rssKb());

    Bench driver(window);
    driver.green->installEventFilter(new bench::OnEvent(&app, QEvent::ZOrderChange, [&driver] {
        ++driver.replies;
        if (driver.onReply)
            driver.onReply();
    }));
    // The fields are still written and checked; only their repaint is held off,
    // which leaves the cost of the logic and the serial layer alone.
    const bool still = c.mode == QLatin1String("still");
    if (still)
        window.setUpdatesEnabled(false);
    const int result = reads ? runReads(app, driver, c.n, c.second, !still) : runPoll(app, driver, c.n);
    std::fflush(stdout);
    return result;
}
