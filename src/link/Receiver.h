#pragma once

#include "Frame.h"
#include "StationState.h"

#include <QtGlobal>

#include <array>

class LinkEvents;
class LinkPort;

// The receive tick and the link watchdog. Every checksum-valid frame in the
// bytes that arrived is answered by exactly one control frame, in arrival
// order; a frame split between two reads is put together from the carried tail.
class Receiver {
public:
    static constexpr int ReadSize = StationState::ReceiveBufferSize;
    // A tick drains what waits, up to this many full reads: bounded work, and as
    // much as the connection holds ahead of the reader.
    static constexpr int ReadsPerTick = 8;
    static constexpr int WatchdogLimit = 25;

    // Without `events` nothing listens: every measurement counts as taken.
    Receiver(StationState &state, LinkPort &port, LinkEvents *events = nullptr);

    // The 5 ms tick, also run as bytes arrive: reads until nothing waits (at most
    // ReadsPerTick reads); every frame found in the carried tail and each read.
    void receiveTick();
    // The 100 ms tick: the link is lost after 25 ticks without a valid frame.
    void watchdogTick();
    // A connection that opens or closes starts with nothing carried over.
    void resetCarry();

    qsizetype carriedBytes() const { return m_carry; }
    quint64 validFrames() const { return m_validFrames; }
    quint64 decodedFrames() const { return m_decodedFrames; }

private:
    // False when the connection went while a frame was handled.
    bool scan(int total, quint64 epoch);
    void handleValidFrame(const quint8 *frame, quint64 epoch);

    StationState &m_state;
    LinkPort &m_port;
    LinkEvents &m_events;
    // The carried tail (fewer than 64 bytes) stands in front of each read.
    std::array<quint8, frame::Size - 1 + ReadSize> ReceiveBuffer{};
    int m_carry = 0;
    // Should anything handled for a frame ever run an event loop, a nested tick must
    // not overwrite the buffer in use.
    bool m_inTick = false;
    quint64 m_connectionEpoch = 0;
    quint64 m_validFrames = 0;
    quint64 m_decodedFrames = 0;
};
