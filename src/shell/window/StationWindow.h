#pragma once

#include "shell/ConnectionControl.h"
#include "shell/InstrumentSession.h"
#include "shell/SettingsFile.h"
#include "shell/window/PanelApplier.h"

#include "panel/AccessCode.h"
#include "results/ChartColours.h"

#include <QWidget>

#include <memory>

class LocalAddressWatcher;
class ResultsLogView;
class OperatorPrompts;
class SelfDischargeChart;
class QCheckBox;
class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;
class QTimer;
struct StationState;

// The station's one window: it shows the instrument session and forwards the
// operator's intent to it. The session owns the link and the results file; the
// window owns the controls, the settings file and the 200 ms panel refresh.
class StationWindow : public QWidget, private SessionInputs {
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

    InstrumentSession &session() { return *m_session; }

    // Settings.bin.
    void saveSettings() override;
    StationSettings currentSettings() const;
    void applySettings(const StationSettings &values);
    QString workingDirectory() const { return m_settingsFile.workingDirectory(); }

    // One pass of the panel refresh; also run at once after a colour choice.
    void refreshPanel();
    void rebuildChart();

protected:
    // Closing saves the settings; nothing is sent to the instrument.
    void closeEvent(QCloseEvent *event) override;
    // The numeric fields' key filter; clicks on the colour panels.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // SessionInputs
    QString instrumentAddress() const override;
    bool autoConnect() const override;
    bool manualModeSelected() const override;

    void buildWindow();
    void buildStatusLine();
    void buildControlPage(QWidget *page);
    void buildChartPage(QWidget *page);
    void buildSettingsPage(QWidget *page);
    void wireControls();
    void startTest();
    void chooseColour(chart::ColourPanel panel);
    void saveChartPicture();
    void applyChartStyle();
    void showTelemetry(bool live);

    StationState &m_state;
    OperatorPrompts &m_prompts;
    SettingsFile m_settingsFile;
    PanelApplier m_panel;
    AccessCode m_accessCode; // loaded beside the settings file
    LocalAddressWatcher *m_localAddress = nullptr;
    ResultsLogView *m_log = nullptr;
    InstrumentSession *m_session = nullptr;
    QTimer *m_refreshTimer = nullptr;

    // The controls the window reads and writes; the panel refresh finds the rest by name.
    QTabWidget *PageControl = nullptr;
    QComboBox *ComboBoxURange = nullptr;
    QLineEdit *EditDCHSelfEndU = nullptr;
    QLineEdit *EditDCHSelfEndT = nullptr;
    QComboBox *ComboBoxDCHSelfEndT = nullptr;
    QLineEdit *EditOBJName = nullptr;
    QPlainTextEdit *MemoSelfRez = nullptr;
    SelfDischargeChart *ChartCHDCH = nullptr;
    QCheckBox *CheckBoxChartCHDCHPoins = nullptr;
    QFrame *PanelColorLineSeriesCHDCHU = nullptr;
    QFrame *PanelColor_ChartBackGround = nullptr;
    QFrame *PanelColor_ChartGrid = nullptr;
    QLineEdit *Edit_Server_IP = nullptr;
    QCheckBox *CheckBoxAutoConnect = nullptr;
    QRadioButton *RadioB_HAND = nullptr;
    QLineEdit *Edit_UScale = nullptr;
    QLineEdit *Edit_UScale5 = nullptr;
    QLineEdit *Edit_UScale25 = nullptr;
    QLineEdit *Edit_UScale125 = nullptr;
    QLabel *Label_Time = nullptr;
    QLabel *Label_OPERTime = nullptr;
};
