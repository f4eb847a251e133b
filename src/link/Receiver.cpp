#include "Receiver.h"

#include "LinkPort.h"
#include "TelemetryDecoder.h"

#include <QScopedValueRollback>

#include <cstring>
#include <optional>

Receiver::Receiver(StationState &state, LinkPort &port) : m_state(state), m_port(port) { }

void Receiver::receiveTick()
{
    if (m_inTick)
        return; // the bytes wait in the connection for the next tick
    const QScopedValueRollback guard(m_inTick, true);

    const qint64 received = m_port.receive(reinterpret_cast<char *>(ReceiveBuffer.data()) + m_carry, ReadSize);
    if (received < 1)
        return;
    const int total = m_carry + int(qMin<qint64>(received, ReadSize));
    m_carry = 0;

    // The checksum window slides one byte per failed candidate, so a full read of
    // noise costs one addition per byte instead of 62.
    const quint64 epoch = m_connectionEpoch;
    int position = 0;
    std::optional<quint32> sum;
    while (position + frame::Size <= total) {
        const quint8 *candidate = ReceiveBuffer.data() + position;
        if (!sum)
            sum = frame::checksum(candidate);
        if (candidate[frame::ChecksumOffset] == quint8(*sum >> 8) &&
            candidate[frame::ChecksumOffset + 1] == quint8(*sum & 0xFF)) {
            Q_ASSERT(frame::isValid(candidate));
            handleValidFrame(candidate);
            if (m_connectionEpoch != epoch)
                return; // the rest came over a connection that is gone
            position += frame::Size;
            sum.reset();
            continue;
        }
        *sum += candidate[frame::ChecksumSpan];
        *sum -= candidate[0];
        ++position;
    }

    m_carry = total - position;
    std::memmove(ReceiveBuffer.data(), ReceiveBuffer.data() + position, std::size_t(m_carry));
}

void Receiver::handleValidFrame(const quint8 *frame)
{
    ++m_validFrames;
    const quint16 sequence = frame::read16(frame + frame::telemetry::Sequence);
    if (sequence <= m_state.LastSequence) {
        // A repeated or older frame, or the first one after the instrument restarted.
        m_state.LastSequence = sequence;
    } else if (frame[frame::TypeOffset] == frame::TelemetryType) {
        m_state.LastSequence = sequence;
        ++m_decodedFrames;
        decodeTelemetry(m_state, frame, m_port);
    }

    m_state.LinkAlive = 1;
    m_state.WatchdogCount = 0;
    m_port.setReconnectTimerEnabled(false);
    SendControlFrame(m_state, m_port.manualModeSelected(), m_port);
}

void Receiver::watchdogTick()
{
    if (m_state.WatchdogCount >= WatchdogLimit) {
        m_state.WatchdogCount = WatchdogLimit;
        m_state.LinkAlive = 0;
        m_port.setReconnectTimerEnabled(true);
    } else {
        ++m_state.WatchdogCount;
    }
}

void Receiver::resetCarry()
{
    m_carry = 0;
    ++m_connectionEpoch;
}
