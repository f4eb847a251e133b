#pragma once

#include "analysis/AnalysisSettings.h"
#include "analysis/SelfDischargeFigures.h"

#include <QObject>

#include <functional>

class EventJournal;
class InstrumentSession;
class AlarmFeed;
class SessionEvents;
class StationIniWriter;
class StationStore;
class LiveAnalysis;

// What watches a session besides the operator, the part of a Station both faces share:
// the event journal (station.log), the analysis of the test in the results log with
// its verdict, and the alarms. Built right after the session, before the results file
// is loaded, so the loaded log is analysed and its verdict journalled.
class StationWatch : public QObject {
    Q_OBJECT

public:
    // `objectName`: the Object's name as the operator's side holds it now.
    // `journalEcho`: a file descriptor every journal line is also written to (the
    // headless station's standard output), or -1.
    StationWatch(InstrumentSession &session, const QString &stationDirectory, std::function<QString()> objectName,
        int journalEcho = -1, QObject *parent = nullptr);
    ~StationWatch() override;

    // Once the start-up is done: the alarms begin their checks.
    void start();
    // The store's events in the journal.
    void followStore(StationStore &store);

    EventJournal &journal() { return *m_journal; }
    LiveAnalysis &analysis() { return *m_analysis; }
    AlarmFeed &alarms() { return *m_alarms; }

    // The operator's window, limits and chart flag: used at once, written to
    // Station.ini a moment after the last change.
    void setAnalysisSettings(const AnalysisSettings &settings);
    // Writes the preferences still waiting (closing).
    void flushSettings();

signals:
    // Station.ini could not be written; its text for the operator.
    void settingsNotSaved(const QString &message);

private:
    void verdictChanged(const AnalysisFigures &figures);
    void settingsWritten(bool written);

    QString m_directory;
    EventJournal *m_journal = nullptr;
    SessionEvents *m_events = nullptr;
    LiveAnalysis *m_analysis = nullptr;
    StationIniWriter *m_analysisSaver = nullptr;
    AlarmFeed *m_alarms = nullptr;
    bool m_journalledFinal = false;
    bool m_journalledRevision = false;
};
