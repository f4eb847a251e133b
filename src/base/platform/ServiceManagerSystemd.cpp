#include "base/ServiceManager.h"

#include <systemd/sd-daemon.h>

namespace {

// sd_notify does nothing unless systemd started the program with a notification socket.
class SystemdManager final : public ServiceManager {
public:
    SystemdManager()
    {
        uint64_t usec = 0;
        if (sd_watchdog_enabled(0, &usec) > 0)
            m_watchdog = std::chrono::milliseconds(usec / 1000);
    }
    void ready() override { sd_notify(0, "READY=1"); }
    void stopping() override { sd_notify(0, "STOPPING=1"); }
    void status(const QString &text) override
    {
        QString line = text;
        line.replace(u'\n', u' ');
        sd_notify(0, ("STATUS=" + line.toUtf8()).constData());
    }
    void alive() override { sd_notify(0, "WATCHDOG=1"); }
    std::chrono::milliseconds watchdogInterval() const override { return m_watchdog; }

private:
    std::chrono::milliseconds m_watchdog{0};
};

} // namespace

std::unique_ptr<ServiceManager> systemServiceManager()
{
    return std::make_unique<SystemdManager>();
}
