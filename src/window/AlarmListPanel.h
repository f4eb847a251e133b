#pragma once

#include "alarms/AlarmEvent.h"

#include <QFrame>

class QLabel;
class QPushButton;
class QTreeWidget;

// The alarms still to be seen, in the banner's order, with their times, each
// acknowledged with one click on its own button, or all at once. A long text wraps
// in its row; the corner grip makes the list larger. Shown as a popup under the
// banner, or placed on a page as it is.
class AlarmListPanel : public QFrame {
    Q_OBJECT

public:
    static constexpr int DefaultWidth = 600;
    // Every kind of alarm at once, with room for their texts wrapped.
    static constexpr int DefaultHeight = 340;

    explicit AlarmListPanel(QWidget *parent = nullptr);

    void setAlarms(const QList<AlarmEntry> &entries);

    // As a popup under `anchor`, kept inside the anchor's window; it closes on a
    // click elsewhere and never holds the window up.
    void popUpBelow(QWidget *anchor);

signals:
    void acknowledgeRequested(AlarmKind kind);
    void acknowledgeAllRequested();

private:
    QTreeWidget *m_list = nullptr;
    QLabel *m_empty = nullptr;
    QPushButton *m_acknowledgeAll = nullptr;
};
