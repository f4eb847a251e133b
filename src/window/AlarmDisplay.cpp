#include "AlarmDisplay.h"

#include "AlarmBanner.h"
#include "AlarmListPanel.h"
#include "AlarmSettingsGroup.h"
#include "DesktopNotifier.h"
#include "station/AlarmFeed.h"

#include <QTabBar>
#include <QTabWidget>

AlarmDisplay::AlarmDisplay(AlarmFeed &alarms, QTabWidget &pages, AlarmSettingsGroup &settings, QObject *parent)
    : QObject(parent), m_pages(pages)
{
    // Beside the tabs, in the room the fixed page control leaves them.
    m_banner = new AlarmBanner(&pages);
    const int room = pages.width() - pages.tabBar()->sizeHint().width() - 6;
    m_banner->setFixedSize(qMin(room, AlarmBanner::DefaultWidth), AlarmBanner::Height);
    pages.setCornerWidget(m_banner, Qt::TopRightCorner);
    m_banner->setVisible(false);
    m_list = new AlarmListPanel(pages.window());
    m_list->setVisible(false);
    m_notifier = new DesktopNotifier(this);

    AlarmCheckLoop &service = alarms.service();
    connect(&service, &AlarmCheckLoop::entriesChanged, this, [this](const QList<AlarmEntry> &entries) {
        m_banner->setAlarms(entries);
        m_list->setAlarms(entries);
        const bool waiting = std::any_of(entries.cbegin(), entries.cend(),
            [](const AlarmEntry &entry) { return entry.status != AlarmStatus::Acknowledged; });
        m_notifier->setAlarmsWaiting(waiting);
    });
    connect(&service, &AlarmCheckLoop::alarmEvent, m_notifier, &DesktopNotifier::notify);
    connect(m_banner, &AlarmBanner::clicked, this, &AlarmDisplay::openList);
    connect(m_list, &AlarmListPanel::acknowledgeRequested, &service, &AlarmCheckLoop::acknowledge);
    connect(m_list, &AlarmListPanel::acknowledgeAllRequested, &service, &AlarmCheckLoop::acknowledgeAll);
    connect(m_notifier, &DesktopNotifier::activated, this, [this] {
        QWidget *window = m_pages.window();
        window->showNormal();
        window->raise();
        window->activateWindow();
        openList();
    });

    settings.showSettings(alarms.settings());
    connect(&settings, &AlarmSettingsGroup::settingsChanged, &alarms, &AlarmFeed::setSettings);
    connect(&settings, &AlarmSettingsGroup::listRequested, this, &AlarmDisplay::openList);
}

void AlarmDisplay::openList()
{
    m_list->popUpBelow(m_banner->isVisible() ? static_cast<QWidget *>(m_banner) : m_pages.tabBar());
}
