#include "StationSnapshot.h"

#include "link/Conversions.h"
#include "link/StationState.h"

#include <cmath>

StationSnapshot snapshotOf(const StationState &state, const SessionFacts &facts)
{
    StationSnapshot snapshot;
    snapshot.linkAlive = state.linkAlive != 0;
    snapshot.instrumentHeard = facts.instrumentHeard;
    snapshot.testRunning = state.testActive != 0;
    snapshot.recordsWaiting = state.eepromRecordCount;
    snapshot.memoryNearlyFull = state.eeprom80Percent != 0;
    snapshot.memoryOverflow = state.eepromOverflow != 0;
    snapshot.bufferOverflow = state.bufferOverflow != 0;
    // The period field is 32 bits of ticks: at most about 6.4 days.
    if (state.measurePeriodTicks > 0)
        snapshot.measurementPeriodMs =
            qint64(std::llround(double(state.measurePeriodTicks) * units::TickSeconds * units::MillisecondsPerSecond));
    snapshot.resultsFileChosen = !state.resultsFileName.isEmpty();
    // Without a results file there is nothing left to save.
    snapshot.resultsSaveFailing = facts.resultsSaveFailing && snapshot.resultsFileChosen;
    snapshot.lastMeasurementMs = facts.lastMeasurementMs;
    snapshot.stoppedByOperator = facts.stoppedByOperator;
    snapshot.verdict = facts.verdict;
    snapshot.verdictFinal = facts.verdictFinal;
    snapshot.objectName = facts.objectName;
    return snapshot;
}
