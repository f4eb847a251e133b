#pragma once

#include "ConnectionControl.h"
#include "InstrumentSession.h"
#include "SettingsFile.h"
#include "StoreFeed.h"

#include "results/ResultsLog.h"

#include <QObject>
#include <QTextStream>
#include <QTimer>

class OperatorPrompts;
struct StationState;

// The station without a window, for a machine with nobody at it: the same session
// from the same Settings.bin in the working directory (auto-connect, results file,
// the end of a test), one line per event on `events`. There is no operator, so
// there is no START, STOP or manual mode; the instrument's own test is followed.
class HeadlessStation : public QObject, private SessionInputs {
    Q_OBJECT

public:
    static constexpr int RefreshMs = 200;

    // Reads the settings and the results file they name; messages go to `prompts`.
    HeadlessStation(StationState &state, QTextStream &events, OperatorPrompts &prompts,
        quint16 instrumentPort = ConnectionControl::InstrumentPort, QObject *parent = nullptr);

    InstrumentSession &session() { return m_session; }
    StationStore &store() { return m_storeFeed.store(); }
    // Written on the way out, as the window does when it closes.
    void saveSettings() override;
    const StationSettings &settings() const { return m_settings; }

    // One line: the time in UTC, then the text.
    void event(const QString &text);

private:
    QString instrumentAddress() const override { return m_settings.serverAddress; }
    bool autoConnect() const override { return m_settings.autoConnect; }
    bool manualModeSelected() const override { return false; }
    void refreshTaskValues();
    void listen();
    void listenToStore();

    StationState &m_state;
    QTextStream &m_events;
    SettingsFile m_settingsFile;
    StationSettings m_settings;
    LineListLog m_log;
    InstrumentSession m_session;
    StoreFeed m_storeFeed;
    QTimer m_refresh;
};

// The whole headless run: an event loop until SIGTERM, SIGINT or SIGHUP, then the
// settings are saved. Needs a QCoreApplication. Returns the exit code.
int runHeadlessStation();
