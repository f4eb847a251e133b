#pragma once

#include "link/Frame.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Finds the station's 64-byte frames in the byte stream by their checksum; a
// frame split across reads is put together, a damaged one skipped byte by byte.
class ControlFrameReader {
public:
    void feed(QByteArrayView bytes) { m_pending.append(bytes); }
    std::optional<frame::Bytes> next();
    void clear() { m_pending.clear(); }
    qsizetype bytesSkipped() const { return m_skipped; }

private:
    QByteArray m_pending;
    qsizetype m_skipped = 0;
};
