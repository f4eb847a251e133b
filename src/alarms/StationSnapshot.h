#pragma once

#include "base/Verdict.h"

#include <QString>
#include <QtGlobal>

#include <optional>

struct StationState;

// What the alarms look at, taken once per check. Instrument fields are as last
// heard: a lost link keeps them, as the state record does.
struct StationSnapshot {
    bool linkAlive = false;
    // A telemetry frame has been decoded since start; until then the instrument
    // fields below say nothing.
    bool instrumentHeard = false;
    bool testRunning = false;
    int recordsWaiting = 0;
    bool memoryNearlyFull = false; // the instrument's 80 % flag
    bool memoryOverflow = false;
    bool bufferOverflow = false;
    qint64 measurementPeriodMs = 0; // 0: not known
    bool resultsFileChosen = false;
    // The last save of the results file failed and none has succeeded since.
    bool resultsSaveFailing = false;
    // When the last stored measurement was taken, on the monotonic clock of the
    // checks; empty when none has been taken since start.
    std::optional<qint64> lastMeasurementMs;
    // The operator pressed STOP since the last START: the test's end is theirs.
    bool stoppedByOperator = false;
    Verdict verdict = Verdict::NoData;
    bool verdictFinal = false; // the verdict above no longer changes with the data
    // Empty: the last name given still holds.
    QString objectName;
};

// What the session knows beside the state record.
struct SessionFacts {
    bool instrumentHeard = false;
    bool resultsSaveFailing = false;
    std::optional<qint64> lastMeasurementMs;
    bool stoppedByOperator = false;
    Verdict verdict = Verdict::NoData;
    bool verdictFinal = false;
    QString objectName;
};

StationSnapshot snapshotOf(const StationState &state, const SessionFacts &facts);
