/*
 * Turns the pending requests and the values to send in StationState into one sealed 64-byte
 * control frame. raiseRequest() sets a flag, and the next composeControlFrame() moves it into its
 * bit and clears it, so each raised request travels in one frame only. Composing is therefore not
 * a plain read: a second call without new requests gives a frame with those bits clear, while the
 * end values, coefficients and acknowledgement are written every time.
 */
#include "ControlFrame.h"

#include "StationState.h"

namespace {

// Returns a reference into the state, so the caller's assignment sets the flag itself. A new
// Request needs a case here and a take() call in composeControlFrame(), or it would never be sent.
StationState::Flag &flagOf(StationState &state, Request request)
{
    switch (request) {
    case Request::MeasuringSwitchOn: return state.requestMeasuringSwitchOn;
    case Request::MeasuringSwitchOff: return state.requestMeasuringSwitchOff;
    case Request::Div5On: return state.requestDiv5On;
    case Request::Div5Off: return state.requestDiv5Off;
    case Request::Div25On: return state.requestDiv25On;
    case Request::Div25Off: return state.requestDiv25Off;
    case Request::Div125On: return state.requestDiv125On;
    case Request::Div125Off: return state.requestDiv125Off;
    case Request::CoefficientNoDivider: return state.requestCoefficientNoDivider;
    case Request::CoefficientDiv5: return state.requestCoefficientDiv5;
    case Request::CoefficientDiv25: return state.requestCoefficientDiv25;
    case Request::CoefficientDiv125: return state.requestCoefficientDiv125;
    case Request::TestStart: return state.requestTestStart;
    case Request::TestStop: return state.requestTestStop;
    }
    Q_UNREACHABLE();
}

// Moves a pending request into its bit and clears it.
void take(quint8 &byte, quint8 bit, StationState::Flag &flag)
{
    // Only the value 1 counts as pending; with anything else both the flag and the byte stay as
    // they are.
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
    // Zero-initialised, so bytes that no field covers, such as 28 to 59, go out as 0.
    frame::Bytes f{};
    f[frame::TypeOffset] = frame::ControlType;

    // Manual mode is a level, not a request: it is repeated in every frame through both outer bits
    // of this byte. Alone it gives 0x80 | 0x01 = 0x81, and with a pending Div5On 0xC1.
    quint8 dividers = manualMode ? ManualHighBit : 0;
    take(dividers, Div5OnBit, state.requestDiv5On);
    take(dividers, Div5OffBit, state.requestDiv5Off);
    take(dividers, Div25OnBit, state.requestDiv25On);
    take(dividers, Div25OffBit, state.requestDiv25Off);
    take(dividers, Div125OnBit, state.requestDiv125On);
    take(dividers, Div125OffBit, state.requestDiv125Off);
    if (manualMode)
        dividers |= ManualLowBit;
    f[DividerRequests] = dividers;

    quint8 coefficients = 0;
    take(coefficients, CoefficientNoDividerBit, state.requestCoefficientNoDivider);
    take(coefficients, CoefficientDiv5Bit, state.requestCoefficientDiv5);
    take(coefficients, CoefficientDiv25Bit, state.requestCoefficientDiv25);
    take(coefficients, CoefficientDiv125Bit, state.requestCoefficientDiv125);
    f[CoefficientRequests] = coefficients;

    quint8 test = 0;
    take(test, TestStartBit, state.requestTestStart);
    take(test, TestStopBit, state.requestTestStop);
    if (manualMode)
        test |= ManualBit;
    take(test, MeasuringSwitchOnBit, state.requestMeasuringSwitchOn);
    take(test, MeasuringSwitchOffBit, state.requestMeasuringSwitchOff);
    f[TestRequests] = test;

    // The field has six bytes, so only the low 48 bits of the tick count travel.
    frame::write48(&f[EndTime], quint64(state.endTimeTicksToSend) & 0xFFFF'FFFF'FFFFull);
    frame::write16(&f[EndCode], state.endCodeToSend);
    frame::writeFloat(&f[CoefNoDivider], state.coefficientToSendNoDivider);
    frame::writeFloat(&f[CoefDiv5], state.coefficientToSendDiv5);
    frame::writeFloat(&f[CoefDiv25], state.coefficientToSendDiv25);
    frame::writeFloat(&f[CoefDiv125], state.coefficientToSendDiv125);
    // Acknowledges the record number held in the state; it fills bytes 60 and 61, the last ones
    // the checksum covers.
    frame::write16(&f[RecordAcknowledge], state.lastRecordNumber);
    // Has to stay last: a byte changed after sealing would no longer match the checksum.
    frame::seal(f.data());
    return f;
}

void sendControlFrame(StationState &state, bool manualMode, FrameSink &sink)
{
    sink.sendFrame(composeControlFrame(state, manualMode));
}
