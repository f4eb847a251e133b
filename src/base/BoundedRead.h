#pragma once

#include "TextFile.h"

#include <QByteArray>

#include <optional>

namespace systemfile {

// Reads to the end, but never more than maxBytes: one byte past the limit tells a
// file that grew since its size was taken. `expected` sizes the buffer up front.
template<typename ReadSome>
std::optional<QByteArray> readAtMost(
    qint64 expected, qint64 maxBytes, textfile::ReadFailure &failure, ReadSome readSome)
{
    constexpr qint64 Chunk = 64 * 1024;
    QByteArray bytes;
    bytes.reserve(qsizetype(qBound<qint64>(0, expected, maxBytes) + 1));
    for (;;) {
        const qsizetype used = bytes.size();
        const qint64 room = qMin(maxBytes + 1 - used, qMax<qint64>(bytes.capacity() - used, Chunk));
        if (room <= 0) {
            failure.problem = textfile::ReadProblem::TooLarge;
            return std::nullopt;
        }
        bytes.resize(used + qsizetype(room));
        const qint64 got = readSome(bytes.data() + used, room);
        if (got < 0) {
            failure.problem = textfile::ReadProblem::Unreadable;
            return std::nullopt;
        }
        bytes.resize(used + qsizetype(got));
        if (got == 0)
            return bytes;
    }
}

} // namespace systemfile
