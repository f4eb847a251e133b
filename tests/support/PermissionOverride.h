#pragma once

#include <QString>

// Root passes every permission check; for a test of a read-only folder it does
// without that while this lives. Nothing to do for anyone else. Windows does not
// refuse to write in a folder for its read-only attribute, so there it never holds
// (PermissionOverride_posix.cpp, PermissionOverride_windows.cpp).
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride();
    ~WithoutPermissionOverride();
    WithoutPermissionOverride(const WithoutPermissionOverride &) = delete;
    WithoutPermissionOverride &operator=(const WithoutPermissionOverride &) = delete;

    bool holds() const;
    // Why it does not hold, for QSKIP.
    static QString failureReason();

private:
    struct Saved;
    Saved *m_saved = nullptr;
};
