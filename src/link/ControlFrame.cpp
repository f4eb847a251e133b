#include "ControlFrame.h"

#include "StationState.h"

namespace {

StationState::Flag &flagOf(StationState &state, Request request)
{
    switch (request) {
    case Request::KuOn: return state.ReqKuOn;
    case Request::KuOff: return state.ReqKuOff;
    case Request::Div5On: return state.ReqDiv5On;
    case Request::Div5Off: return state.ReqDiv5Off;
    case Request::Div25On: return state.ReqDiv25On;
    case Request::Div25Off: return state.ReqDiv25Off;
    case Request::Div125On: return state.ReqDiv125On;
    case Request::Div125Off: return state.ReqDiv125Off;
    case Request::SetScaleNoDivider: return state.ReqSetScaleNoDivider;
    case Request::SetScaleDiv5: return state.ReqSetScaleDiv5;
    case Request::SetScaleDiv25: return state.ReqSetScaleDiv25;
    case Request::SetScaleDiv125: return state.ReqSetScaleDiv125;
    case Request::TestStart: return state.ReqTestStart;
    case Request::TestStop: return state.ReqTestStop;
    }
    Q_UNREACHABLE();
}

// Moves a pending request into its bit and clears it.
void take(quint8 &byte, quint8 bit, StationState::Flag &flag)
{
    if (flag == 1) {
        byte |= bit;
        flag = 0;
    }
}

} // namespace

void raiseRequest(StationState &state, Request request)
{
    flagOf(state, request) = 1;
}

frame::Bytes composeControlFrame(StationState &state, bool manualMode)
{
    using namespace frame::control;
    frame::Bytes f{};
    f[frame::TypeOffset] = frame::ControlType;

    quint8 dividers = manualMode ? ManualHighBit : 0;
    take(dividers, Div5OnBit, state.ReqDiv5On);
    take(dividers, Div5OffBit, state.ReqDiv5Off);
    take(dividers, Div25OnBit, state.ReqDiv25On);
    take(dividers, Div25OffBit, state.ReqDiv25Off);
    take(dividers, Div125OnBit, state.ReqDiv125On);
    take(dividers, Div125OffBit, state.ReqDiv125Off);
    if (manualMode)
        dividers |= ManualLowBit;
    f[DividerRequests] = dividers;

    quint8 coefficients = 0;
    take(coefficients, SetScaleNoDividerBit, state.ReqSetScaleNoDivider);
    take(coefficients, SetScaleDiv5Bit, state.ReqSetScaleDiv5);
    take(coefficients, SetScaleDiv25Bit, state.ReqSetScaleDiv25);
    take(coefficients, SetScaleDiv125Bit, state.ReqSetScaleDiv125);
    f[CoefficientRequests] = coefficients;

    quint8 test = 0;
    take(test, TestStartBit, state.ReqTestStart);
    take(test, TestStopBit, state.ReqTestStop);
    if (manualMode)
        test |= ManualBit;
    take(test, KuOnBit, state.ReqKuOn);
    take(test, KuOffBit, state.ReqKuOff);
    f[TestRequests] = test;

    frame::write48(&f[EndTime], quint64(state.EndTimeTicksSet) & 0xFFFF'FFFF'FFFFull);
    frame::write16(&f[EndCode], state.EndCodeSet);
    frame::writeFloat(&f[CoefNoDivider], state.SetScaleNoDivider);
    frame::writeFloat(&f[CoefDiv5], state.SetScaleDiv5);
    frame::writeFloat(&f[CoefDiv25], state.SetScaleDiv25);
    frame::writeFloat(&f[CoefDiv125], state.SetScaleDiv125);
    frame::write16(&f[RecordAcknowledge], state.LastRecordNumber);
    frame::seal(f.data());
    return f;
}

void SendControlFrame(StationState &state, bool manualMode, FrameSink &sink)
{
    sink.sendFrame(composeControlFrame(state, manualMode));
}
