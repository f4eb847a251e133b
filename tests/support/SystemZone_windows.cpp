#include "SystemZone.h"

SystemZoneOverride::SystemZoneOverride(const QByteArray &) { }
SystemZoneOverride::~SystemZoneOverride() = default;

bool SystemZoneOverride::possible()
{
    return false;
}
