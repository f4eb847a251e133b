#pragma once

#include "AnalysisSettings.h"
#include "LineFit.h"
#include "MeasurementScreen.h"

#include "results/ResultsDocument.h"

#include <QList>

// Where the rate is fitted, and what the fit found there.
struct RateWindow {
    enum class Status {
        Fitted,
        NoMeasurements,
        InvalidWindow, // the window's value is not usable (windowProblem says why)
        StartsAfterLastMeasurement, // "from day X" past the last measurement
        TooFewPoints, // fewer than MinimumWindowPoints in the window
        NoTimeSpan, // every measurement of the window at one time
    };
    Status status = Status::NoMeasurements;
    qsizetype points = 0;
    double firstDays = 0.0; // the window's first and last measurement times
    double lastDays = 0.0;
    bool longerThanTest = false; // "last N hours/days" with N beyond the elapsed time
    LineFit line; // valid when Fitted
};

// The measurements of one test in time order, with the rate's window kept up to date
// as measurements arrive. A measurement that arrives in time order costs O(1)
// amortised: its point joins the window's running sums and the points the window
// passes leave them. One out of order is inserted where its time belongs (as the
// chart sorts) and the window is built anew.
class SelfDischargeSeries {
public:
    explicit SelfDischargeSeries(const AnalysisWindow &window = {});

    void clear();
    // The whole log at once: a loaded file or an edited log.
    void setMeasurements(QList<Measurement> measurements);
    // False for a measurement the instrument cannot have taken (badValueReason()); it
    // is left out and counted.
    bool append(const Measurement &measurement);
    const BadValues &badValues() const { return m_bad; }

    void setWindow(const AnalysisWindow &window);
    const AnalysisWindow &window() const { return m_window; }

    // In time order; equal times keep the order they came in. A copy shares the data
    // and can go to another thread while this series goes on.
    const QList<Measurement> &sorted() const { return m_points; }
    qsizetype size() const { return m_points.size(); }
    // Changes when the series is cleared or replaced, not when a measurement joins:
    // a result computed for another generation belongs to another test.
    quint64 generation() const { return m_generation; }

    RateWindow rateWindow() const;

private:
    double windowStartDays() const;
    qsizetype windowFloor() const;
    void rebuildWindow();
    void refillSums();
    void advanceWindow();

    AnalysisWindow m_window;
    bool m_windowValid = true;
    QList<Measurement> m_points;
    BadValues m_bad;
    qsizetype m_begin = 0; // the window is m_points[m_begin, size)
    RunningLineSums m_sums;
    qsizetype m_removedSinceRefill = 0;
    quint64 m_generation = 0;
};
