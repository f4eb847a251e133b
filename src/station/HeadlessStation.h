#pragma once

#include "Station.h"

#include "results/ResultsLog.h"

#include <QObject>

class OperatorPrompts;
class StationStore;
struct StationState;

// The station without a window, for a machine with nobody at it: the same station
// from the same Settings.bin in the working directory (auto-connect, results file,
// the end of a test), the same analysis, alarms and journal, every journal line
// also on `eventsDescriptor` (standard output), with the store's state when its kind
// changes (the window shows it on a label). There is no operator, so there is no
// START, STOP or manual mode; the instrument's own test is followed, with the task
// Settings.bin holds.
class HeadlessStation : public QObject, private StationFace {
    Q_OBJECT

public:
    // Reads the settings and the results file they name; messages go to `prompts`.
    HeadlessStation(StationState &state, int eventsDescriptor, OperatorPrompts &prompts,
        quint16 instrumentPort = ConnectionControl::InstrumentPort, QObject *parent = nullptr);

    InstrumentSession &session() { return m_station.session(); }
    StationStore &store() { return m_station.store(); }
    // Written on the way out, as the window does when it closes.
    void saveSettings() { m_station.saveSettings(); }
    void close() { m_station.close(); }
    const SettingsBin &settings() const { return m_settings; }

    // One line in the journal: the time in UTC, then the text.
    void journal(const QString &text) { m_station.record(text); }

private:
    // StationFace: Settings.bin's values are the operator's side.
    QString instrumentAddress() const override { return m_settings.serverAddress; }
    bool autoConnect() const override { return m_settings.autoConnect; }
    bool manualModeSelected() const override { return false; }
    task::OperatorTask task() const override;
    QString testObjectName() const override { return m_settings.objectName; }
    void clearTestObjectName() override { m_settings.objectName.clear(); }
    void showSettings(const SettingsBin &values) override { m_settings = values; }
    SettingsBin fieldSettings() const override { return m_settings; }
    void resultsLoaded() override;

    SettingsBin m_settings;
    LineListLog m_log;
    Station m_station;
};

// The whole headless run: an event loop until SIGTERM, SIGINT or SIGHUP, then the
// settings are saved. Needs a QCoreApplication. Returns the exit code.
int runHeadlessStation();
