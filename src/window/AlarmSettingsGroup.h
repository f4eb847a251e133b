#pragma once

#include "alarms/AlarmSettings.h"

#include <QGroupBox>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// " Тревоги ": each alarm switched on or off and the three thresholds, as Station.ini
// holds them. A threshold that is not a number in its range turns red and is not
// taken; the alarms keep the last good value until it is mended.
class AlarmSettingsGroup : public QGroupBox {
    Q_OBJECT

public:
    explicit AlarmSettingsGroup(QWidget *parent = nullptr);

    // Fills the fields without emitting settingsChanged.
    void showSettings(const AlarmSettings &settings);
    // The fields' values over the last settings shown or sent; a field that does not
    // hold a good number keeps its last good value.
    AlarmSettings settings() const;

signals:
    // Every edit that leaves every field good and changes something.
    void settingsChanged(const AlarmSettings &settings);
    void listRequested();

private:
    void edited();
    void showProblems();

    std::array<QCheckBox *, AlarmKindCount> m_enabled{};
    QLineEdit *m_linkLostMinutes = nullptr;
    QLineEdit *m_noMeasurementPeriods = nullptr;
    QLineEdit *m_notSavedMinutes = nullptr;
    QLabel *m_problem = nullptr;
    QLabel *m_command = nullptr;
    AlarmSettings m_sent;
};
