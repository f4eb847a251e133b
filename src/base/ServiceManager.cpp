#include "ServiceManager.h"

WatchdogPinger::WatchdogPinger(ServiceManager &manager)
    : m_manager(manager), m_every(manager.watchdogInterval() / 2) { }

void WatchdogPinger::beat()
{
    if (m_every.count() <= 0)
        return;
    if (m_sincePing.isValid() && m_sincePing.elapsed() < m_every.count())
        return;
    m_manager.alive();
    m_sincePing.start();
}
