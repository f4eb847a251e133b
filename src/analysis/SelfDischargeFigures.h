#pragma once

#include "AnalysisSettings.h"
#include "MeasurementScreen.h"
#include "RelaxationFit.h"
#include "SelfDischargeSeries.h"
#include "VerdictHistory.h"

#include "base/Verdict.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The figures of a self-discharge test as every display shows them: the page, the
// status line, the journal, a printout, a report.
//
// Sign: self-discharge makes the voltage fall, and the figures speak of the loss. The
// rate k is the loss in mV/day, ΔU is U₀ − U: both positive while the voltage falls,
// negative while it rises. The limits apply to k.

// Counts the changes of the model, the interval or the verdict's rule that give other
// figures for the same measurements: stored figures of another revision are not these.
inline constexpr int AnalysisRevision = 1;

// The band of a rate against limits that limitsProblem() accepts (a rate at a limit
// belongs to the lower band); NoData otherwise.
Verdict judgeRate(double rateMillivoltsPerDay, const RateLimits &limits);

struct Projection {
    enum class Method { None, Exponential, Linear }; // with the relaxation's term, or the line
    enum class Outcome {
        NotAvailable, // no fit yet, or too few measurements
        NoEndVoltage, // the log's task names none
        TestEnded, // STOP, the end time or the instrument ended it: nothing to forecast
        Reached, // the last measurement is at or below the end voltage
        NeverReached, // the voltage does not fall to it within a hundred years
        At, // reached at atDays
    };
    Method method = Method::None;
    Outcome outcome = Outcome::NotAvailable;
    double endVolts = 0.0;
    double atDays = 0.0; // test time of the crossing
    double remainingDays = 0.0; // from the last measurement
    // Its 95 % interval, from the curves at the ends of k's: the earliest with the
    // fastest loss; the latest empty when the slowest never gets there.
    double earliestRemainingDays = 0.0;
    std::optional<double> latestRemainingDays;
};

// What the log says besides its measurements, and what the station knows of the test.
struct TestContext {
    std::optional<double> endVoltage; // header line 2
    std::optional<double> endTimeDays; // header line 2, "30сут" in days
    std::optional<QDateTime> started; // header line 3
    bool interrupted = false; // STOP's line
    bool endedByInstrument = false; // the instrument ended the test the log is of
    // The resolution of the values: a results file's 3 decimals, or the ADC's step.
    double resolutionVolts = FileResolutionVolts;

    static constexpr double FileResolutionVolts = 0.001;
};
TestContext testContext(const ResultsDocument &document);

// The holes in the measurements (results/MeasurementGaps.h's rule).
struct GapSummary {
    qsizetype count = 0;
    double longestDays = 0.0;
    double missingDays = 0.0; // the holes' length beyond one period each
    double periodDays = 0.0; // the measurement period the log shows
};
GapSummary summariseGaps(const QList<Measurement> &sorted);

// The costly part: the fit of every measurement, the verdict's checks and the holes.
// A function of its arguments alone, so it runs on a worker thread; `history` (the
// last result's, for the same test grown since) lets the checks go on from where they
// were. The whole answer for a results file or a stored test is one call.
struct AnalysisResult {
    bool computed = false;
    RelaxationFit fit;
    VerdictHistory history;
    GapSummary gaps;
};
VerdictRules verdictRules(const AnalysisSettings &settings, double resolutionVolts);
AnalysisResult analyseMeasurements(
    const QList<Measurement> &sorted, const VerdictRules &rules, VerdictHistory history = {});

struct AnalysisFigures {
    qsizetype measurements = 0; // usable ones
    double firstDays = 0.0;
    double lastDays = 0.0;
    double elapsedDays = 0.0; // from the first measurement to the last
    double startVolts = 0.0; // U₀: the first measurement in time
    double presentVolts = 0.0; // the last measurement in time
    double lossMillivolts = 0.0; // U₀ − U
    std::optional<QDateTime> started;
    bool interrupted = false;
    bool ended = false; // the test is over: no forecast
    BadValues badValues;
    GapSummary gaps;

    AnalysisWindow window;
    RateWindow rateWindow; // the straight line over the operator's window
    std::optional<double> windowSlopeMillivoltsPerDay; // its loss rate
    double minimumTestDays = 1.0;
    double settlingDays = 0.0;

    bool computed = false; // a fit has come for this test
    RelaxationFit fit;
    // k, the model's rate of loss, and its 95 % interval; empty with the reason otherwise.
    std::optional<double> rateMillivoltsPerDay;
    std::optional<RateBounds> rateInterval;
    std::optional<double> rateStandardError; // the interval's half-width over 1.96
    std::optional<double> ratePercentPer30Days; // of U₀
    QString rateProblem;
    Projection projection;

    VerdictRules rules; // what the verdict is judged by, the values' resolution included
    VerdictState verdictState;
    Verdict verdict = Verdict::NoData; // the final band, or the one k leans to
    bool verdictFinal = false;
    QString verdictProblem; // why there is no verdict
};

// Cheap beyond the copies: meant to run after every new measurement with the latest
// result (computed for fewer measurements until the next one comes).
AnalysisFigures computeFigures(const SelfDischargeSeries &series, const AnalysisResult &result,
    const TestContext &context, const AnalysisSettings &settings);

// What a test's record keeps of its analysis, so that a listing of many tests shows
// each one's verdict under its own station's rules without reading its measurements,
// and what those rules were, so the figures can be computed again from the same
// measurements and come out the same.
struct AnalysisSummary {
    VerdictRules rules;
    qsizetype measurements = 0;
    double lastDays = 0.0;
    std::optional<double> rateMillivoltsPerDay; // k
    std::optional<RateBounds> rateInterval; // its 95 % interval
    Verdict verdict = Verdict::NoData;
    bool final = false;
    double finalAtDays = 0.0;
    bool revision = false;
    friend bool operator==(const AnalysisSummary &, const AnalysisSummary &) = default;
};
AnalysisSummary analysisSummary(
    const AnalysisFigures &figures, const AnalysisSettings &settings, double resolutionVolts);

// The whole analysis of a log at once, as a report of a results file needs it.
AnalysisFigures analyseLog(const ResultsDocument &document, const AnalysisSettings &settings,
    double resolutionVolts = TestContext::FileResolutionVolts);
// The same with what else is known of the test (a stored one: how it ended, the
// resolution of its values).
AnalysisFigures analyseLog(
    const ResultsDocument &document, const AnalysisSettings &settings, const TestContext &context);
