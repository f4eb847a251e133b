#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

class QHostInfo;

// The PC's own IPv4 address for the panel, resolved in the background: a slow or
// dead name service must never hold up the window. Keeps the first IPv4 address
// the host name resolved to at the last finished lookup; empty when none.
class LocalAddressWatcher : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds DefaultInterval{3000};

    // An empty host name means the PC's own, read anew for every lookup.
    explicit LocalAddressWatcher(QObject *parent = nullptr, const QString &hostName = QString(),
        std::chrono::milliseconds interval = DefaultInterval);
    ~LocalAddressWatcher() override;

    // Looks up at once, then every interval; a lookup still running is not doubled.
    void start();
    void stop();

    QString address() const { return m_address; }

signals:
    // After every finished lookup, whether the address changed or not.
    void lookedUp(const QString &address);

private:
    void lookUp();
    void takeResult(const QHostInfo &info);

    QString m_hostName;
    QString m_address;
    QTimer m_timer;
    bool m_lookupRunning = false;
    int m_pendingLookup = -1;
};
