#include "FullDisk.h"

#include <csignal>
#include <sys/resource.h>
#include <utility>

QString FullDisk::unavailableReason()
{
    return QString();
}

FullDisk::FullDisk(std::int64_t bytes)
{
    // A write past the limit fails with EFBIG instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    m_saved = std::int64_t(limit.rlim_cur);
    limit.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

FullDisk::~FullDisk()
{
    lift();
}

void FullDisk::lift()
{
    if (std::exchange(m_lifted, true))
        return;
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(m_saved);
    setrlimit(RLIMIT_FSIZE, &limit);
}
