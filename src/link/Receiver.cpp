#include "Receiver.h"

#include "LinkEvents.h"
#include "LinkPort.h"
#include "TelemetryDecoder.h"

#include <QScopedValueRollback>

#include <cstring>
#include <optional>

namespace {
LinkEvents nobodyListens;
}

Receiver::Receiver(StationState &state, LinkPort &port, LinkEvents *events)
    : m_state(state), m_port(port), m_events(events ? *events : nobodyListens)
{
}

void Receiver::receiveTick()
{
    if (m_inTick)
        return; // the bytes wait in the connection for the next tick
    const QScopedValueRollback guard(m_inTick, true);

    const quint64 epoch = m_connectionEpoch;
    for (int read = 0; read < ReadsPerTick; ++read) {
        const qint64 received = m_port.receive(reinterpret_cast<char *>(ReceiveBuffer.data()) + m_carry, ReadSize);
        if (received < 1)
            return;
        if (!scan(m_carry + int(qMin<qint64>(received, ReadSize)), epoch))
            return; // the rest came over a connection that is gone
        if (received < ReadSize)
            return; // nothing more waited
    }
}

bool Receiver::scan(int total, quint64 epoch)
{
    m_carry = 0;
    // The checksum window slides one byte per failed candidate, so a full read of
    // noise costs one addition per byte instead of 62.
    int position = 0;
    std::optional<quint32> sum;
    while (position + frame::Size <= total) {
        const quint8 *candidate = ReceiveBuffer.data() + position;
        if (!sum)
            sum = frame::checksum(candidate);
        if (candidate[frame::ChecksumOffset] == quint8(*sum >> 8) &&
            candidate[frame::ChecksumOffset + 1] == quint8(*sum & 0xFF)) {
            Q_ASSERT(frame::isValid(candidate));
            handleValidFrame(candidate, epoch);
            if (m_connectionEpoch != epoch)
                return false;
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
    return true;
}

void Receiver::handleValidFrame(const quint8 *frame, quint64 epoch)
{
    ++m_validFrames;
    const quint16 sequence = frame::read16(frame + frame::telemetry::Sequence);
    if (sequence <= m_state.lastSequence) {
        // A repeated or older frame, or the first one after the instrument restarted.
        m_state.lastSequence = sequence;
    } else if (frame[frame::TypeOffset] == frame::TelemetryType) {
        m_state.lastSequence = sequence;
        ++m_decodedFrames;
        m_events.frameDecoded(decodeTelemetry(m_state, frame, m_events));
    }
    // An answer belongs to its frame's connection, never to the next one.
    if (m_connectionEpoch != epoch)
        return;

    m_state.linkAlive = 1;
    m_state.watchdogCount = 0;
    m_events.linkHeard();
    m_events.answerDue();
    sendControlFrame(m_state, m_events.manualModeSelected(), m_port);
}

void Receiver::watchdogTick()
{
    if (m_state.watchdogCount >= WatchdogLimit) {
        m_state.watchdogCount = WatchdogLimit;
        m_state.linkAlive = 0;
        m_events.linkSilent();
    } else {
        ++m_state.watchdogCount;
    }
}

void Receiver::resetCarry()
{
    m_carry = 0;
    ++m_connectionEpoch;
}
