#include "PermissionOverride.h"

struct WithoutPermissionOverride::Saved { };

WithoutPermissionOverride::WithoutPermissionOverride() = default;
WithoutPermissionOverride::~WithoutPermissionOverride() = default;

bool WithoutPermissionOverride::holds() const
{
    return false;
}

QString WithoutPermissionOverride::failureReason()
{
    return QStringLiteral("Windows writes in a folder whatever its read-only attribute says");
}
