#pragma once

#include <QDateTime>
#include <QString>

class ResultsFile;
class ResultsLog;
struct StationState;

// The task as the operator typed it, copied into the header without conversion.
struct TypedTask {
    QString objectName;
    QString endVoltage; // volts, as typed
    QString endTime; // in its unit, as typed
    QString endTimeUnit; // "с", "мин", "ч", "сут", "нед", "мес" or "лет"
};

// START: a new log with its header, written to the results file, and the divider
// and start requests for the next control frame. The instrument runs the test; the
// caller saves the settings afterwards.
void startTest(StationState &state, ResultsLog &log, ResultsFile &file, const TypedTask &fields, const QDateTime &now);

// STOP: the interruption line on screen only, the results file closed, the stop
// request with all dividers off. The caller saves the settings afterwards.
void stopTest(StationState &state, ResultsLog &log, const QDateTime &now);

// After each decoded telemetry frame. A running test keeps the file just chosen; an
// idle instrument with every record delivered ends the test on the station's side:
// the results file name goes, and once per busy period the Object name with it.
// True when the Object name is to be cleared now.
bool endOfTestRule(StationState &state);
