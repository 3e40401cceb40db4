/*
 * Turns the readings of one calibration point into a verdict. Statistics over the raw hundredths
 * feed the uncertainty budget, and the budget's expanded figure goes with the error and the
 * tolerance into the decision. The functions keep no state, so the caller passes each result on to
 * the next.
 */
#include "uncertainty.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace calibration {

namespace {

// Figures in thousandths meet decimals typed as 0.3: an edge must not turn
// on the binary form of either.
constexpr double Slack = 1e-9;

} // namespace

Statistics statisticsOf(const std::vector<long> &hundredths)
{
    Statistics s;
    s.count = int(hundredths.size());
    // Sums and squares stay in hundredths and are divided by 100 only at the end. An empty vector
    // would divide by zero here and dereference end iterators below.
    const double n = double(hundredths.size());
    const double sum = std::accumulate(hundredths.begin(), hundredths.end(), 0.0);
    const double mean = sum / n;
    double squares = 0;
    for (const long h : hundredths)
        squares += (double(h) - mean) * (double(h) - mean);
    s.mean = mean / 100;
    s.stddev = s.count > 1 ? std::sqrt(squares / (n - 1)) / 100 : 0;
    const auto [lo, hi] = std::minmax_element(hundredths.begin(), hundredths.end());
    s.spread = double(*hi - *lo) / 100;
    return s;
}

double toThousandth(double v) { return std::round(v * 1000) / 1000; }

// The 1e-6 absorbs binary noise: a product of 12.0000000001 stays 12 instead of becoming 13, while
// 12.3 still gives 0.013.
double upToThousandth(double v) { return std::ceil(v * 1000 - 1e-6) / 1000; }

// With a reference of 0.2 and a single reading, the mean and spread terms are 0; 0.1 and about
// 0.0029 combine to 0.10004, and the doubled 0.20008 is reported as 0.201.
Budget budgetOf(double referenceExpanded, const Statistics &s)
{
    const double rect = std::sqrt(12.0);
    Budget b;
    b.reference = referenceExpanded / CoverageFactor;
    b.resolution = Resolution / rect;
    b.mean = s.count > 0 ? s.stddev / std::sqrt(double(s.count)) : 0;
    b.spread = s.spread / rect;
    b.combined = std::sqrt(b.reference * b.reference + b.resolution * b.resolution + b.mean * b.mean + b.spread * b.spread);
    b.expanded = upToThousandth(CoverageFactor * b.combined);
    return b;
}

const char *ruleName(Rule rule) { return rule == Rule::Simple ? "simple" : "guard-band"; }

std::optional<Rule> ruleNamed(std::string_view name)
{
    if (name == "simple")
        return Rule::Simple;
    if (name == "guard-band")
        return Rule::GuardBand;
    return std::nullopt;
}

const char *conformityName(Conformity c)
{
    switch (c) {
    case Conformity::Pass: return "pass";
    case Conformity::Fail: return "fail";
    case Conformity::Indeterminate: return "indeterminate";
    }
    return "";
}

Conformity decide(Rule rule, double error, double expanded, double tolerance)
{
    const double e = std::abs(error);
    if (rule == Rule::Simple)
        return e <= tolerance + Slack ? Conformity::Pass : Conformity::Fail;
    // With tolerance 0.3 and expanded 0.1, an error of 0.2 passes, 0.35 is indeterminate and 0.45
    // fails.
    if (e + expanded <= tolerance + Slack)
        return Conformity::Pass;
    if (e - expanded > tolerance + Slack)
        return Conformity::Fail;
    return Conformity::Indeterminate;
}

} // namespace calibration
