#include "FaultInjector.h"

#include <algorithm>

FaultInjector::FaultInjector(const FaultOptions &options) : m_options(options), m_random(options.seed) { }

QList<WireChunk> FaultInjector::prepare(const frame::Bytes &f)
{
    ++m_frames;
    QByteArray bytes(reinterpret_cast<const char *>(f.data()), frame::Size);
    const bool corrupt = m_options.badChecksumEvery > 0 && m_frames % quint64(m_options.badChecksumEvery) == 0;
    if (corrupt) {
        // The upper checksum byte stays right, so the lower one can only be wrong.
        bytes[frame::ChecksumOffset + 1] = char(bytes[frame::ChecksumOffset + 1] ^ 0x5A);
        ++m_corrupted;
    }
    const QByteArray noise = m_options.noiseBytes > 0 ? noiseBefore(bytes) : QByteArray();

    m_tail = (m_tail + noise + bytes).right(frame::Size - 1);

    if (!m_options.splitFrames)
        return {WireChunk{noise + bytes, 0, true, !corrupt}};
    const int cut = std::uniform_int_distribution<int>(1, frame::Size - 1)(m_random);
    return {WireChunk{noise + bytes.left(cut), 0},
        WireChunk{bytes.mid(cut), std::max(m_options.splitPauseMs, 0), true, !corrupt}};
}

// Noise that happens to hold a checksum-valid frame would swallow the real one
// behind it and make a fault test's outcome a matter of luck: such draws are
// redrawn. A receiver that skipped a damaged frame byte by byte also tries the
// positions inside it, so the bytes sent before the noise count too.
QByteArray FaultInjector::noiseBefore(const QByteArray &frame)
{
    std::uniform_int_distribution<int> byte(0, 255);
    QByteArray noise(m_options.noiseBytes, Qt::Uninitialized);
    for (;;) {
        for (char &c : noise)
            c = char(byte(m_random));
        const QByteArray stream = m_tail + noise + frame;
        const auto *data = reinterpret_cast<const quint8 *>(stream.constData());
        bool forged = false;
        for (qsizetype at = 0; at < m_tail.size() + noise.size() && !forged; ++at)
            forged = frame::isValid(data + at);
        if (!forged)
            return noise;
    }
}
