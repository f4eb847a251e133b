#pragma once

#include "session/InstrumentSession.h"

// The operator's side of a session without a window: the address typed, the
// auto-connect box, the manual mode switch, the task as typed, and each request to
// save the settings.
class FakeSessionInputs : public SessionInputs {
public:
    task::OperatorTask typed;
    QString address;
    bool autoConnectOn = false;
    bool manualMode = false;
    int saves = 0;

    QString instrumentAddress() const override { return address; }
    bool autoConnect() const override { return autoConnectOn; }
    bool manualModeSelected() const override { return manualMode; }
    task::OperatorTask task() const override { return typed; }
    void saveSettings() override { ++saves; }
};
