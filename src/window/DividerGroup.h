#pragma once

#include "SwitchRow.h"

#include "link/ControlFrame.h"

#include <QGroupBox>

#include <array>

// " Делители напряжения на измерительном входе ": the 1:5, 1:25 and 1:125 dividers,
// each switched in and out by hand in manual mode.
class DividerGroup : public QGroupBox {
    Q_OBJECT

public:
    explicit DividerGroup(QWidget *page);

    void showPanel(const std::array<SwitchView, 3> &views);

signals:
    void requestRaised(Request request);

private:
    std::array<SwitchRow, 3> m_rows; // 1:5, 1:25, 1:125
};
