#pragma once

#include "link/StationState.h"

class OperatorPrompts;

namespace chart {

// The three colour panels below the chart, each bound to one colour of the state.
enum class ColourPanel {
    Line, // "U:" -> chartLineColour
    Background, // "Фон:" -> chartBackColour
    Grid, // "Сетка:" -> chartGridColour
};

StationState::Colour &colourOf(StationState &state, ColourPanel panel);

// Asks the shared colour dialog, opened on the panel's colour, and stores the answer in the panel's colour.
// True when a colour was stored: the caller then refreshes the panel at once and
// saves the settings. A cancelled dialog changes nothing.
bool chooseChartColour(StationState &state, ColourPanel panel, OperatorPrompts &prompts);

} // namespace chart
