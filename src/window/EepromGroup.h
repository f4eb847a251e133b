#pragma once

#include "panel/PanelRefresh.h"

#include <QGroupBox>

class QLabel;
class QProgressBar;

// " Чип EEPROM ": the instrument's record memory, how full it is and its overflows.
class EepromGroup : public QGroupBox {
    Q_OBJECT

public:
    explicit EepromGroup(QWidget *page);

    void showPanel(const EepromView &view);

private:
    QLabel *m_count = nullptr;
    QLabel *m_percent = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_over80 = nullptr;
    QLabel *m_overflow = nullptr;
    QLabel *m_bufferOverflow = nullptr;
};
