#pragma once

#include <QList>
#include <QPointF>

#include <utility>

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
    friend bool operator==(const PixelAxis &, const PixelAxis &) = default;
};

// A value as drawn: offset + scale * value (scale > 0).
struct Affine {
    double offset = 0.0;
    double scale = 1.0;
    double operator()(double value) const { return offset + scale * value; }
    double inverse(double drawn) const { return (drawn - offset) / scale; }
    friend bool operator==(const Affine &, const Affine &) = default;
};

// The same pixels for values before the affine: slotOf(v) equals drawn.slotOf(t(v)).
PixelAxis throughAffine(const PixelAxis &drawn, const Affine &t);

// For a line: per pixel column the first, lowest, highest and last point of each
// run of consecutive points, in their order. Drawn as a line it covers the same
// pixels as all points.
QList<QPointF> reduceToColumns(const QList<QPointF> &points, const PixelAxis &x);

// For markers: per pixel of each run of consecutive points in one column the first
// point there, and the run's last, so every marker the full series paints is painted.
QList<QPointF> reduceToCells(const QList<QPointF> &points, const PixelAxis &x, const PixelAxis &y);

enum class Reduce {
    Nothing, // every point
    Columns, // as reduceToColumns
    Cells, // as reduceToCells
};

// A reduction that can go on where points were added: the last run (the points of
// the last column) is the only part that later points can change.
struct Reduction {
    QList<QPointF> kept; // drawn through the affines
    qsizetype lastRunStart = 0; // index of the last run's first point
    qsizetype keptBeforeLastRun = 0;
};

// Reduces points[begin, end) onto what `into` holds, each kept point drawn through tx, ty.
// The pixel axes are for the values before the affines.
void reduceRuns(const QList<QPointF> &points, qsizetype begin, qsizetype end, const PixelAxis &x, const PixelAxis &y,
    Reduce how, const Affine &tx, const Affine &ty, Reduction &into);

// What a plot shows of a curve: where the points are, how they are drawn, and the
// plot's pixels. x and y are the drawn values' pixel axes.
struct ScreenFrame {
    PixelAxis x;
    PixelAxis y;
    Affine toX; // a point's x as drawn
    Affine toY;
    bool markers = false;
    double visibleFrom = 0.0; // the drawn x range in view
    double visibleTo = 0.0;
    friend bool operator==(const ScreenFrame &, const ScreenFrame &) = default;
};

// The points of one curve as the series gets them: the ones in view and one neighbour
// each side (so the line runs on to the plot's edges), every one while they are no
// more than four a pixel column, else reduced per column (per cell with markers).
// Points are in ascending x.
class ScreenPoints {
public:
    void show(const QList<QPointF> &points, const ScreenFrame &frame);
    // The same after points were inserted from `firstInserted` on (others unchanged):
    // costs the last column and the new points where that is all that changed.
    void grow(const QList<QPointF> &points, const ScreenFrame &frame, qsizetype firstInserted);
    void clear();

    const QList<QPointF> &shown() const { return m_reduction.kept; }
    // The slice of the points in view (with their neighbours).
    qsizetype sliceBegin() const { return m_begin; }
    qsizetype sliceEnd() const { return m_end; }

private:
    Reduce reductionFor(qsizetype count, const ScreenFrame &frame) const;
    std::pair<qsizetype, qsizetype> sliceOf(const QList<QPointF> &points, const ScreenFrame &frame) const;

    ScreenFrame m_frame;
    bool m_valid = false;
    Reduce m_how = Reduce::Nothing;
    qsizetype m_begin = 0;
    qsizetype m_end = 0;
    Reduction m_reduction;
};

} // namespace chart
