#include "Conversions.h"

#include "StationState.h"

long double CodeToVolts(const StationState &state, unsigned short code)
{
    float coefficient = state.ScaleCoefNoDivider;
    if (state.Div5On)
        coefficient = state.ScaleCoefDiv5;
    else if (state.Div25On)
        coefficient = state.ScaleCoefDiv25;
    else if (state.Div125On)
        coefficient = state.ScaleCoefDiv125;
    if (!(coefficient > 0.0f))
        return 0.0L;
    return static_cast<long double>(code) / static_cast<long double>(coefficient);
}

double VoltsToCode(const StationState &state, float volts)
{
    float coefficient = state.ScaleCoefNoDivider;
    if (state.RangeUsesDiv5)
        coefficient = state.ScaleCoefDiv5;
    else if (state.RangeUsesDiv25)
        coefficient = state.ScaleCoefDiv25;
    else if (state.RangeUsesDiv125)
        coefficient = state.ScaleCoefDiv125;
    return double(volts) * double(coefficient);
}
