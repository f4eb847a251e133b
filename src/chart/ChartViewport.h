#pragma once

#include <QList>
#include <QPointF>

#include <optional>

// The part of the chart the operator looks at when zoomed or panned: ranges, label
// steps and the measurement nearest to a place on the plot. Pure arithmetic.
namespace chart {

struct AxisRange {
    double min = 0.0;
    double max = 1.0;
    double span() const { return max - min; }
    double middle() const { return min / 2 + max / 2; }
    friend bool operator==(const AxisRange &, const AxisRange &) = default;
};

// How far a view may go: never narrower than a billionth of its values' size (or
// `smallestSpan`), never beyond `largestValue` either side, so every step between
// two labels stays a number the axis can add up.
struct RangeLimits {
    double smallestSpan = 1e-9;
    double largestValue = 1e15;
};

// The range kept within the limits, its middle kept where it can be.
AxisRange withinLimits(AxisRange range, const RangeLimits &limits);
// `factor` times the span (below 1 zooms in), the value at `anchor` staying in place.
AxisRange zoomedAbout(const AxisRange &range, double anchor, double factor, const RangeLimits &limits);
// Moved by `delta` (in the axis's values), the span unchanged where the limits allow.
AxisRange pannedBy(const AxisRange &range, double delta, const RangeLimits &limits);

// A label step of 1, 2 or 5 times a power of ten, the smallest that gives at most
// `maxSteps` steps across `span`.
double niceStep(double span, int maxSteps);
// Minor ticks between two labels of that step: fifths for 1 and 5, quarters for 2.
int minorTicksForStep(double step);

// The label step of a zoomed axis: the smallest of 1, 2, 2.5 and 5 times a power of
// ten that puts at most `most` labels on multiples of itself within the range, so a
// view of any span shows `most` / 2 labels at least.
double labelStep(const AxisRange &range, int most);
// The multiples of `step` within the range, at most `most` + 1 of them.
QList<double> ticksWithin(const AxisRange &range, double step, int most);

// The point nearest to `target` as the screen shows them, x and y in pixels per unit;
// `points` in ascending x, searched within [from, to). Empty without points there.
std::optional<qsizetype> nearestPoint(const QList<QPointF> &points, qsizetype from, qsizetype to, const QPointF &target,
    double xPixelsPerUnit, double yPixelsPerUnit);

} // namespace chart
