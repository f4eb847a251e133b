#pragma once

#include <QList>
#include <QLocale>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>

// What the self-discharge chart shows, computed from the results log alone.
namespace chart {

struct TimeAxisScale {
    double maximum = 10.0;
    double desiredIncrement = 0.5;
    int minorTickCount = 3;
    friend bool operator==(const TimeAxisScale &, const TimeAxisScale &) = default;
};

struct ChartContent {
    // False: no results file, the chart keeps everything it shows.
    bool rebuild = false;
    // Empty log, or fewer than 5 lines: the series is emptied and the time axis keeps
    // its title and scale (timeTitle empty, scale empty).
    QString timeTitle; // "Время, с", "Время, мин", "Время, ч", "Время, сут"
    std::optional<TimeAxisScale> scale; // empty: the axis keeps its scale
    QList<QPointF> points; // x in the chosen unit, y in volts, one per line from the fifth, in ascending x
};

// Orders points by time; equal times keep their order (a stable sort).
inline bool earlierPoint(const QPointF &a, const QPointF &b)
{
    return a.x() < b.x();
}

// The reference value in the chosen unit as the ladder reads it, rounded to single
// precision; a value beyond single precision's range reads as infinite.
float referenceValue(double value);

// The ladder's scale for a reference value in the chosen unit: the first bound above
// the value. Past 600 the ladder goes on by decades; empty only for a value that is
// not finite.
std::optional<TimeAxisScale> scaleTimeAxis(float value);

// The time axis unit, chosen by the reference time in seconds.
struct TimeUnit {
    QString title;
    double secondsPerUnit = 1;
    double unitsPerDay = 86400; // a point's x is its days times this
};
TimeUnit timeUnitFor(double seconds);

// The chart rebuilt from the log; `hasResultsFile` is whether a results file is chosen.
ChartContent buildChart(const QStringList &logLines, bool hasResultsFile);

// The start state of the chart, before any rebuild.
inline constexpr const char *InitialTimeTitle = QT_TRANSLATE_NOOP("SelfDischargeChart", "Время, с");

} // namespace chart
