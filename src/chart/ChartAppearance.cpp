#include "ChartAppearance.h"

#include "link/StationState.h"

namespace chart {

ChartAppearance chartAppearance(const StationState &state, bool pointsTicked)
{
    const Rgb back = rgbFromBgr(state.chartBackColour);
    const Rgb grid = rgbFromBgr(state.chartGridColour);
    const Rgb line = rgbFromBgr(state.chartLineColour);
    ChartAppearance a;
    a.markersShown = pointsTicked;
    a.backWall = back;
    a.grid = grid;
    a.curve = line;
    a.markerOutline = line;
    // Hollow-looking markers: the fill takes the back wall's colour.
    a.markerFill = back;
    a.lineColourPanel = line;
    a.backColourPanel = back;
    a.gridColourPanel = grid;
    return a;
}

} // namespace chart
