#pragma once

#include "panel/PanelRefresh.h"

#include <QObject>
#include <QRect>

class QLabel;
class QPushButton;
class QWidget;

// "Тестирование Объекта:", the test status, "Начать" and "Прекратить": every page
// has this row, so a test can be started and stopped from any of them.
class StartStopRow : public QObject {
    Q_OBJECT

public:
    // Object names and places inside the row's group; the status stands on the
    // caption's line at x 140.
    struct Layout {
        const char *captionName;
        QPoint caption;
        const char *statusName;
        int statusWidth;
        const char *startName;
        QRect start;
        const char *stopName;
        QRect stop;
    };

    StartStopRow(QWidget *group, const Layout &layout);

    void show(const StartStopView &view);

signals:
    void startRequested();
    void stopRequested();

private:
    QLabel *m_status;
    QPushButton *m_start;
    QPushButton *m_stop;
};
