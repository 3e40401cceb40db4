#pragma once
#include <QCoreApplication>
#include <QDebug>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// Resident memory of this process, from /proc/self/statm.
inline qint64 residentBytes()
{
    FILE *f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return -1;
    long size = 0, resident = 0;
    const int got = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    return got == 2 ? qint64(resident) * ::sysconf(_SC_PAGESIZE) : -1;
}

// Under AddressSanitizer freed memory sits in quarantine and the resident
// set says nothing about our own growth; LeakSanitizer covers leaks there.
// Instrumented code also runs several times slower, so a click may take
// longer to answer there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool ResidentSetMeaningful = false;
constexpr qint64 ResponseBoundMs = 200;
#else
constexpr bool ResidentSetMeaningful = true;
constexpr qint64 ResponseBoundMs = 100;
#endif

// Milliseconds on the monotonic clock, shared by the probe and the watch.
inline qint64 monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A virtual machine's host can stop the whole process for a while. A thread
// that only sleeps and wakes sees such a stall too, and so tells it from a
// stall of the window's own thread, which it never shares.
class MachineStallWatch
{
public:
    MachineStallWatch() : thread_([this] { run(); }) {}
    ~MachineStallWatch()
    {
        stop_ = true;
        thread_.join();
    }
    // How many of the milliseconds from `from` to `to` the process stood still.
    qint64 stalledWithin(qint64 from, qint64 to) const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        qint64 total = 0;
        for (const auto &[begin, end] : stalls_)
            total += std::max<qint64>(0, std::min(end, to) - std::max(begin, from));
        return total;
    }
    qint64 longestMs() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        qint64 longest = 0;
        for (const auto &[begin, end] : stalls_)
            longest = std::max(longest, end - begin);
        return longest;
    }

private:
    static constexpr qint64 NapMs = 2;
    static constexpr qint64 StallMs = 20; // a nap this much too long was a stall
    void run()
    {
        qint64 last = monotonicMs();
        while (!stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(NapMs));
            const qint64 now = monotonicMs();
            if (now - last > StallMs) {
                const std::lock_guard<std::mutex> lock(mutex_);
                stalls_.emplace_back(last + NapMs, now);
            }
            last = now;
        }
    }
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::pair<qint64, qint64>> stalls_;
    std::thread thread_;
};

// Clicks a harmless widget every few milliseconds, the way a technician's
// mouse would, and measures how long after it was due each click was
// handled, less any time the machine held the whole process. A blocked event
// loop shows both ways: a click waits in the queue, or the probe's own timer
// fires late and the click is posted late.
class ResponseProbe : public QObject
{
public:
    explicit ResponseProbe(QWidget *target, int intervalMs = 20)
        : target_(target), intervalMs_(intervalMs)
    {
        // QSerialPort makes and removes a lock file in /var/lock at every open
        // and close, in the window's thread; while the disk is still writing
        // back a fresh build, one unlink took half a second. Measure the
        // window, not the build's writeback.
        ::sync();
        target_->installEventFilter(this);
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(intervalMs_);
        connect(&timer_, &QTimer::timeout, this, &ResponseProbe::click);
        lastFire_ = monotonicMs();
        timer_.start();
    }
    ~ResponseProbe() override { target_->removeEventFilter(this); }

    // The window's own worst delay; the machine's stalls are left out.
    qint64 worstMs() const { return worst_; }
    // The longest time the machine held the whole process.
    qint64 machineStallMs() const { return machine_.longestMs(); }
    int answered() const { return answered_; }
    qint64 peakResident() const { return peakResident_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == target_ && event->type() == QEvent::MouseButtonRelease && !due_.empty()) {
            const qint64 now = monotonicMs();
            const qint64 due = due_.front();
            worst_ = std::max(worst_, now - due - machine_.stalledWithin(due, now));
            due_.pop_front();
            ++answered_;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void click()
    {
        const qint64 due = lastFire_ + intervalMs_;
        lastFire_ = monotonicMs();
        due_.push_back(due);
        const QPointF at(2, 2);
        const QPointF global = target_->mapToGlobal(at);
        QCoreApplication::postEvent(target_, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                             Qt::LeftButton, Qt::LeftButton,
                                                             Qt::NoModifier));
        QCoreApplication::postEvent(target_, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                             Qt::LeftButton, Qt::NoButton,
                                                             Qt::NoModifier));
        if (++fires_ % 5 == 0) // the resident set every 100 ms or so
            peakResident_ = std::max(peakResident_, residentBytes());
    }

    QWidget *target_;
    const int intervalMs_;
    QTimer timer_;
    MachineStallWatch machine_;
    qint64 lastFire_ = 0;
    std::deque<qint64> due_;
    qint64 worst_ = 0;
    int answered_ = 0;
    int fires_ = 0;
    qint64 peakResident_ = 0;
};

// Every text the value fields ever show, field by field.
class FieldWatch : public QObject
{
public:
    explicit FieldWatch(const std::array<QLineEdit *, 8> &fields)
    {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            seen_[i] << fields[i]->text();
            connect(fields[i], &QLineEdit::textChanged, this,
                    [this, i](const QString &text) { seen_[i] << text; });
        }
    }
    // The texts of field i outside `allowed`.
    QStringList strays(std::size_t i, const QSet<QString> &allowed) const
    {
        QStringList out;
        for (const QString &t : seen_[i])
            if (!allowed.contains(t))
                out << t;
        return out;
    }
    const QSet<QString> &seen(std::size_t i) const { return seen_[i]; }

private:
    std::array<QSet<QString>, 8> seen_;
};

// Counts the times an image of the lamp comes to the front. At every polling
// tick the lamp turns yellow and at its reply green, so a test that samples
// it every 50 ms, as QTRY does, may land on yellow each time when replies
// take most of the interval, as they do on a loaded machine.
class LampWatch : public QObject
{
public:
    explicit LampWatch(QWidget *image) : image_(image) { image_->installEventFilter(this); }
    ~LampWatch() override { image_->removeEventFilter(this); }
    int shown() const { return shown_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == image_ && event->type() == QEvent::ZOrderChange) // raise()
            ++shown_;
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *image_;
    int shown_ = 0;
};
