#pragma once

#include "SettingsBinFile.h"
#include "session/ConnectionControl.h"
#include "session/InstrumentSession.h"

#include <QObject>
#include <QString>

class EventJournal;
class OperatorPrompts;
class ResultsLog;
class StationStore;
class StationWatch;
class StoreFeed;
struct StationState;

// What a face (the window, or the headless station's standard output) adds to a
// station: the operator's side of it.
class StationFace {
public:
    virtual ~StationFace() = default;

    // What the session asks of the operator's side, at the moment it needs it.
    virtual QString instrumentAddress() const = 0;
    virtual bool autoConnect() const = 0;
    virtual bool manualModeSelected() const = 0;
    virtual task::OperatorTask task() const = 0;
    // The Object under test as the face holds it; the end of a test clears it.
    virtual QString testObjectName() const = 0;
    virtual void clearTestObjectName() = 0;

    // Settings.bin's values in the face's fields and back. The state record's part
    // (the chart's colours, the results file) is the station's.
    virtual void showSettings(const SettingsBin &values) = 0;
    virtual SettingsBin fieldSettings() const = 0;

    // Start-up steps of the face's own, in the station's order.
    virtual void settingsLoaded() { } // beside Settings.bin, before the results file
    virtual void firstStart() { } // there was no Settings.bin: the defaults are used
    virtual void resultsLoaded() { } // the results file read, before the alarms begin
};

// One station assembled from its directory (the current one at construction): the
// instrument session, Settings.bin and its copying to and from the state record, the
// store fed with the session's test, and what watches it (the journal, the live
// analysis, the alarms, Station.ini). The window and the headless station each build
// one and add their face.
//
// Built in this order: the session (a start-up message box runs the event loop, and
// the link's timers tick behind it), the store feed, the watch (before the results
// file is loaded, so the loaded log is analysed and its verdict journalled). start()
// then runs the start-up; the destructor ends it in the opposite order.
class Station : public QObject, private SessionInputs {
    Q_OBJECT

public:
    // `journalEcho`: a file descriptor every journal line is also written to (the
    // headless station's standard output), or -1.
    Station(StationState &state, ResultsLog &log, StationFace &face, OperatorPrompts &prompts,
        quint16 instrumentPort = ConnectionControl::InstrumentPort, int journalEcho = -1, QObject *parent = nullptr);
    // "станция остановлена", the watch (Station.ini written), the session, then the
    // store once it has what it was told.
    ~Station() override;

    // Settings.bin into the face and the state record, "станция запущена", the face's
    // own settings, the results file (the store resumes its test), the messages raised
    // so far, the face's view of the log, the alarms' first checks.
    void start();
    // The way out by the operator or a signal: Settings.bin and Station.ini written.
    void close();

    InstrumentSession &session() { return *m_session; }
    StoreFeed &storeFeed() { return *m_storeFeed; }
    StationStore &store();
    StationWatch &watch() { return *m_watch; }
    EventJournal &journal();
    QString directory() const { return m_directory; }

    // Settings.bin: the face's fields and the state record's part.
    void saveSettings() override;
    SettingsBin currentSettings() const;
    void applySettings(const SettingsBin &values);

    // One line in the journal: the time in UTC, then the text.
    void record(const QString &text);

private:
    // SessionInputs, answered by the face.
    QString instrumentAddress() const override { return m_face.instrumentAddress(); }
    bool autoConnect() const override { return m_face.autoConnect(); }
    bool manualModeSelected() const override { return m_face.manualModeSelected(); }
    task::OperatorTask task() const override { return m_face.task(); }

    StationState &m_state;
    ResultsLog &m_log;
    StationFace &m_face;
    QString m_directory;
    SettingsBinFile m_settingsFile;
    InstrumentSession *m_session = nullptr;
    StoreFeed *m_storeFeed = nullptr;
    StationWatch *m_watch = nullptr;
};
