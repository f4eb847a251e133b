#include "LocalAddressWatcher.h"

#include <QHostAddress>
#include <QHostInfo>

LocalAddressWatcher::LocalAddressWatcher(QObject *parent, const QString &hostName, std::chrono::milliseconds interval)
    : QObject(parent), m_hostName(hostName)
{
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &LocalAddressWatcher::lookUp);
}

LocalAddressWatcher::~LocalAddressWatcher()
{
    if (m_lookupRunning && m_pendingLookup != -1)
        QHostInfo::abortHostLookup(m_pendingLookup);
}

void LocalAddressWatcher::start()
{
    m_timer.start();
    lookUp();
}

void LocalAddressWatcher::stop()
{
    m_timer.stop();
}

void LocalAddressWatcher::lookUp()
{
    if (m_lookupRunning)
        return;
    const QString name = m_hostName.isEmpty() ? QHostInfo::localHostName() : m_hostName;
    m_lookupRunning = true;
    const int id = QHostInfo::lookupHost(name, this, &LocalAddressWatcher::takeResult);
    if (m_lookupRunning) // the answer may already have come, from the lookup cache
        m_pendingLookup = id;
}

void LocalAddressWatcher::takeResult(const QHostInfo &info)
{
    m_lookupRunning = false;
    m_pendingLookup = -1;
    QString address;
    for (const QHostAddress &candidate : info.addresses()) {
        if (candidate.protocol() == QAbstractSocket::IPv4Protocol) {
            address = candidate.toString();
            break;
        }
    }
    m_address = address;
    emit lookedUp(m_address);
}
