#pragma once

#include <QtGlobal>

// What the receive path tells the station beyond the state record, and the one
// thing it asks. Every member has a quiet default, so a test listens only to what
// it checks.
class LinkEvents {
public:
    virtual ~LinkEvents() = default;

    // The operator's manual-mode selection, read for every control frame built.
    virtual bool manualModeSelected() const { return false; }
    // A checksum-valid frame arrived: the link is alive.
    virtual void linkHeard() { }
    // The watchdog found the link silent for its whole limit; repeated every tick.
    virtual void linkSilent() { }
    // A stored measurement not taken before. True when it is taken (logged, or there
    // is no results file to log it in): the instrument may then forget it. False
    // when it could not be kept: it is not acknowledged and comes again.
    // `recordNumber` is the instrument's (it wraps past 65535).
    virtual bool measurementTaken(long double days, double volts, quint16 recordNumber)
    {
        (void)days;
        (void)volts;
        (void)recordNumber;
        return true;
    }
    // After each decoded frame, before its answer goes out; `live` for a live
    // frame (clock and present voltage), false for a record frame.
    virtual void frameDecoded(bool live) { (void)live; }
    // Right before the answer to a valid frame is composed: the values it carries
    // from the operator's task are brought up to date.
    virtual void answerDue() { }
};
