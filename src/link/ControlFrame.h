#pragma once

#include "Frame.h"

struct StationState;

// Something that takes one 64-byte frame towards the instrument: the socket,
// a test's recorder, the simulator's loopback.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual void sendFrame(const frame::Bytes &bytes) = 0;
};

// The operator's one-shot commands, each carried by one bit of the next control frame.
enum class Request {
    MeasuringSwitchOn,
    MeasuringSwitchOff,
    Div5On,
    Div5Off,
    Div25On,
    Div25Off,
    Div125On,
    Div125Off,
    CoefficientNoDivider,
    CoefficientDiv5,
    CoefficientDiv25,
    CoefficientDiv125,
    TestStart,
    TestStop,
};

// Raising a request that is already pending has no further effect.
void raiseRequest(StationState &state, Request request);

// Builds the answer to one telemetry frame and clears exactly the requests it carries.
frame::Bytes composeControlFrame(StationState &state, bool manualMode);

// Composes and hands the frame to the connection; the send's outcome is not looked at.
void sendControlFrame(StationState &state, bool manualMode, FrameSink &sink);
