#include "ChartColours.h"

#include "base/OperatorPrompts.h"

namespace chart {

StationState::Colour &colourOf(StationState &state, ColourPanel panel)
{
    switch (panel) {
    case ColourPanel::Line: return state.chartLineColour;
    case ColourPanel::Background: return state.chartBackColour;
    case ColourPanel::Grid: return state.chartGridColour;
    }
    Q_UNREACHABLE();
}

bool chooseChartColour(StationState &state, ColourPanel panel, OperatorPrompts &prompts)
{
    const std::optional<quint32> chosen = prompts.chooseColour(colourOf(state, panel));
    if (!chosen)
        return false;
    colourOf(state, panel) = *chosen;
    return true;
}

} // namespace chart
