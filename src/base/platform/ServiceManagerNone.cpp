#include "base/ServiceManager.h"

namespace {

class NoServiceManager final : public ServiceManager {
public:
    void ready() override { }
    void stopping() override { }
    void status(const QString &) override { }
    void alive() override { }
    std::chrono::milliseconds watchdogInterval() const override { return {}; }
};

} // namespace

std::unique_ptr<ServiceManager> systemServiceManager()
{
    return std::make_unique<NoServiceManager>();
}
