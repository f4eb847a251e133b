#pragma once

#include "session/ConnectionControl.h"
#include "session/InstrumentSession.h"
#include "station/Station.h"

#include "chart/ChartColours.h"
#include "panel/AccessCode.h"
#include "panel/PanelRefresh.h"

#include <QWidget>

#include <memory>
#include <optional>

class AlarmDisplay;
class AlarmSettingsGroup;
class AnalysisPage;
class ChartPage;
class ControlPage;
class LocalAddressWatcher;
class OperatorPrompts;
class QTabWidget;
class QTimer;
class ResultsLogView;
class ResultsReports;
class SettingsPage;
class StationWatch;
class StatusLine;
class StoreFeed;
struct StoreStatus;
struct StationState;

// The station's one window, the face of a Station: it shows the instrument session
// and forwards the operator's intent to it. The station owns the session (the link
// and the results file), Settings.bin, the journal, the analysis, the alarms and the
// store; the window owns the pages, their fields (what the station reads as the
// operator's side) and the 200 ms panel refresh.
class StationWindow : public QWidget, private StationFace {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 613;
    static constexpr int ClientHeight = 564;
    static constexpr int RefreshMs = 200;

    // Builds the window and runs the start-up steps: settings, results file, chart.
    // The port is the instrument's; tests pass their own server's.
    StationWindow(StationState &state, OperatorPrompts &prompts,
        quint16 instrumentPort = ConnectionControl::InstrumentPort, QWidget *parent = nullptr);
    ~StationWindow() override;

    void centreOnScreen();

    InstrumentSession &session();
    StoreFeed &storeFeed();
    ControlPage &controlPage() const { return *m_controlPage; }
    ChartPage &chartPage() const { return *m_chartPage; }
    SettingsPage &settingsPage() const { return *m_settingsPage; }
    AnalysisPage &analysisPage() const { return *m_analysisPage; }
    // The analysis, the alarms and the journal of this station.
    StationWatch &watch() const;
    AlarmDisplay &alarmDisplay() const { return *m_alarmDisplay; }
    ResultsReports &reports() const { return *m_reports; }

    // Settings.bin.
    void saveSettings();
    SettingsBin currentSettings() const;
    void applySettings(const SettingsBin &values);
    QString workingDirectory() const;

    // One pass of the panel refresh; also run at once after a colour choice.
    void refreshPanel();
    void rebuildChart();
    StatusLine &statusLine() const { return *m_statusLine; }

    // Closes without asking, as a signal (SIGTERM, Ctrl+C) does.
    void closeUnasked();

protected:
    // Closing saves the settings; nothing is sent to the instrument. While the
    // instrument runs a test the operator is asked first.
    void closeEvent(QCloseEvent *event) override;

private:
    // StationFace
    QString instrumentAddress() const override;
    bool autoConnect() const override;
    bool manualModeSelected() const override;
    task::OperatorTask task() const override;
    QString testObjectName() const override;
    void clearTestObjectName() override;
    void showSettings(const SettingsBin &values) override;
    SettingsBin fieldSettings() const override;
    void settingsLoaded() override;
    void firstStart() override;
    void resultsLoaded() override;

    void buildPages();
    void wirePages();
    void wireSession();
    void wireWatch();
    void journalOperator(const PanelView &view);
    PanelInputs panelInputs() const;
    void showPanel(const PanelView &view);
    void startTest();
    void stopTest();
    void raiseRequest(Request request);
    void showSaveFailing(const QString &path, const QString &reason);
    void chooseColour(chart::ColourPanel panel);
    void saveChartPicture();
    void showTelemetry(bool live);
    void showStoreState(const StoreStatus &status);

    StationState &m_state;
    OperatorPrompts &m_prompts;
    AccessCode m_accessCode; // of manual mode; loaded beside the settings file
    LocalAddressWatcher *m_localAddress = nullptr;
    QTabWidget *m_pages = nullptr;
    ControlPage *m_controlPage = nullptr;
    ChartPage *m_chartPage = nullptr;
    SettingsPage *m_settingsPage = nullptr;
    AnalysisPage *m_analysisPage = nullptr;
    AlarmSettingsGroup *m_alarmSettings = nullptr;
    std::unique_ptr<StatusLine> m_statusLine;
    ResultsLogView *m_resultsLog = nullptr;
    Station *m_station = nullptr;
    QTimer *m_refreshTimer = nullptr;
    AlarmDisplay *m_alarmDisplay = nullptr;
    ResultsReports *m_reports = nullptr;
    bool m_manualMode = false; // as the last pass showed it
    bool m_closeUnasked = false;
    bool m_fillCoefficients = false; // the next live frame shows the instrument's coefficients
    std::optional<QString> m_passwordToJudge; // typed, its answer not yet journalled
    QString m_passwordJudged;
};
