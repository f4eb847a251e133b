#pragma once

#include "AnalysisSettings.h"
#include "ExponentialFit.h"
#include "SelfDischargeSeries.h"

#include "base/Verdict.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The figures of a self-discharge test as every display shows them: the page, the
// status line, a printout, a report.
//
// Sign: self-discharge makes the voltage fall, and the figures speak of the loss. The
// rate is the loss in mV/day (minus the fitted slope), ΔU is U₀ − U: both positive
// while the voltage falls, negative while it rises. The limits apply to that rate.

// The rate of loss judged against limits that limitsProblem() accepts.
Verdict judgeRate(double rateMillivoltsPerDay, const RateLimits &limits);

struct Projection {
    enum class Method { None, Exponential, Linear };
    enum class Outcome {
        NotAvailable, // too few measurements for either fit
        NoEndVoltage, // the log's task names none
        Reached, // the last measurement is at or below the end voltage
        NeverReached, // the fitted curve levels off above it, or the voltage does not fall
        At, // reached at atDays
    };
    Method method = Method::None;
    Outcome outcome = Outcome::NotAvailable;
    double endVolts = 0.0;
    double atDays = 0.0; // test time of the crossing
    double remainingDays = 0.0; // from the last measurement
};

// What the log says besides its measurements.
struct TestContext {
    std::optional<double> endVoltage; // header line 2
    std::optional<QDateTime> started; // header line 3
    bool interrupted = false;
};
TestContext testContext(const ResultsDocument &document);

struct AnalysisFigures {
    qsizetype measurements = 0;
    // At least MinimumWindowPoints measurements spread over some time; else
    // "недостаточно данных" in place of the rate and the projection.
    bool enoughData = false;
    double firstDays = 0.0;
    double lastDays = 0.0;
    double elapsedDays = 0.0; // from the first measurement to the last
    double startVolts = 0.0; // U₀: the first measurement in time
    double presentVolts = 0.0; // the last measurement in time
    double lossMillivolts = 0.0; // U₀ − U
    std::optional<QDateTime> started;
    bool interrupted = false;

    AnalysisWindow window;
    RateWindow rateWindow;
    std::optional<double> rateMillivoltsPerDay; // loss, positive while the voltage falls
    std::optional<double> rateStandardError; // mV/day
    std::optional<double> ratePercentPer30Days; // of U₀
    QString rateProblem; // why there is no rate

    ExponentialFit fit; // the last fit handed in, whatever its status
    Projection projection;

    Verdict verdict = Verdict::NoData;
    QString verdictProblem; // why there is no verdict
};

// O(1) beyond the copy of the fit: meant to run after every new measurement. `fit`
// is the latest exponential fit of this series (NotRun when none); a fit of fewer
// points than the series now holds is used as it stands until the next one.
AnalysisFigures computeFigures(
    const SelfDischargeSeries &series, const ExponentialFit &fit, const TestContext &context, const RateLimits &limits);
