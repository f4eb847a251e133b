/*
 * Turns the computed figures into points for drawing: a usable exponential is sampled as a curve,
 * otherwise a fitted rate window gives a straight line, and with neither both lists stay empty.
 * The projection is evaluated with the same function as the fitted part, so the two agree where
 * they meet.
 */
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
    const bool ahead =
        projection.outcome == Projection::Outcome::At || projection.outcome == Projection::Outcome::NeverReached;
    double projectionEnd = horizonDays;
    // A crossing at day 14 with the horizon at day 10 is drawn to day 10. NeverReached has no
    // crossing and runs to the horizon.
    if (projection.outcome == Projection::Outcome::At)
        projectionEnd = std::min(projection.atDays, horizonDays);

    if (figures.fit.usable()) {
        const ExponentialFit &fit = figures.fit;
        const auto voltsAt = [&fit](double days) { return fit.voltsAt(days); };
        // Runs to the last measurement of the figures, not of the fit, because the projection
        // starts there; a fit made a few readings ago leaves no gap.
        curve.fitted = sample(voltsAt, fit.firstDays, figures.lastDays, samples);
        if (ahead && projection.method == Projection::Method::Exponential)
            curve.projection = sample(voltsAt, figures.lastDays, projectionEnd, samples);
    } else if (figures.rateWindow.status == RateWindow::Status::Fitted) {
        const LineFit &line = figures.rateWindow.line;
        const auto voltsAt = [&line](double days) { return line.voltsAt(days); };
        curve.fitted = sample(voltsAt, figures.rateWindow.firstDays, figures.rateWindow.lastDays, 2);
        if (ahead && projection.method == Projection::Method::Linear)
            curve.projection = sample(voltsAt, figures.lastDays, projectionEnd, 2);
    }
    return curve;
}
