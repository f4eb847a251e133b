#pragma once

#include "base/Colour.h"

struct StationState;

namespace chart {

// Where the operator's three colours and the points option go on the chart and
// on the three colour panels beside it. Axis labels and titles stay black.
struct ChartAppearance {
    bool markersShown = false;
    Rgb backWall; // plotting area inside the axes, filled solid
    Rgb grid; // minor and major grid lines of the left, right and bottom axes
    Rgb curve;
    Rgb markerOutline;
    Rgb markerFill;
    Rgb lineColourPanel; // the swatch beside "U:"
    Rgb backColourPanel; // beside "Фон:"
    Rgb gridColourPanel; // beside "Сетка:"
    friend bool operator==(const ChartAppearance &, const ChartAppearance &) = default;
};

ChartAppearance chartAppearance(const StationState &state, bool pointsTicked);

} // namespace chart
