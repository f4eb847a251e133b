#include "FullDisk.h"

QString FullDisk::unavailableReason()
{
    return QStringLiteral("Windows has no file-size limit of a process to stand in for a full disk");
}

FullDisk::FullDisk(std::int64_t bytes) : m_saved(bytes) { }
FullDisk::~FullDisk() = default;
void FullDisk::lift()
{
    m_lifted = true;
}
