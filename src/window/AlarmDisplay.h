#pragma once

#include "alarms/AlarmPresentation.h"

#include <QObject>

class AlarmBanner;
class AlarmListPanel;
class AlarmSettingsGroup;
class DesktopNotifier;
class QTabWidget;
class AlarmFeed;

// The alarms on the window: the banner beside the page tabs, the list it opens
// (one click acknowledges), the desktop notice of each start, and the alarm
// settings group, whose changes the alarms take at once and Station.ini a moment later.
class AlarmDisplay : public QObject {
    Q_OBJECT

public:
    AlarmDisplay(AlarmFeed &alarms, QTabWidget &pages, AlarmSettingsGroup &settings, QObject *parent = nullptr);

    AlarmListPanel &list() const { return *m_list; }
    AlarmBanner &banner() const { return *m_banner; }
    DesktopNotifier &notifier() const { return *m_notifier; }
    // The list as a popup under the banner, or under the page tabs while the banner is hidden.
    void openList();

private:
    QTabWidget &m_pages;
    AlarmBanner *m_banner = nullptr;
    AlarmListPanel *m_list = nullptr;
    DesktopNotifier *m_notifier = nullptr;
};
