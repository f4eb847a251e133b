/*
 * Slides a frame-sized window over the pending bytes, one valid frame per call.
 */
#include "ControlFrameReader.h"

#include <algorithm>

std::optional<frame::Bytes> ControlFrameReader::next()
{
    qsizetype at = 0;
    std::optional<frame::Bytes> found;
    for (; at + frame::Size <= m_pending.size(); ++at) {
        const auto *candidate = reinterpret_cast<const quint8 *>(m_pending.constData() + at);
        if (frame::isValid(candidate)) {
            found.emplace();
            std::copy_n(candidate, frame::Size, found->begin());
            break;
        }
    }
    m_skipped += at;
    // Without a match up to 63 bytes stay, as they may begin a frame.
    m_pending.remove(0, found ? at + frame::Size : at);
    return found;
}
