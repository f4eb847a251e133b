#pragma once

#include <QByteArray>

// Sets the system's time zone for this process and the programs it starts, while it
// lives: TZ on POSIX. Windows takes its zone from its own settings and never from TZ,
// so there nothing is set and `took()` is false (SystemZone_posix.cpp, _windows.cpp).
class SystemZoneOverride {
public:
    explicit SystemZoneOverride(const QByteArray &ianaId);
    ~SystemZoneOverride();
    SystemZoneOverride(const SystemZoneOverride &) = delete;
    SystemZoneOverride &operator=(const SystemZoneOverride &) = delete;

    static bool possible();
    bool took() const { return possible(); }

private:
    QByteArray m_saved;
    bool m_wasSet = false;
};
