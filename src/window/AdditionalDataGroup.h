#pragma once

#include "panel/PanelRefresh.h"

#include <QGroupBox>

class QLabel;

// " Дополнительно ": the end of the test as set in the instrument, its clock, the
// update and measuring periods, its operating hours.
class AdditionalDataGroup : public QGroupBox {
    Q_OBJECT

public:
    explicit AdditionalDataGroup(QWidget *page);

    // The instrument's clock and operating hours, written by each decoded frame.
    void showDeviceClock(const QString &ticks);
    void showOperatingHours(const QString &hours);
    void showPanel(const AdditionalView &view);

private:
    QLabel *m_endCode = nullptr;
    QLabel *m_endTime = nullptr;
    QLabel *m_deviceClock = nullptr;
    QLabel *m_clockStep = nullptr;
    QLabel *m_measurePeriod = nullptr;
    QLabel *m_operatingHours = nullptr;
};
