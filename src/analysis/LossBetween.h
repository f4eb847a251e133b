#pragma once

#include "LineFit.h"
#include "results/ResultsDocument.h"

// The loss between two measurements, as the figures speak of it: from the earlier to
// the later, ΔU = U(earlier) − U(later), and the rate of loss fitted as the figures fit
// it, a least-squares line through every measurement from the earlier to the later, so
// one noisy reading at a cursor does not make the rate. What two cursors on the chart
// read, and what a page may show for any two points of a test.
struct LossBetween {
    double days = 0.0; // Δt, from the earlier to the later (never negative)
    double lossMillivolts = 0.0;
    std::optional<double> rateMillivoltsPerDay; // empty when all lie at one time
    qsizetype fittedPoints = 0; // the measurements the rate was fitted through
};

// `between`: the sums of every measurement from the earlier to the later, both
// included. The order of a and b does not matter.
LossBetween lossBetween(const Measurement &a, const Measurement &b, const RunningLineSums &between);
