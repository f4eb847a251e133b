#include "SystemZone.h"

#include <QtGlobal>

SystemZoneOverride::SystemZoneOverride(const QByteArray &ianaId)
    : m_saved(qgetenv("TZ")), m_wasSet(qEnvironmentVariableIsSet("TZ"))
{
    qputenv("TZ", ianaId);
}

SystemZoneOverride::~SystemZoneOverride()
{
    if (m_wasSet)
        qputenv("TZ", m_saved);
    else
        qunsetenv("TZ");
}

bool SystemZoneOverride::possible()
{
    return true;
}
