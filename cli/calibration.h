#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

// What `ht7250 calibrate` decides from the readings, without the line: when
// the sensor has settled, the offset that makes it read the reference, and
// whether the readings after the write confirm it. Readings and offsets are
// in hundredths, as the registers hold them.
namespace calibration {

// The two quantities an offset corrects, in register order.
enum Quantity : int { Temperature, Humidity };
constexpr int QuantityCount = 2;

// One answered read: the values as reported, which include the offsets
// the sensor held at the time.
struct Sample {
    double seconds = 0; // since the run began
    std::array<long, QuantityCount> value{};
    std::array<long, QuantityCount> offset{};
    // A calibrated quantity held the word 0xFFFF, here taken as 0.00.
    bool noReading = false;
};

// A calibrated quantity's reference and its spread bound (℃ or %Rh); a
// quantity without a reference is read and recorded but not judged.
struct Target {
    std::optional<double> reference;
    double spread = 0;
};
using Targets = std::array<Target, QuantityCount>;

constexpr double DefaultWindow = 60;      // seconds
constexpr double DefaultTempSpread = 0.05; // ℃
constexpr double DefaultHumSpread = 0.2;   // %Rh

// The readings of the last `seconds`, and the one just before them, so
// that they cover the whole span: the value at the window's start counts.
class Window
{
public:
    explicit Window(double seconds) : seconds_(seconds) {}

    double seconds() const { return seconds_; }
    // A reading with other offsets than the ones before it starts afresh:
    // the readings before the change do not compare with it.
    void add(const Sample &sample);
    // After a failed read nobody knows what the sensor did meanwhile.
    void clear() { samples_.clear(); }

    bool empty() const { return samples_.empty(); }
    int count() const { return int(samples_.size()); }
    // Once the readings span the window.
    bool complete() const;
    const Sample &last() const { return samples_.back(); }
    // The seconds from the first reading kept to the last.
    double span() const { return empty() ? 0 : samples_.back().seconds - samples_.front().seconds; }
    // Over the readings kept, in hundredths; call only when not empty.
    long spread(Quantity q) const;
    double mean(Quantity q) const;
    std::vector<long> values(Quantity q) const;
    // Of the readings kept, those that held 0xFFFF.
    int noReadings() const;

private:
    double seconds_;
    std::deque<Sample> samples_;
};

// Whether `spreadHundredths` is within a bound given in ℃ or %Rh.
bool withinSpread(long spreadHundredths, double bound);

// The window is complete and every calibrated quantity's spread is within
// its bound.
bool settled(const Window &window, const Targets &targets);

// The offset to write for one quantity: the offset in the readings plus
// what the mean misses the reference by, rounded to the register's
// hundredths as 设置 rounds an entry, refused outside -10 to 10 as 设置
// refuses it.
struct NewOffset {
    double exact = 0;      // before rounding, ℃ or %Rh
    bool inRange = false;
    long hundredths = 0;   // what is written, when in range
    std::uint16_t word = 0; // the register value that carries it
};
NewOffset newOffset(Quantity q, long currentOffset, double reference, double meanHundredths);

// The readings after the write confirm the reference when their mean is
// within half the spread bound of it.
bool confirms(double meanHundredths, double reference, double spreadBound);

} // namespace calibration
