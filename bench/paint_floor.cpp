// The paint floor: the tool's own form, look, style, fonts and lamp pictures,
// and no serial port. An exchange makes the widget changes a read makes in
// the window, through the same calls (form::View in ui/form_view.h): the
// reply box emptied, the request counter and the yellow lamp; then, at the
// next turn of the event loop once that frame is painted, the event counter,
// the reply text, the values that changed and the green lamp. What it costs
// is what the window cannot go below without painting less.
//   bench-paint-floor reads N [WARMUP]  back to back, each once the last green lamp is painted
//   bench-paint-floor poll SECONDS      every 50 ms, two values changing once a second
//                                       (as ht7250-sim --drift), measured after 2 s
//   bench-paint-floor idle SECONDS      the 50 ms timer alone, nothing changed:
//                                       what waking up costs
//   bench-paint-floor still N [WARMUP]  back to back with painting held off: what
//                                       the widget changes cost by themselves
// Prints "key value..." lines for bench/bench.py.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "bench_support.h"
#include "crc16.h"
#include "form_look.h"
#include "register_notes.h"
#include "form_view.h"
#include "frames.h"
#include "reply.h"
#include "tool_style.h"
// The window's own form, which no one but the window class includes: the
// floor draws it with none of the window's logic.
#include "../window/ui_frmmain.h"

namespace {

constexpr int TickMs = 50;          // the polling interval the bench sets in the tool
constexpr int SettleMs = 2000;      // as bench.py lets the tool's polling settle
constexpr int ExchangesPerSecond = 1000 / TickMs;

[[noreturn]] void fail(const char *what) { bench::fail("bench-paint-floor", what); }

// One reply as the window shows it: its text and the five value fields'.
struct Shown {
    QString text;
    std::array<QString, 5> values;
};

// Readings as ht7250-sim holds them (register 0 and 1, the offsets 0, 9600
// baud), made into the texts once, before anything is measured.
Shown shownReply(int temperature, int humidity)
{
    const int words[] = {temperature, humidity, 0, 0, 9600};
    std::vector<std::uint8_t> b{1, 3, 10};
    for (int w : words) {
        b.push_back(std::uint8_t(w >> 8));
        b.push_back(std::uint8_t(w & 0xFF));
    }
    const std::uint16_t crc = modbus::crc16(b.data(), b.size());
    b.push_back(std::uint8_t(crc & 0xFF));
    b.push_back(std::uint8_t(crc >> 8));
    Shown s{QString::fromStdString(modbus::replyText(b.data(), b.size())), {}};
    for (const modbus::RegisterValue &v : modbus::decodeData(b.data(), b.size(), 0))
        if (v.written() && v.row < long(s.values.size()))
            s.values[std::size_t(v.row)] = QString::fromStdString(v.text());
    return s;
}

// The simulator's drift: up and down by a step a second.
int triangle(int second, int half)
{
    const int k = second % (4 * half);
    return k < half ? k : k < 3 * half ? 2 * half - k : k - 4 * half;
}

class Floor
{
public:
    Floor(QApplication &app, bool drifting) : app_(app), view_(builtForm(window_, ui_))
    {
        const modbus::Frame request = modbus::withCrc(modbus::readRequest(1, 3, 0, 5));
        requestText_ = QString::fromStdString(modbus::requestText(request));
        for (int second = 0; second < (drifting ? 600 : 1); ++second)
            replies_.push_back(shownReply(2534 + 3 * triangle(second, 50), 5530 + 7 * triangle(second, 30)));
        // The second half of an exchange waits for the first half's frame.
        ui_.ImgYellow->installEventFilter(new bench::OnEvent(&app_, QEvent::Paint, [this] {
            if (replyDue_) {
                replyDue_ = false;
                QMetaObject::invokeMethod(&app_, [this] { reply(); }, Qt::QueuedConnection);
            }
        }));
    }

    void show()
    {
        showToolWindow(window_);
        // Clear of the tool's window, which the bench centres on a wide screen.
        window_.move(0, 0);
        bench::waitUntilShown(window_);
    }

    Ui::frmMain &form() { return ui_; }
    int exchanges() const { return exchanges_; }
    // Called after each exchange's last change.
    std::function<void()> afterReply;
    // How long the reply's changes took, from the event counter to the green lamp.
    double lastReplyMicros = 0;

    // The widgets change as before but paint nothing, so the reply's half
    // follows the request's at once instead of after its frame.
    void holdPaintingOff()
    {
        window_.setUpdatesEnabled(false);
        paintingHeldOff_ = true;
    }

    // What singleRead changes once its checks have passed.
    void request()
    {
        view_.emptyReply();
        view_.setRequestCount(view_.requestCount() + 1);
        view_.setLamp(form::Lamp::Yellow);
        view_.showRequest(requestText_);
        if (paintingHeldOff_)
            QMetaObject::invokeMethod(&app_, [this] { reply(); }, Qt::QueuedConnection);
        else
            replyDue_ = true;
    }

    // Fails the run when no exchange has finished for two seconds.
    void watch()
    {
        auto *timer = new QTimer(&app_);
        QObject::connect(timer, &QTimer::timeout, &app_, [this, last = -1]() mutable {
            if (exchanges_ == last)
                fail("no exchange finished for 2 s (is the window exposed?)");
            last = exchanges_;
        });
        timer->start(2000);
    }

private:
    // What receive handling changes for a sound data reply.
    void reply()
    {
        const auto started = std::chrono::steady_clock::now();
        view_.setEventCount(view_.eventCount() + 1);
        const Shown &r = replies_[std::size_t(exchanges_ / ExchangesPerSecond) % replies_.size()];
        view_.showReply(r.text);
        for (std::size_t k = 0; k < r.values.size(); ++k)
            view_.showValue(int(k), r.values[k]);
        view_.setLamp(form::Lamp::Green);
        lastReplyMicros =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count();
        ++exchanges_;
        if (afterReply)
            afterReply();
    }

    // The form made, its notes filled and given the window's look, before
    // the view looks its controls up.
    static QWidget &builtForm(QWidget &window, Ui::frmMain &ui)
    {
        ui.setupUi(&window);
        form::fillRegisterNotes(window);
        applyFormLook(window);
        return window;
    }

    QApplication &app_;
    QWidget window_;
    Ui::frmMain ui_;
    form::View view_;
    QString requestText_;
    std::vector<Shown> replies_;
    bool replyDue_ = false;
    bool paintingHeldOff_ = false;
    int exchanges_ = 0;
};

// Exchanges back to back, each as soon as the last is done: once its green
// lamp is on the screen, as the window driver reads again, or with painting
// held off once its last change is made.
int runBackToBack(QApplication &app, Floor &floor, int count, int warmup, bool painted)
{
    bench::PaintCount paints;
    app.installEventFilter(&paints);
    const int before = floor.exchanges();
    std::vector<double> micros;
    auto next = [&] {
        const int done = floor.exchanges() - before;
        // Quitting closes the window, which must not happen inside its paint.
        if (done == warmup + count)
            QMetaObject::invokeMethod(&app, &QApplication::quit, Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(&app, [&floor] { floor.request(); }, Qt::QueuedConnection);
    };
    floor.afterReply = [&] {
        if (floor.exchanges() - before > warmup)
            micros.push_back(floor.lastReplyMicros);
        if (!painted)
            next();
    };
    if (painted)
        floor.form().imgConnected->installEventFilter(new bench::OnEvent(&app, QEvent::Paint, next));
    else
        floor.holdPaintingOff();
    floor.watch();
    const bench::Usage u0 = bench::usage();
    QMetaObject::invokeMethod(&app, [&floor] { floor.request(); }, Qt::QueuedConnection);
    app.exec();
    const bench::Usage u1 = bench::usage();
    std::printf("exchanges %d\n", floor.exchanges() - before);
    bench::printUsage(u0, u1);
    paints.print(floor.exchanges() - before);
    std::printf("reply_us");
    for (double m : micros)
        std::printf(" %.1f", m);
    std::printf("\n");
    return 0;
}

// The timer as the window's polling timer runs it; with `exchange` off it
// only wakes the process up.
int runTimer(QApplication &app, Floor &floor, int seconds, bool exchange)
{
    bench::PaintCount paints;
    int ticks = 0, exchanges0 = 0, ticks0 = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &app, [&] {
        ++ticks;
        if (exchange)
            floor.request();
    });
    bench::Usage u0{};
    QTimer::singleShot(SettleMs, &app, [&] {
        u0 = bench::usage();
        exchanges0 = floor.exchanges();
        ticks0 = ticks;
        app.installEventFilter(&paints);
    });
    QTimer::singleShot(SettleMs + seconds * 1000, &app, &QApplication::quit);
    timer.start(TickMs);
    if (exchange)
        floor.watch();
    app.exec();
    const bench::Usage u1 = bench::usage();
    const int exchanges = floor.exchanges() - exchanges0;
    std::printf("ticks %d\nexchanges %d\nrun_ticks %d\nrun_exchanges %d\n", ticks - ticks0,
                exchanges, ticks, floor.exchanges());
    bench::printUsage(u0, u1);
    paints.print(exchange ? exchanges : ticks - ticks0);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    prepareToolPlatform(); // as main.cpp
    QApplication app(argc, argv);
    const bench::Command c = bench::command(
        argc, argv, "bench-paint-floor", {"reads", "still", "poll", "idle"}, 50,
        "usage: bench-paint-floor reads|still N [WARMUP] | poll|idle SECONDS");

    // As main.cpp sets up the tool.
    setUpToolApplication();
    Floor floor(app, c.mode == QLatin1String("poll"));
    floor.show();
    // The state the window is in after its first reply: request text, values.
    floor.request();
    while (floor.exchanges() == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();

    const bool backToBack = c.mode == QLatin1String("reads") || c.mode == QLatin1String("still");
    const int result = backToBack ? runBackToBack(app, floor, c.n, c.second, c.mode == QLatin1String("reads"))
                                  : runTimer(app, floor, c.n, c.mode == QLatin1String("poll"));
    std::fflush(stdout);
    return result;
}
