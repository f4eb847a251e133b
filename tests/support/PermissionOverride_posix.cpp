#include "PermissionOverride.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

struct WithoutPermissionOverride::Saved {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    bool dropped = false;
};

WithoutPermissionOverride::WithoutPermissionOverride()
{
    if (geteuid() != 0)
        return;
    m_saved = new Saved;
    if (syscall(SYS_capget, &m_saved->header, m_saved->data) != 0)
        return;
    __user_cap_data_struct reduced[2] = {m_saved->data[0], m_saved->data[1]};
    reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
    m_saved->dropped = syscall(SYS_capset, &m_saved->header, reduced) == 0;
}

WithoutPermissionOverride::~WithoutPermissionOverride()
{
    if (m_saved && m_saved->dropped)
        syscall(SYS_capset, &m_saved->header, m_saved->data);
    delete m_saved;
}

bool WithoutPermissionOverride::holds() const
{
    return geteuid() != 0 || (m_saved && m_saved->dropped);
}

QString WithoutPermissionOverride::failureReason()
{
    return QStringLiteral("running as root without a way to give up the permission override");
}
