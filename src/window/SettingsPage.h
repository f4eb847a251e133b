#pragma once

#include "link/ControlFrame.h"
#include "panel/PanelRefresh.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class StartStopRow;

// Page "Настройки": the connection, manual mode and the instrument's hardware (the
// measuring switch, the three input dividers, the scale coefficients), its record
// memory and further figures.
class SettingsPage : public QWidget {
    Q_OBJECT

public:
    explicit SettingsPage(QWidget *parent = nullptr);

    QString instrumentAddress() const;
    void setInstrumentAddress(const QString &address);
    bool autoConnect() const;
    void setAutoConnect(bool on);
    QString password() const;
    bool manualModeSelected() const; // "Вручную"
    // Scale coefficients as typed, ADC units per volt: no divider, 1:5, 1:25, 1:125.
    std::array<QString, 4> coefficientTexts() const;
    void setCoefficientTexts(const std::array<QString, 4> &texts);

    // The instrument's clock and operating hours, written by each decoded frame.
    void showDeviceClock(const QString &ticks);
    void showOperatingHours(const QString &hours);

    void showPanel(const SettingsPageView &view, const StartStopView &startStop);
    // The store of tests and measurements in a few words; `why` as its tooltip, and
    // in red while there is a problem.
    void showStoreState(const QString &text, const QString &why, bool problem);

signals:
    void connectRequested();
    void disconnectRequested();
    void requestRaised(Request request);
    // The operator finished typing in "Пароль:" (Enter, or the field left).
    void passwordEntered();
    void startRequested();
    void stopRequested();

private:
    // A state label with its "Включить" and "Отключить" buttons.
    struct SwitchRow {
        QLabel *state = nullptr;
        QPushButton *on = nullptr;
        QPushButton *off = nullptr;
        void show(const SwitchView &view) const;
    };
    // A coefficient field, its "Задать" button and the instrument's present value.
    struct CoefficientColumn {
        QLineEdit *field = nullptr;
        QPushButton *set = nullptr;
        QLabel *present = nullptr;
        void show(const CoefficientView &view) const;
    };
    struct EepromGroup {
        QLabel *count = nullptr;
        QLabel *percent = nullptr;
        QProgressBar *progress = nullptr;
        QLabel *over80 = nullptr;
        QLabel *overflow = nullptr;
        QLabel *bufferOverflow = nullptr;
        void show(const EepromView &view) const;
    };
    struct AdditionalGroup {
        QLabel *endCode = nullptr;
        QLabel *endTime = nullptr;
        QLabel *deviceClock = nullptr;
        QLabel *clockStep = nullptr;
        QLabel *measurePeriod = nullptr;
        QLabel *operatingHours = nullptr;
        void show(const AdditionalView &view) const;
    };

    void buildConnection();
    void buildManualAccess();
    void buildMeasuringSwitch();
    void buildDividers();
    void buildEeprom();
    void buildCoefficients();
    void buildTestRun();
    void buildAdditional();
    void wireRequests();

    QLineEdit *m_instrumentAddress = nullptr;
    QLabel *m_pcAddress = nullptr;
    QPushButton *m_connect = nullptr;
    QPushButton *m_disconnect = nullptr;
    QCheckBox *m_autoConnect = nullptr;
    QLabel *m_storeState = nullptr;
    QLineEdit *m_password = nullptr;
    QRadioButton *m_automatic = nullptr;
    QRadioButton *m_manual = nullptr;
    SwitchRow m_measuringSwitch;
    std::array<SwitchRow, 3> m_dividers; // 1:5, 1:25, 1:125
    EepromGroup m_eeprom;
    QLabel *m_adcCode = nullptr;
    QLabel *m_volts = nullptr;
    std::array<CoefficientColumn, 4> m_coefficients; // no divider, 1:5, 1:25, 1:125
    StartStopRow *m_startStop = nullptr;
    AdditionalGroup m_additional;
};
