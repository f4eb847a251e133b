#pragma once

#include "results/ResultsDocument.h"

#include <optional>

// The loss between two measurements, as the figures speak of it: from the earlier to
// the later, ΔU = U(earlier) − U(later) and the rate ΔU / Δt, both positive while the
// voltage falls. What two cursors on the chart read, and what a page may show for any
// two points of a test.
struct LossBetween {
    double days = 0.0; // Δt, from the earlier to the later (never negative)
    double lossMillivolts = 0.0;
    std::optional<double> rateMillivoltsPerDay; // empty when both lie at one time
};

// The order of the two does not matter; equal times keep the order given.
LossBetween lossBetween(const Measurement &a, const Measurement &b);
