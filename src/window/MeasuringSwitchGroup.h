#pragma once

#include "SwitchRow.h"

#include "link/ControlFrame.h"

#include <QGroupBox>

// " Ключ измерения напряжения на Объекте ": the switch that puts the Object on the
// measuring input, closed and opened by hand in manual mode.
class MeasuringSwitchGroup : public QGroupBox {
    Q_OBJECT

public:
    explicit MeasuringSwitchGroup(QWidget *page);

    void showPanel(const SwitchView &view) { m_row.show(view); }

signals:
    void requestRaised(Request request);

private:
    SwitchRow m_row;
};
