#include "calibration.h"

#include "value_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

namespace calibration {

namespace {

// Bounds come as decimals (0.05) and meet whole hundredths: 0.05 * 100 is
// not exactly 5 in binary, and an edge case must not turn on that.
constexpr double Slack = 1e-6;

} // namespace

void Window::add(const Sample &sample)
{
    if (!samples_.empty() && samples_.back().offset != sample.offset)
        samples_.clear();
    samples_.push_back(sample);
    // Keep the newest reading at or before the window's start, drop the older.
    const double start = sample.seconds - seconds_;
    while (samples_.size() > 1 && samples_[1].seconds <= start)
        samples_.pop_front();
}

bool Window::complete() const
{
    return !samples_.empty() && samples_.front().seconds <= samples_.back().seconds - seconds_;
}

long Window::spread(Quantity q) const
{
    const auto [lo, hi] = std::minmax_element(samples_.begin(), samples_.end(),
        [q](const Sample &a, const Sample &b) { return a.value[q] < b.value[q]; });
    return hi->value[q] - lo->value[q];
}

double Window::mean(Quantity q) const
{
    const double sum = std::accumulate(samples_.begin(), samples_.end(), 0.0,
        [q](double s, const Sample &x) { return s + double(x.value[q]); });
    return sum / double(samples_.size());
}

std::vector<long> Window::values(Quantity q) const
{
    std::vector<long> v;
    for (const Sample &s : samples_)
        v.push_back(s.value[q]);
    return v;
}

int Window::noReadings() const
{
    return int(std::count_if(samples_.begin(), samples_.end(), [](const Sample &s) { return s.noReading; }));
}

bool withinSpread(long spreadHundredths, double bound)
{
    return double(spreadHundredths) <= bound * 100 + Slack;
}

bool settled(const Window &window, const Targets &targets)
{
    if (!window.complete())
        return false;
    for (int q = 0; q < QuantityCount; ++q)
        if (targets[q].reference && !withinSpread(window.spread(Quantity(q)), targets[q].spread))
            return false;
    return true;
}

NewOffset newOffset(Quantity q, long currentOffset, double reference, double meanHundredths)
{
    NewOffset result;
    result.exact = (double(currentOffset) + reference * 100 - meanHundredths) / 100;
    // The shortest text that reads back as the same double: the entry a
    // technician would have typed, had they worked it out by hand.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, result.exact).ptr;
    const ht7250::Field field = q == Temperature ? ht7250::TempOffset : ht7250::HumOffset;
    const ht7250::RegisterEntry entry = ht7250::parameterEntry(ht7250::buttonFor(field), std::string_view(text, std::size_t(end - text)));
    if (!entry)
        return result;
    result.inRange = true;
    result.word = entry.value;
    result.hundredths = std::int16_t(entry.value);
    return result;
}

bool confirms(double meanHundredths, double reference, double spreadBound)
{
    return std::abs(meanHundredths - reference * 100) <= spreadBound * 100 / 2 + Slack;
}

} // namespace calibration
