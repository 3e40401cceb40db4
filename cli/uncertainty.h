#pragma once
#include <optional>
#include <string_view>
#include <vector>

// How uncertain a calibration point is, and what it says about the sensor:
// the statistics of the readings over the window, the uncertainty budget of
// the error (mean minus reference), and the decision rule that turns the
// error, its uncertainty and the tolerance into a conformity statement.
// All in ℃ or %Rh.
namespace calibration {

struct Statistics {
    int count = 0;
    double mean = 0;
    double stddev = 0; // of one reading (n - 1), 0 for a single reading
    double spread = 0; // highest minus lowest
};
// Of readings in hundredths, as the registers hold them; call with one at least.
Statistics statisticsOf(const std::vector<long> &hundredths);

// The register's step: 0.01 ℃ or %Rh.
constexpr double Resolution = 0.01;
constexpr double CoverageFactor = 2; // k, about 95 %

// The standard uncertainties that make up the error's, each by name, and
// their root sum of squares expanded by k = 2.
struct Budget {
    double reference = 0;  // the reference's stated expanded uncertainty / 2
    double resolution = 0; // Resolution / sqrt(12), rectangular
    double mean = 0;       // stddev / sqrt(n): the mean's own scatter
    double spread = 0;     // spread / sqrt(12): what drift is left in the window, rectangular over its width
    double combined = 0;
    double expanded = 0;   // k * combined, rounded up to the thousandth, as reported
};
Budget budgetOf(double referenceExpanded, const Statistics &s);

// Figures as the record and the summary give them: to the thousandth,
// halves away from zero; an uncertainty up.
double toThousandth(double v);
double upToThousandth(double v);

enum class Rule { Simple, GuardBand };
enum class Conformity { Pass, Fail, Indeterminate };

// "simple", "guard-band"
const char *ruleName(Rule rule);
std::optional<Rule> ruleNamed(std::string_view name);
// "pass", "fail", "indeterminate"
const char *conformityName(Conformity c);

// Simple: pass within the tolerance (its edge included), else fail.
// Guard band: pass when |error| + U is within it, fail when |error| - U is
// outside it, else indeterminate.
Conformity decide(Rule rule, double error, double expanded, double tolerance);

} // namespace calibration
