#include "ChartNavigation.h"

#include <QtCore/qnamespace.h>

#include <algorithm>
#include <cmath>

namespace chart {

double PlotPixels::timeAt(double x) const
{
    if (!(area.width() > 0))
        return view.time.min;
    return view.time.min + (std::clamp(x, area.left(), area.right()) - area.left()) / area.width() * view.time.span();
}

double PlotPixels::voltageAt(double y) const
{
    if (!(area.height() > 0))
        return view.voltage.min;
    return view.voltage.max -
        (std::clamp(y, area.top(), area.bottom()) - area.top()) / area.height() * view.voltage.span();
}

QPointF PlotPixels::positionOf(double time, double voltage) const
{
    return {area.left() + (time - view.time.min) / view.time.span() * area.width(),
        area.bottom() - (voltage - view.voltage.min) / view.voltage.span() * area.height()};
}

NavigationStep wheelStep(const PlotPixels &plot, const QPointF &at, double notches, bool onVoltage)
{
    const double factor = std::pow(ZoomStep, notches);
    PlotView view = plot.view;
    if (onVoltage)
        view.voltage = zoomedAbout(view.voltage, plot.voltageAt(at.y()), factor, VoltageLimits);
    else
        view.time = zoomedAbout(view.time, plot.timeAt(at.x()), factor, TimeLimits);
    return {NavigationStep::Kind::View, view, onVoltage};
}

NavigationStep dragStep(const PlotPixels &pressed, const QPointF &moved)
{
    const PlotView &view = pressed.view;
    const double width = std::max(1.0, pressed.area.width());
    const double height = std::max(1.0, pressed.area.height());
    return {NavigationStep::Kind::View,
        {pannedBy(view.time, -moved.x() * view.time.span() / width, TimeLimits),
            pannedBy(view.voltage, moved.y() * view.voltage.span() / height, VoltageLimits)},
        moved.y() != 0};
}

std::optional<NavigationStep> boxStep(const PlotPixels &plot, const QRectF &box)
{
    const QRectF inside = box.normalized().intersected(plot.area);
    if (inside.width() < 4 || inside.height() < 4)
        return std::nullopt;
    return NavigationStep{NavigationStep::Kind::View,
        {withinLimits({plot.timeAt(inside.left()), plot.timeAt(inside.right())}, TimeLimits),
            withinLimits({plot.voltageAt(inside.bottom()), plot.voltageAt(inside.top())}, VoltageLimits)},
        true};
}

std::optional<NavigationStep> keyStep(const PlotView &view, int key, bool onVoltage)
{
    const auto change = [&](const AxisRange &time, const AxisRange &voltage, bool voltageByHand) {
        return NavigationStep{NavigationStep::Kind::View, {time, voltage}, voltageByHand};
    };
    const AxisRange &t = view.time;
    const AxisRange &u = view.voltage;
    const auto zoom = [&](double factor) {
        if (onVoltage)
            return change(t, zoomedAbout(u, u.middle(), factor, VoltageLimits), true);
        return change(zoomedAbout(t, t.middle(), factor, TimeLimits), u, false);
    };
    switch (key) {
    case Qt::Key_Left: return change(pannedBy(t, -PanStep * t.span(), TimeLimits), u, false);
    case Qt::Key_Right: return change(pannedBy(t, PanStep * t.span(), TimeLimits), u, false);
    case Qt::Key_Up: return change(t, pannedBy(u, PanStep * u.span(), VoltageLimits), true);
    case Qt::Key_Down: return change(t, pannedBy(u, -PanStep * u.span(), VoltageLimits), true);
    case Qt::Key_Plus:
    case Qt::Key_Equal: return zoom(ZoomStep);
    case Qt::Key_Minus: return zoom(1 / ZoomStep);
    case Qt::Key_Home: return NavigationStep{NavigationStep::Kind::Follow, view, false};
    case Qt::Key_Delete: return NavigationStep{NavigationStep::Kind::ClearCursors, view, false};
    default: return std::nullopt;
    }
}

bool showsWholeTest(const AxisRange &time, double automaticEnd)
{
    // Zoomed in and back out by the same notches ends a rounding away from the start.
    const double slack = 1e-9 * std::max(automaticEnd, time.span());
    return time.min <= slack && time.max >= automaticEnd - slack;
}

} // namespace chart
