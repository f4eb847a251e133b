#pragma once

#include <QString>

#include <cstdint>

// While it lives, no file of this process grows past `bytes`: every write beyond
// fails as on a full disk. POSIX has the file-size limit for it (FullDisk_posix.cpp);
// Windows has nothing alike, so there the test that needs it is skipped.
class FullDisk {
public:
    // Why a full disk cannot be made here; empty where it can.
    static QString unavailableReason();

    explicit FullDisk(std::int64_t bytes);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    // The disk has room again.
    void lift();

private:
    std::int64_t m_saved = -1;
    bool m_lifted = false;
};

#define SKIP_WITHOUT_FULL_DISK()                                                                                       \
    do {                                                                                                               \
        if (const QString reason = FullDisk::unavailableReason(); !reason.isEmpty())                                   \
            QSKIP(qPrintable(reason));                                                                                 \
    } while (false)
