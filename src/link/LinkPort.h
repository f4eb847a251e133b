#pragma once

#include "ControlFrame.h"

#include <QString>
#include <QtGlobal>

// What the receive path needs of the window and the connection: bytes in,
// control frames out, and the few effects a telemetry frame has on the window.
// The window serves it for real; tests and benchmarks serve it from a script.
class LinkPort : public FrameSink {
public:
    // Never blocks; less than 1 when nothing arrived or the connection is closed.
    virtual qint64 receive(char *buffer, qint64 maxSize) = 0;
    virtual void setReconnectTimerEnabled(bool enabled) = 0;
    virtual bool manualModeSelected() const = 0;
    virtual void showDeviceClock(const QString &text) = 0;
    virtual void showOperatingHours(const QString &text) = 0;
    virtual void clearObjectName() = 0;
    // A stored measurement not taken before: append it when a results file is
    // chosen, save the results file, rebuild the chart.
    virtual void measurementTaken(long double days, double volts) = 0;
};
