#pragma once

#include <QtGlobal>

class LinkEvents;
struct StationState;

// Decodes one checksum-valid telemetry frame (type 1) into the state record:
// status bits, mode, averages, coefficients and counters; then the live branch
// (clock, clock step, ADC ring, operating hours) or, for a stored measurement
// not taken yet, the record branch; then the test flag and the record count peak.
// A stored measurement goes to `events`. True for a live frame.
bool decodeTelemetry(StationState &state, const quint8 *frame, LinkEvents &events);
