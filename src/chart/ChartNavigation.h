#pragma once

#include "ChartViewport.h"

#include <QPointF>
#include <QRectF>

#include <optional>

// What the operator's mouse and keys ask of the chart's view: the ranges after a wheel
// notch, a drag, a box or a key. Pure arithmetic on the plot's pixels and values; the
// widget only passes the events in and shows the result.
namespace chart {

// Days of 10 characters reach 1e10, times 86400 seconds; voltages far beyond any cell.
inline constexpr RangeLimits TimeLimits{1e-9, 1e15};
inline constexpr RangeLimits VoltageLimits{1e-9, 1e15};
// One wheel notch or one + / - key: the span shrinks to this share.
inline constexpr double ZoomStep = 0.8;
// One arrow key: this share of the span.
inline constexpr double PanStep = 0.1;

struct PlotView {
    AxisRange time;
    AxisRange voltage;
    friend bool operator==(const PlotView &, const PlotView &) = default;
};

// The plot as the pointer meets it: its pixels and the values they show (voltage as drawn).
struct PlotPixels {
    QRectF area;
    PlotView view;
    // The value under a pixel, held to the plot's edges.
    double timeAt(double x) const;
    double voltageAt(double y) const;
    QPointF positionOf(double time, double voltage) const;
};

// One input's answer.
struct NavigationStep {
    enum class Kind {
        View, // show `view`
        Follow, // back to the automatic axes
        ClearCursors,
    };
    Kind kind = Kind::View;
    PlotView view;
    // The operator set the voltage range himself; otherwise it may fit what is in view.
    bool voltageByHand = false;
};

// A wheel turn of `notches` (positive zooms in) about the pointer: the time axis, or
// the voltage axis with Ctrl.
NavigationStep wheelStep(const PlotPixels &plot, const QPointF &at, double notches, bool onVoltage);
// A drag of the left button `moved` pixels from where it was pressed: the view goes with it.
NavigationStep dragStep(const PlotPixels &pressed, const QPointF &moved);
// The right button's box: the view becomes what it covers. Empty for a click or a line.
std::optional<NavigationStep> boxStep(const PlotPixels &plot, const QRectF &box);
// Arrows, + and - (with Ctrl: the voltage axis), Home and Delete. Empty for other keys.
std::optional<NavigationStep> keyStep(const PlotView &view, int key, bool onVoltage);

// Whether a time range shows all of the automatic one, [0, automaticEnd]: a view zoomed
// back out that far follows the test again.
bool showsWholeTest(const AxisRange &time, double automaticEnd);

} // namespace chart
