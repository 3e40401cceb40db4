#include "serve.h"

#include "drift.h"
#include "output_queue.h"
#include "pty_link.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <poll.h>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>

namespace sim {

namespace {

using Clock = OutputQueue::Clock;
using std::chrono::milliseconds;

// At 9600 baud a character takes 1.15 ms; a pause of several characters
// ends whatever was not a request.
constexpr milliseconds SilenceGap{5};
constexpr milliseconds NoiseGap{5};
constexpr milliseconds IdleNoiseGap{100};
// How long a vanishing sensor waits for the client to take its last reply:
// closing the master drops what is unread. The unread count only shows the
// bytes once the kernel has moved them to the slave side, so give it a moment.
constexpr milliseconds DrainSettle{20};
constexpr milliseconds DrainLimit{1000};

// The bytes as the log shows them: "01 03 0A".
std::string hex(const Bytes &bytes)
{
    std::string text;
    text.reserve(bytes.size() * 3);
    char cell[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(cell, sizeof cell, i == 0 ? "%02X" : " %02X", unsigned(bytes[i]));
        text += cell;
    }
    return text;
}

// A character on the line: start bit, 8 data bits, stop bit.
constexpr int BitsPerCharacter = 10;

OutputQueue::Clock::duration characterTime(unsigned rate)
{
    return std::chrono::nanoseconds(1000000000LL * BitsPerCharacter / (rate == 0 ? 9600 : rate));
}

class Server
{
public:
    explicit Server(const Options &options)
        : o_(options), line_(lineAddresses(options), options.registers, options.step, options.silences, options.drift),
          rng_(options.seed)
    {
    }

    int run(int stopFd);

private:
    void appear();
    void vanish(Clock::time_point now);
    void readRequests(Clock::time_point now);
    void queueReply(Bytes reply, std::size_t requestLength, Clock::time_point now);
    Bytes randomBytes(std::size_t n);
    void log(std::string_view what, const Bytes &bytes) const;
    // How long poll may sleep; nothing for no limit.
    std::optional<Clock::duration> timeout(Clock::time_point now) const;

    const Options &o_;
    Line line_;
    std::mt19937 rng_;
    PtyLink link_;
    Bytes input_;
    Clock::time_point lastInput_;
    OutputQueue output_;
    int replies_ = 0;                 // since the pty appeared
    bool burstSent_ = false;
    std::optional<Clock::time_point> drainSince_;
    std::optional<Clock::time_point> comeBackAt_;
    Clock::time_point started_;
    unsigned driftSecond_ = 0;
    Clock::time_point nextIdleNoise_;
};

void Server::appear()
{
    link_.open(o_.link);
    replies_ = 0;
    input_.clear();
    output_.clear();
    std::cout << "ready " << link_.linkPath() << " -> " << link_.slaveName() << std::endl;
}

void Server::vanish(Clock::time_point now)
{
    link_.close();
    drainSince_.reset();
    input_.clear();
    output_.clear();
    std::cout << "gone " << o_.link << std::endl;
    if (o_.comeBackMs >= 0)
        comeBackAt_ = now + milliseconds(o_.comeBackMs);
}

Bytes Server::randomBytes(std::size_t n)
{
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes bytes(n);
    for (auto &b : bytes)
        b = static_cast<std::uint8_t>(byte(rng_));
    return bytes;
}

void Server::log(std::string_view what, const Bytes &bytes) const
{
    if (o_.log)
        std::cerr << what << ' ' << hex(bytes) << std::endl;
}

void Server::queueReply(Bytes reply, std::size_t requestLength, Clock::time_point now)
{
    log("tx", reply);
    Clock::duration delay = milliseconds(o_.delayMs);
    Clock::duration pace{};
    if (o_.lineTiming) {
        // The pty brought the request at once; on the line its last
        // character comes a request's line time after the first.
        pace = characterTime(link_.lineRate());
        delay += pace * std::ptrdiff_t(requestLength) + std::chrono::microseconds(o_.turnaroundUs);
    }
    if (o_.faults.split) {
        for (std::size_t i = 0; i < reply.size(); ++i)
            output_.push(Bytes{reply[i]}, i == 0 ? delay : Clock::duration(milliseconds(o_.splitGapMs)), now, pace);
    } else {
        output_.push(std::move(reply), delay, now, pace);
    }
    if (o_.faults.noise) {
        std::uniform_int_distribution<std::size_t> length(1, 16);
        output_.push(randomBytes(length(rng_)), NoiseGap, now, pace);
    }
    if (o_.noiseBurst > 0 && !burstSent_) {
        output_.push(randomBytes(o_.noiseBurst), NoiseGap, now, pace);
        burstSent_ = true;
    }
}

void Server::readRequests(Clock::time_point now)
{
    std::uint8_t chunk[4096];
    const ssize_t n = ::read(link_.master(), chunk, sizeof chunk);
    if (n < 0) {
        if (errno == EAGAIN || errno == EINTR)
            return;
        throw std::runtime_error(std::string("reading the pty: ") + std::strerror(errno));
    }
    input_.insert(input_.end(), chunk, chunk + n);
    lastInput_ = now;
    while (const std::size_t len = completeRequestLength(input_)) {
        const Bytes request(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(len));
        input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(len));
        // Sent at another rate, these bytes would be garbage on a real line:
        // no answer and nothing applied.
        const unsigned rate = link_.lineRate();
        Line::Answer answer = line_.handle(request, rate, o_.anyRate, o_.faults);
        if (!answer.heard) {
            log("ignored at " + std::to_string(rate) + " baud:", request);
            continue;
        }
        log("rx", request);
        if (!answer.reply.empty()) {
            queueReply(std::move(answer.reply), len, now);
            ++replies_;
        }
    }
}

std::optional<OutputQueue::Clock::duration> Server::timeout(Clock::time_point now) const
{
    std::optional<Clock::time_point> next;
    auto consider = [&](Clock::time_point t) {
        if (!next || t < *next)
            next = t;
    };
    if (o_.drift)
        consider(started_ + std::chrono::seconds(driftSecond_ + 1));
    if (!input_.empty())
        consider(lastInput_ + SilenceGap);
    if (const auto due = output_.due(); due && *due > now)
        consider(*due);
    if (comeBackAt_)
        consider(*comeBackAt_);
    if (o_.faults.idleNoise)
        consider(nextIdleNoise_);
    if (drainSince_)
        consider(now + milliseconds(1));
    if (!next)
        return std::nullopt;
    return std::clamp<Clock::duration>(*next - now, Clock::duration::zero(), std::chrono::seconds(60));
}

int Server::run(int stopFd)
{
    try {
        started_ = Clock::now();
        nextIdleNoise_ = started_ + IdleNoiseGap;
        appear();
        for (;;) {
            const Clock::time_point before = Clock::now();
            pollfd fds[2] = {{stopFd, POLLIN, 0}, {link_.master(), 0, 0}};
            if (link_.isOpen()) {
                fds[1].events = POLLIN;
                if (const auto due = output_.due(); due && *due <= before)
                    fds[1].events |= POLLOUT;
            }
            // To the microsecond: at 19200 baud a character takes 0.52 ms.
            const std::optional<Clock::duration> wait = timeout(before);
            timespec ts{};
            if (wait) {
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(*wait).count();
                ts.tv_sec = ns / 1000000000;
                ts.tv_nsec = ns % 1000000000;
            }
            if (::ppoll(fds, link_.isOpen() ? 2 : 1, wait ? &ts : nullptr, nullptr) < 0) {
                if (errno == EINTR)
                    continue;
                throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
            }
            if (fds[0].revents)
                return 0;
            const Clock::time_point now = Clock::now();

            if (o_.drift) {
                while (now >= started_ + std::chrono::seconds(driftSecond_ + 1))
                    line_.drift(++driftSecond_);
            }
            if (comeBackAt_ && now >= *comeBackAt_) {
                comeBackAt_.reset();
                appear();
                continue;
            }
            if (!link_.isOpen())
                continue;
            if (o_.faults.idleNoise && now >= nextIdleNoise_) {
                if (output_.empty()) { // between replies, never inside one
                    std::uniform_int_distribution<std::size_t> length(1, 16);
                    output_.push(randomBytes(length(rng_)), milliseconds(0), now);
                }
                nextIdleNoise_ = now + IdleNoiseGap;
            }
            if (fds[1].revents & (POLLERR | POLLNVAL))
                throw std::runtime_error("the pty failed");
            if (fds[1].revents & POLLIN)
                readRequests(now);
            if (!input_.empty() && now - lastInput_ >= SilenceGap) {
                log("drop", input_);
                input_.clear();
            }
            if (!output_.flush(link_.master(), now))
                throw std::runtime_error(std::string("writing the pty: ") + std::strerror(errno));

            if (o_.vanishAfter > 0 && replies_ >= o_.vanishAfter && output_.empty()) {
                if (!drainSince_)
                    drainSince_ = now;
                const auto waited = now - *drainSince_;
                if ((waited >= DrainSettle && link_.unreadByClient() == 0) || waited >= DrainLimit)
                    vanish(now);
            }
        }
    } catch (const std::exception &e) {
        std::cerr << "ht7250-sim: " << e.what() << std::endl;
        return 1;
    }
}

} // namespace

int serve(const Options &options, int stopFd)
{
    Server server(options);
    return server.run(stopFd);
}

} // namespace sim
