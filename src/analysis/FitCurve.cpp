#include "FitCurve.h"

#include <algorithm>
#include <cmath>

namespace {

template<class Curve> QList<QPointF> sample(const Curve &voltsAt, double from, double to, int samples)
{
    QList<QPointF> points;
    // An empty or reversed range gives no points, for instance when the horizon lies before the
    // last measurement.
    if (!(to > from) || !std::isfinite(from) || !std::isfinite(to))
        return points;
    // Two points are the least that span the range, and fewer would make the divisor below zero.
    samples = std::max(samples, 2);
    points.reserve(samples);
    for (int i = 0; i < samples; ++i) {
        // The last point takes `to` itself, so rounding cannot leave the curve short of its end.
        const double days = i + 1 == samples ? to : from + (to - from) * i / (samples - 1);
        points.append({days, voltsAt(days)});
    }
    return points;
}

} // namespace

FitCurve sampleFitCurve(const AnalysisFigures &figures, double horizonDays, int samples)
{
    FitCurve curve;
    const Projection &projection = figures.projection;
    if (!figures.computed || !figures.fit.usable())
        return curve;
    const bool ahead =
        projection.outcome == Projection::Outcome::At || projection.outcome == Projection::Outcome::NeverReached;
    double projectionEnd = horizonDays;
    if (projection.outcome == Projection::Outcome::At)
        projectionEnd = std::min(projection.atDays, horizonDays);
    const TrendCurve &trend = figures.fit.trend;
    const auto voltsAt = [&trend](double days) { return trend.voltsAt(days); };
    // A straight line needs its ends only.
    const int points = trend.timeConstantDays > 0.0 ? samples : 2;
    curve.fitted = sample(voltsAt, figures.fit.firstDays, figures.fit.lastDays, points);
    if (ahead)
        curve.projection = sample(voltsAt, figures.lastDays, projectionEnd, points);
    return curve;
}
