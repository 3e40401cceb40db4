#pragma once
#include <QCoreApplication>
#include <QDebug>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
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
// It also sees the window's thread (the one that makes the watch) wait on
// the disk: QSerialPort writes and syncs a lock file in /var/lock at every
// open, a tmpfs on a Debian system, but here perhaps the disk that every
// build on the machine writes back to.
class MachineStallWatch
{
public:
    MachineStallWatch()
        : stat_("/proc/self/task/" + std::to_string(::gettid()) + "/stat"), thread_([this] { run(); })
    {
    }
    ~MachineStallWatch()
    {
        stop_ = true;
        thread_.join();
    }
    // How many of the milliseconds from `from` to `to` the process stood
    // still or the window's thread waited on the disk, each counted once.
    qint64 stalledWithin(qint64 from, qint64 to) const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::pair<qint64, qint64>> spans;
        for (const auto *list : {&stalls_, &diskWaits_})
            for (const auto &[begin, end] : *list)
                spans.emplace_back(std::max(begin, from), std::min(end, to));
        if (diskSince_ >= 0) // still waiting, as far as the last look saw
            spans.emplace_back(std::max(diskSince_, from), to);
        std::sort(spans.begin(), spans.end());
        qint64 total = 0, covered = from;
        for (const auto &[begin, end] : spans) {
            const qint64 b = std::max(begin, covered);
            if (end > b) {
                total += end - b;
                covered = end;
            }
        }
        return total;
    }
    qint64 longestMs() const { return longest(stalls_); }
    qint64 longestDiskWaitMs() const { return longest(diskWaits_); }

private:
    static constexpr qint64 NapMs = 2;
    static constexpr qint64 StallMs = 20; // a nap this much too long was a stall
    void run()
    {
        qint64 last = monotonicMs();
        while (!stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(NapMs));
            const qint64 now = monotonicMs();
            const bool disk = waitsOnDisk();
            const std::lock_guard<std::mutex> lock(mutex_);
            if (now - last > StallMs)
                stalls_.emplace_back(last + NapMs, now);
            if (disk && diskSince_ < 0)
                diskSince_ = now;
            if (!disk && diskSince_ >= 0) {
                diskWaits_.emplace_back(diskSince_, now);
                diskSince_ = -1;
            }
            last = now;
        }
    }
    // Uninterruptible sleep (state D) is where a system call waits on the disk.
    bool waitsOnDisk() const
    {
        char text[512];
        FILE *f = std::fopen(stat_.c_str(), "r");
        if (!f)
            return false;
        const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
        std::fclose(f);
        text[n] = '\0';
        const char *name = std::strrchr(text, ')'); // the name may hold anything
        return name && name[1] == ' ' && name[2] == 'D';
    }
    qint64 longest(const std::vector<std::pair<qint64, qint64>> &spans) const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        qint64 most = 0;
        for (const auto &[begin, end] : spans)
            most = std::max(most, end - begin);
        return most;
    }
    const std::string stat_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::pair<qint64, qint64>> stalls_, diskWaits_;
    qint64 diskSince_ = -1;
    std::thread thread_;
};

// Clicks a harmless widget every few milliseconds, the way a technician's
// mouse would, and measures how long after it was due each click was
// handled, less any time the machine held the whole process or the disk the
// window's thread. A blocked event loop shows both ways: a click waits in the
// queue, or the probe's own timer fires late and the click is posted late.
class ResponseProbe : public QObject
{
public:
    explicit ResponseProbe(QWidget *target, int intervalMs = 20)
        : target_(target), intervalMs_(intervalMs)
    {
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
    // The longest the window's thread waited on the disk.
    qint64 diskWaitMs() const { return machine_.longestDiskWaitMs(); }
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
