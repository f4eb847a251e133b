#pragma once

#include "shell/ConnectionControl.h"
#include "shell/SettingsFile.h"
#include "shell/window/PanelApplier.h"

#include "link/LinkPort.h"
#include "link/Receiver.h"
#include "panel/AccessCode.h"
#include "results/ChartColours.h"

#include <QWidget>

#include <memory>

class ClientSocket;
class LocalAddressWatcher;
class MemoResultsLog;
class OperatorPrompts;
class ResultsFile;
class ResultsLog;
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

// The station's one window, MF. It owns every control, the four timers and the
// instrument connection; each handler is one of its methods, named after the
// control and its event. Logic lives outside; this class only wires it to widgets.
class TMF : public QWidget, public LinkPort, private ConnectionFields {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 613;
    static constexpr int ClientHeight = 564;

    // Builds the window and runs the start-up steps: settings, results file, chart.
    // The port is the instrument's; tests pass their own server's.
    TMF(StationState &state, OperatorPrompts &prompts, quint16 instrumentPort = ConnectionControl::InstrumentPort,
        QWidget *parent = nullptr);
    ~TMF() override;

    void centreOnScreen();

    // The timers.
    void Timer_100HzTimer();
    void TimerRdrTimer();
    void TimerDTestTimer();
    void TimerConnectTimer();

    // The connection.
    void BConnectClick();
    void BDisconnectClick();

    // The test.
    void ButtonSTARTClick();
    void ButtonSTOPClick();
    void ButtonSelfRezFileClick();

    // One-shot requests for the next control frame.
    void ButtonKU_OnClick();
    void ButtonKU_OffClick();
    void ButtonDiv5_OnClick();
    void ButtonDiv5_OffClick();
    void ButtonDiv25_OnClick();
    void ButtonDiv25_OffClick();
    void ButtonDiv125_OnClick();
    void ButtonDiv125_OffClick();
    void Button_UScaleClick();
    void Button_UScale5Click();
    void Button_UScale25Click();
    void Button_UScale125Click();

    // The chart page.
    void PanelColorLineSeriesCHDCHUClick();
    void PanelColor_ChartBackGroundClick();
    void PanelColor_ChartGridClick();
    void CheckBoxChartCHDCHPoinsClick();
    void ButtonSaveChartCHDCHPctClick();

    // Settings.bin.
    void LoadSettings();
    void SaveSettings() override;
    StationSettings currentSettings() const;
    void applySettings(const StationSettings &values);
    QString WorkingDirectory() const { return m_settingsFile.WorkingDirectory(); }

    // The panel refresh, the results file and the chart.
    void RefreshPanel();
    void LoadResultsFile();
    void RebuildChart();

    ClientSocket &clientSocket() { return *m_clientSocket; }
    ResultsLog &resultsLog();
    Receiver &receiver() { return m_receiver; }

    // LinkPort: what the receive path asks of the window and the connection.
    qint64 receive(char *buffer, qint64 maxSize) override;
    void sendFrame(const frame::Bytes &bytes) override;
    void setReconnectTimerEnabled(bool enabled) override;
    bool manualModeSelected() const override;
    void showDeviceClock(const QString &text) override;
    void showOperatingHours(const QString &text) override;
    void clearObjectName() override;
    void measurementTaken(long double days, double volts) override;

protected:
    // FormClose: the settings are saved; nothing is sent to the instrument.
    void closeEvent(QCloseEvent *event) override;
    // Edit_KeyPress_Point on the six numeric fields; clicks on the colour panels.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // ConnectionFields
    QString serverAddress() const override;
    bool autoConnectChecked() const override;

    void buildWindow();
    void buildStatusLine();
    void buildControlPage(QWidget *page);
    void buildChartPage(QWidget *page);
    void buildSettingsPage(QWidget *page);
    void buildTimers();
    bool Edit_KeyPress_Point(QObject *sender, QKeyEvent *key);
    using Handler = void (TMF::*)();
    void runHandler(Handler handler);
    void chooseColour(chart::ColourPanel panel);
    void applyChartStyle();

    StationState &m_state;
    OperatorPrompts &m_prompts;
    SettingsFile m_settingsFile;
    ClientSocket *m_clientSocket = nullptr;
    ConnectionControl *m_connection = nullptr;
    Receiver m_receiver;
    PanelApplier m_panel;
    AccessCode m_accessCode; // loaded beside the settings file
    LocalAddressWatcher *m_localAddress = nullptr;
    MemoResultsLog *m_log = nullptr;
    std::unique_ptr<ResultsFile> m_resultsFile;

    // The controls the handlers read and write; the rest are found by name.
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
    QTimer *Timer_100Hz = nullptr;
    QTimer *TimerRdr = nullptr;
    QTimer *TimerDTest = nullptr;
    QTimer *TimerConnect = nullptr;
};
