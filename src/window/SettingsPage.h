#pragma once

#include "link/ControlFrame.h"
#include "panel/PanelRefresh.h"

#include <QWidget>

#include <array>

class AdditionalDataGroup;
class CoefficientGroup;
class ConnectionGroup;
class DividerGroup;
class EepromGroup;
class ManualAccessGroup;
class MeasuringSwitchGroup;
class TestRunGroup;

// Page "Настройки": the connection, manual mode and the instrument's hardware (the
// measuring switch, the three input dividers, the scale coefficients), its record
// memory and further figures, one group box each; the page lays them out and passes
// the panel refresh's view and the operator's requests between them and the window.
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
    // Why a red coefficient field that has the keyboard is red; empty otherwise.
    QString focusedFieldProblem() const;
    // "неверный код" beside the password until its text changes.
    void showWrongAccessCode();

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
    // One of the twelve buttons of manual mode, for the next control frame.
    void requestRaised(Request request);
    // The operator finished typing in "Пароль:" (Enter, or the field left).
    void passwordEntered();
    void startRequested();
    void stopRequested();

private:
    ConnectionGroup *m_connection = nullptr;
    ManualAccessGroup *m_access = nullptr;
    MeasuringSwitchGroup *m_measuringSwitch = nullptr;
    DividerGroup *m_dividers = nullptr;
    EepromGroup *m_eeprom = nullptr;
    CoefficientGroup *m_coefficients = nullptr;
    TestRunGroup *m_testRun = nullptr;
    AdditionalDataGroup *m_additional = nullptr;
};
