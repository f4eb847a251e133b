#pragma once

#include "results/ResultsDocument.h"

#include <QtGlobal>

#include <optional>
#include <span>
#include <vector>

// A cell's voltage after charging relaxes towards its rest while it discharges itself:
//
//     U(t) = c − k·(t − t₀) + A·e^(−(t − t₀)/τ)  [ + a·sin 2πt + b·cos 2πt ]
//
// t in days, t₀ the first measurement fitted. k, the self-discharge rate in mV/day (a
// loss: positive while the voltage falls), is what the test is run for; a straight line
// through the same points measures the relaxation as much as k for days. The lab's
// daily temperature swing enters as a free sine of one day once the test spans half a
// day: left out, it looks like a trend to the fit and like a long correlation to the
// interval.
//
// The fit is weighted least squares with robust weights (Huber's, with Hampel's
// redescending tail: a spike or a lost contact is down-weighted, not obeyed), solved
// with GSL. The interval of k is the profile likelihood's over every τ the data allow,
// with the residuals' variance scaled by their correlation (an effective number of
// measurements from block means) and the steps of the value's resolution, so it is as
// wide as what the data cannot tell apart: the relaxation and the self-discharge early
// on, a quantised flat voltage in a short test.

// From this span on the fit includes the daily swing.
inline constexpr double DailyCycleFromDays = 0.5;
// The longest relaxation the interval allows for: the relaxation after charging settles
// within days; a slower one is part of what the test measures.
inline constexpr double LongestTimeConstantDays = 10.0;
// Fewer measurements fit only the straight line (its interval then allows for no
// relaxation, and no verdict becomes final on it).
inline constexpr int MinimumRelaxationPoints = 8;
inline constexpr int MinimumLinePoints = 3;
// Huber's constant in robust standard deviations (and half a value step): beyond it a
// measurement is down-weighted, beyond four times that (Hampel's redescending tail) left out.
inline constexpr double HuberConstant = 2.5;
// Above this many measurements the solver sees runs of consecutive ones as their
// weighted means (the weights stay each measurement's own): a test of months read every
// minute has hundreds of thousands, and the fit runs again as they come.
inline constexpr qsizetype LiveFitPoints = 4096;

// An interval of the rate, mV/day.
struct RateBounds {
    double low = 0.0;
    double high = 0.0;
    double halfWidth() const { return (high - low) / 2.0; }
    friend bool operator==(const RateBounds &, const RateBounds &) = default;
};

// One curve of the model without the daily swing: the estimate, or one end of the
// interval; what projects to the end voltage and what the chart draws.
struct TrendCurve {
    double firstDays = 0.0; // t₀
    double levelVolts = 0.0; // c
    double rateMillivoltsPerDay = 0.0; // k
    double amplitudeVolts = 0.0; // A
    double timeConstantDays = 0.0; // τ; 0: no relaxation term

    double voltsAt(double days) const;
    // The first time at or after `fromDays` the curve is at or below `volts`; empty
    // when it stays above for a hundred years.
    std::optional<double> daysAtVolts(double volts, double fromDays) const;
};

// The measurements a test's fits use, prepared once for every fit of the test: those
// from the settling time on, in time order. A check at some test time fits the first
// countUpTo() of them.
class FitSamples {
public:
    FitSamples() = default;
    // `sorted` in time order, with finite values only.
    FitSamples(std::span<const Measurement> sorted, double settlingDays);

    qsizetype size() const { return qsizetype(m_days.size()); }
    qsizetype countUpTo(double days) const;
    double firstDays() const { return m_firstDays; }
    double lastDays() const { return m_days.empty() ? m_firstDays : m_days.back(); }
    // The measurement period the log shows (its median step), days.
    double periodDays() const { return m_periodDays; }

    // The prepared values, for the fit.
    const std::vector<double> &days() const { return m_days; }
    const std::vector<double> &millivolts() const { return m_millivolts; }
    const std::vector<double> &sines() const { return m_sin; }
    const std::vector<double> &cosines() const { return m_cos; }
    double referenceVolts() const { return m_referenceVolts; }

private:
    std::vector<double> m_days;
    std::vector<double> m_millivolts; // relative to m_referenceVolts
    std::vector<double> m_sin; // of the daily cycle at each time
    std::vector<double> m_cos;
    double m_firstDays = 0.0;
    double m_referenceVolts = 0.0;
    double m_periodDays = 0.0;
};

struct RelaxationFit {
    enum class Status {
        NotRun,
        TooFewPoints,
        NoTimeSpan, // every measurement at one time
        Fitted,
    };
    enum class Model {
        Line, // too few measurements for the relaxation (or its fit failed): k is the straight line's
        Relaxation,
    };
    Status status = Status::NotRun;
    Model model = Model::Line;
    qsizetype points = 0; // measurements fitted
    qsizetype downWeighted = 0; // of them, beyond Huber's constant
    // The interval allows for a relaxation (enough measurements to fit one): only such an
    // interval may make a verdict final.
    bool relaxationConsidered = false;
    double firstDays = 0.0;
    double lastDays = 0.0;

    TrendCurve trend; // the estimate
    RateBounds interval95; // of k, mV/day
    RateBounds interval999;
    TrendCurve fastest; // the curves at the 95 % interval's ends, for the projection's
    TrendCurve slowest;

    // The relaxation's figures when the model is Relaxation; SEs from the linearised fit.
    // Determined: τ known to within a factor of e and A told apart from none; until
    // then the interval allows for the straight line as well.
    bool relaxationDetermined = false;
    double timeConstantStandardError = 0.0;
    double amplitudeStandardError = 0.0;
    bool dailyCycle = false;
    double dailySwingVolts = 0.0; // the daily sine's amplitude

    double residualStandardDeviationVolts = 0.0;
    double correlationFactor = 1.0; // variance against uncorrelated residuals (≥ 1)
    double resolutionVolts = 0.0;

    bool usable() const { return status == Status::Fitted; }
    double rateMillivoltsPerDay() const { return trend.rateMillivoltsPerDay; }
    // The 95 % interval's half-width over 1.96: the rate's standard error as a report gives it.
    double rateStandardError() const;
};

// `count`: the first so many of `samples` (a check's share of the test). `resolutionVolts`:
// the step of the values (1 mV for a results file's 3 decimals, the ADC's step live).
RelaxationFit fitRelaxation(
    const FitSamples &samples, qsizetype count, double resolutionVolts, qsizetype maxPoints = LiveFitPoints);
