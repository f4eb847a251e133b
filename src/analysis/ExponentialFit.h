#pragma once

#include "results/ResultsDocument.h"

#include <QList>

#include <optional>

// U(t) = U∞ + A·e^(−(t − t₀)/τ) fitted to every measurement of a test, t₀ its first
// time: a cell relaxes after charging, so early on a straight line overstates the loss
// and projects the end far too soon.
//
// The fit iterates over all points (tens of milliseconds at 100,000 measurements), so
// it is its own call: the caller decides when it runs, at most about once a second and
// on another thread if the receive path must not wait. It reads only its argument.
struct ExponentialFit {
    enum class Status {
        NotRun, // no fit asked for yet
        Converged, // usable: the figures project with it
        TooFewPoints,
        NoTimeSpan, // every measurement at one time
        FlatVoltage, // every measurement at one voltage: no decay to fit
        NotConverged, // the solver gave up
        Undetermined, // converged, but τ is not pinned down by the data (nearly a straight line)
    };
    Status status = Status::NotRun;
    qsizetype points = 0; // measurements the fit saw
    double firstDays = 0.0; // t₀
    double lastDays = 0.0;
    double asymptoteVolts = 0.0; // U∞
    double amplitudeVolts = 0.0; // A: U(t₀) − U∞
    double timeConstantDays = 0.0; // τ
    double asymptoteStandardError = 0.0; // volts
    double timeConstantStandardError = 0.0; // days
    double residualStandardDeviation = 0.0; // volts
    int iterations = 0;

    bool usable() const { return status == Status::Converged; }
    double voltsAt(double days) const;
    // When the curve passes `volts` going from t₀ on; empty when it never does.
    std::optional<double> daysAtVolts(double volts) const;
};

// Fewer measurements than this give TooFewPoints.
inline constexpr int MinimumExponentialPoints = 10;
// Converged fits whose τ has a larger relative standard error count as Undetermined.
inline constexpr double MaximumTimeConstantRelativeError = 0.25;

// Points that are not finite are left out; their order does not matter.
ExponentialFit fitExponential(const QList<Measurement> &measurements);

// The live fit's bound: a test of months read every minute has a few hundred
// thousand measurements, and the fit runs again as they come.
inline constexpr qsizetype LiveFitPoints = 4096;

// The same fit over at most `maxPoints` points: above that, runs of consecutive
// measurements (in time order) are fitted as their mean time and voltage. The
// estimates and their standard errors stay close to the whole log's; `points` and
// `residualStandardDeviation` still speak of single measurements.
ExponentialFit fitExponentialBounded(const QList<Measurement> &sorted, qsizetype maxPoints = LiveFitPoints);
