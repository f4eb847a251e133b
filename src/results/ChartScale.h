#pragma once

#include <QList>
#include <QPointF>

// Where the chart's values land on a plot of pixels: the automatic voltage scale and
// the reduction of many points to what a plot can show. Pure arithmetic, no drawing.
namespace chart {

// The automatic voltage scale: from the lowest to the highest point with a small
// margin, ends on labelled ticks, a step of 1, 2 or 5 times a power of ten and
// never below 0.01 V, at most `maxIntervals` steps (2 at least). Only finite values are taken.
struct VoltageScale {
    double minimum = 0.0;
    double maximum = 1.0;
    double step = 0.1;
    int intervals = 10;
    friend bool operator==(const VoltageScale &, const VoltageScale &) = default;
};
VoltageScale automaticVoltageScale(const QList<QPointF> &points, int maxIntervals);
// The same from the lowest and highest value, with steps of 1, 2 and 5 times a power of
// ten times `minimumStep`. Values beyond ±VoltageAxisLimit are held at it.
VoltageScale automaticVoltageScale(double lowest, double highest, int maxIntervals, double minimumStep = 0.01);
inline constexpr double VoltageAxisLimit = 1e300;

// Where values land on the screen: pixel = origin + (value - low) * perUnit, for
// pixels 0 to count - 1 (a negative perUnit runs upwards, as the voltage does).
struct PixelAxis {
    double low = 0.0;
    double perUnit = 1.0;
    double origin = 0.0; // the plot edge's fraction of a pixel
    int count = 1;
    // The pixel of a value; -1 and `count` collect what lies outside.
    int slotOf(double value) const;
};

// For a line: per pixel column the first, lowest, highest and last point of each
// run of consecutive points, in their order. Drawn as a line it covers the same
// pixels as all points.
QList<QPointF> reduceToColumns(const QList<QPointF> &points, const PixelAxis &x);

// For markers: per pixel of each run of consecutive points in one column the first
// point there, and the run's last, so every marker the full series paints is painted.
QList<QPointF> reduceToCells(const QList<QPointF> &points, const PixelAxis &x, const PixelAxis &y);

} // namespace chart
