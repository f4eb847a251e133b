#pragma once

#include "ControlFrame.h"

#include <QtGlobal>

// The instrument's side of the receive path: bytes in, control frames out. The
// session serves it from its socket; tests, benchmarks and fuzzers from a script.
class LinkPort : public FrameSink {
public:
    // Never blocks; less than 1 when nothing arrived or the connection is closed.
    virtual qint64 receive(char *buffer, qint64 maxSize) = 0;
};
