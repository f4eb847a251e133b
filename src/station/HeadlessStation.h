#pragma once

#include "SettingsBinFile.h"
#include "StoreFeed.h"
#include "session/ConnectionControl.h"
#include "session/InstrumentSession.h"

#include "results/ResultsLog.h"

#include <QObject>

class OperatorPrompts;
class StationWatch;
struct StationState;

// The station without a window, for a machine with nobody at it: the same session
// from the same Settings.bin in the working directory (auto-connect, results file,
// the end of a test), the same analysis, alarms and journal, every journal line
// also on `eventsDescriptor` (standard output). There is no operator, so there is
// no START, STOP or manual mode; the instrument's own test is followed.
class HeadlessStation : public QObject, private SessionInputs {
    Q_OBJECT

public:
    // Reads the settings and the results file they name; messages go to `prompts`.
    HeadlessStation(StationState &state, int eventsDescriptor, OperatorPrompts &prompts,
        quint16 instrumentPort = ConnectionControl::InstrumentPort, QObject *parent = nullptr);

    InstrumentSession &session() { return m_session; }
    StationStore &store() { return m_storeFeed.store(); }
    // Written on the way out, as the window does when it closes.
    void saveSettings() override;
    const SettingsBin &settings() const { return m_settings; }

    // One line in the journal: the time in UTC, then the text.
    void journal(const QString &text);

private:
    QString instrumentAddress() const override { return m_settings.serverAddress; }
    bool autoConnect() const override { return m_settings.autoConnect; }
    bool manualModeSelected() const override { return false; }
    task::OperatorTask task() const override;
    void listenToStore();

    StationState &m_state;
    SettingsBinFile m_settingsFile;
    SettingsBin m_settings;
    LineListLog m_log;
    InstrumentSession m_session;
    StoreFeed m_storeFeed;
    StationWatch *m_watch = nullptr;
};

// The whole headless run: an event loop until SIGTERM, SIGINT or SIGHUP, then the
// settings are saved. Needs a QCoreApplication. Returns the exit code.
int runHeadlessStation();
