#pragma once

#include "panel/PanelRefresh.h"

#include <QGroupBox>

class StartStopRow;

// " Управление тестированием Объекта ": the test run row every page repeats.
class TestRunGroup : public QGroupBox {
    Q_OBJECT

public:
    explicit TestRunGroup(QWidget *page);

    void showPanel(const StartStopView &view);

signals:
    void startRequested();
    void stopRequested();

private:
    StartStopRow *m_startStop = nullptr;
};
