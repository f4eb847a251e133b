#include "TestLifecycle.h"

#include "ResultsFile.h"
#include "ResultsLines.h"
#include "ResultsLog.h"

#include "link/ControlFrame.h"
#include "link/StationState.h"

void startTest(StationState &state, ResultsLog &log, ResultsFile &file, const TypedTask &fields, const QDateTime &now)
{
    log.clear();
    // Exactly one divider switched in (none for the lowest range), the others out.
    raiseRequest(state, state.rangeUsesDiv5 ? Request::Div5On : Request::Div5Off);
    raiseRequest(state, state.rangeUsesDiv25 ? Request::Div25On : Request::Div25Off);
    raiseRequest(state, state.rangeUsesDiv125 ? Request::Div125On : Request::Div125Off);
    for (const QString &line :
        headerLines(fields.objectName, fields.endVoltage, fields.endTime, fields.endTimeUnit, now))
        log.append(line);
    file.save();
    raiseRequest(state, Request::TestStart);
}

void stopTest(StationState &state, ResultsLog &log, const QDateTime &now)
{
    log.append(interruptionLine(now));
    // The file keeps the lines written before STOP; the interruption is not a measurement.
    state.resultsFileName.clear();
    raiseRequest(state, Request::TestStop);
    raiseRequest(state, Request::Div5Off);
    raiseRequest(state, Request::Div25Off);
    raiseRequest(state, Request::Div125Off);
}

bool endOfTestRule(StationState &state)
{
    if (state.testActive)
        state.newFileChosen = 0;
    if (state.eepromRecordCount != 0 || state.testActive || state.newFileChosen) {
        state.busyLatch = 1;
        return false;
    }
    state.resultsFileName.clear();
    const bool clearObjectName = state.busyLatch;
    state.busyLatch = 0;
    return clearObjectName;
}
