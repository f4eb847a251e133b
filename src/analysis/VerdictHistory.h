#pragma once

#include "AnalysisSettings.h"
#include "RelaxationFit.h"

#include "base/Verdict.h"

#include <QList>

#include <optional>

// The verdict of a test as it stands at checks on a fixed grid of the test's own time
// (every VerdictCheckHours from START). Each check fits the measurements taken up to
// it, so the history is a function of the measurements alone: the window, the headless
// station and a report of the same log reach the same verdict at the same test time,
// whenever and however often they look.
//
// The verdict is provisional while the 99.9 % interval of k reaches across a limit. It
// becomes final at the first check, at or after the minimum test time, where that
// interval lies inside one band at this check and at the one before it (VerdictCheckHours
// earlier). A final verdict stays; should a later check's 95 % interval lie wholly
// outside its band, the data contradict it and the verdict is under revision
// ("пересмотр"), which a person has to look at.

inline constexpr double VerdictCheckHours = 4.0;
inline constexpr double VerdictCheckDays = VerdictCheckHours / 24.0;

// A rate exactly at a limit belongs to the lower band; rounding residue of the fit
// (5.000000000000778 for an exact 5) must not push it over, so the limits have this
// much room, far below anything measurable.
inline constexpr double LimitToleranceMillivoltsPerDay = 1e-9;

// The band a rate falls in; NoData for a rate that is not finite or limits that
// limitsProblem() refuses.
Verdict bandOf(double rateMillivoltsPerDay, const RateLimits &limits);
// The band an interval lies inside; NoData while it reaches across a limit.
Verdict bandInside(const RateBounds &bounds, const RateLimits &limits);

// What the verdict is judged by, besides the measurements.
struct VerdictRules {
    RateLimits limits;
    double minimumTestDays = 1.0;
    double settlingDays = 0.0;
    double resolutionVolts = 0.001;
    friend bool operator==(const VerdictRules &, const VerdictRules &) = default;
};

struct VerdictCheck {
    double days = 0.0; // the check's test time
    qsizetype points = 0; // measurements fitted
    bool usable = false; // a rate came out
    bool relaxationConsidered = false; // its interval allows for a relaxation
    bool dailyCycle = false; // and for the daily swing
    RelaxationFit::Model model = RelaxationFit::Model::Line;
    double rateMillivoltsPerDay = 0.0;
    RateBounds interval95;
    RateBounds interval999;
};

struct VerdictState {
    enum class Stage {
        NoData, // no usable rate or limits
        Provisional, // `band` is the one the latest check's estimate leans to
        Final,
    };
    Stage stage = Stage::NoData;
    Verdict band = Verdict::NoData;
    double checkedAtDays = 0.0; // provisional: the check whose estimate `band` is
    double finalAtDays = 0.0; // the check it became final at
    // Final, and the latest check's 95 % interval lies wholly outside the band.
    bool revision = false;
    double revisionAtDays = 0.0;
    // Provisional: the test time the verdict is expected to become final at, from how
    // the interval narrowed between the checks; empty when it cannot be told yet.
    std::optional<double> expectedFinalDays;

    bool final() const { return stage == Stage::Final; }
    friend bool operator==(const VerdictState &, const VerdictState &) = default;
};

class VerdictHistory {
public:
    // Computes every check the measurements have reached and the history lacks. The
    // samples must begin as those it was brought up to date with before (the same
    // test, grown), made with the rules' settling time; rules that differ from the
    // last ones start the history anew.
    void update(const FitSamples &samples, const VerdictRules &rules);

    const VerdictRules &rules() const { return m_rules; }
    // Every check up to the one the verdict became final at, then the latest one.
    const QList<VerdictCheck> &checks() const { return m_checks; }
    // The verdict: from the checks alone (NoData before the first); `current` (the fit
    // of every measurement so far) must have a rate for a provisional one.
    VerdictState state(const RelaxationFit &current) const;

private:
    VerdictCheck check(const FitSamples &samples, qsizetype index) const;

    VerdictRules m_rules;
    bool m_started = false;
    QList<VerdictCheck> m_checks;
    qsizetype m_nextIndex = 1; // the grid index of the next check to compute
    std::optional<qsizetype> m_final; // into m_checks
};

// The whole history of a log at once: what a report of a results file computes.
VerdictHistory verdictHistory(const FitSamples &samples, const VerdictRules &rules);
