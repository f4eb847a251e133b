#pragma once

#include <QtGlobal>

class LinkPort;
struct StationState;

// Decodes one checksum-valid telemetry frame (type 1) into the state record:
// status bits, mode, averages, coefficients and counters; then the live branch
// (clock, clock step, ADC ring, operating hours) or, for a stored measurement
// not taken yet, the record branch; then the common tail (test flag, record
// count peak, idle reset). Window effects go through `port`.
void decodeTelemetry(StationState &state, const quint8 *frame, LinkPort &port);
