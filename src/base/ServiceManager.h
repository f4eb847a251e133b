#pragma once

#include <QElapsedTimer>
#include <QString>

#include <chrono>
#include <memory>

// What a program run as a service tells the system that started it: that it is ready,
// that it stops, and, while its watchdog is on, that it still works. On a system
// without a service manager (or a program started by hand) every call does nothing.
class ServiceManager {
public:
    virtual ~ServiceManager() = default;

    virtual void ready() = 0;
    virtual void stopping() = 0;
    // One line the service manager shows beside the service's state.
    virtual void status(const QString &text) = 0;
    // The watchdog's ping: the service manager restarts a service that misses it.
    virtual void alive() = 0;
    // How often the watchdog wants a ping; zero when it is off.
    virtual std::chrono::milliseconds watchdogInterval() const = 0;
};

// The platform's: systemd's notifications where the build has libsystemd, else none.
std::unique_ptr<ServiceManager> systemServiceManager();

// Pings the watchdog from a path that runs often (the receive poll's tick, an event
// loop's timer) at most twice a watchdog interval, so the ping costs a clock read.
class WatchdogPinger {
public:
    explicit WatchdogPinger(ServiceManager &manager);
    void beat();
    bool enabled() const { return m_every.count() > 0; }

private:
    ServiceManager &m_manager;
    std::chrono::milliseconds m_every;
    QElapsedTimer m_sincePing;
};
