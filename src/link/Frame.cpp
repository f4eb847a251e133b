/*
 * Reads and writes the big-endian fields of a frame and its additive checksum. Callers fill the
 * fields first and seal() last; isValid() repeats the sum on arrival.
 */
#include "Frame.h"

#include <bit>
#include <numeric>

namespace frame {

quint16 checksum(const quint8 *frame)
{
    return quint16(std::accumulate(frame, frame + ChecksumSpan, 0u));
}

bool isValid(const quint8 *frame)
{
    // Needs all 64 bytes present; the frame type is not checked.
    const quint16 sum = checksum(frame);
    return frame[ChecksumOffset] == quint8(sum >> 8) && frame[ChecksumOffset + 1] == quint8(sum & 0xFF);
}

void seal(quint8 *frame)
{
    write16(frame + ChecksumOffset, checksum(frame));
}

quint64 readUnsigned(const quint8 *at, int byteCount)
{
    quint64 value = 0;
    for (int i = 0; i < byteCount; ++i)
        value = (value << 8) | at[i];
    return value;
}

void writeUnsigned(quint8 *at, int byteCount, quint64 value)
{
    // Fills from the last byte backwards; bits of the value beyond byteCount bytes are dropped.
    for (int i = byteCount - 1; i >= 0; --i) {
        at[i] = quint8(value & 0xFF);
        value >>= 8;
    }
}

float readFloat(const quint8 *at)
{
    return std::bit_cast<float>(read32(at));
}

void writeFloat(quint8 *at, float value)
{
    write32(at, std::bit_cast<quint32>(value));
}

} // namespace frame
