#pragma once

#include <QtGlobal>

#include <array>
#include <deque>

// One stored measurement, with the switch state and coefficients it was taken
// with: the station converts a delivered code by the frame that carries it, so
// a record delivered after the dividers changed must still carry its own.
struct StoredRecord {
    quint16 number = 0;
    quint64 ticks = 0; // since the test started
    quint16 code = 0;
    quint8 switchStatus = 0;
    std::array<float, 4> coefficients{};
};

// The instrument's EEPROM of stored measurements, delivered oldest first.
class RecordMemory {
public:
    static constexpr int Capacity = 520;
    static constexpr int NearlyFullCount = Capacity * 8 / 10;

    // lastNumber: the number the previous record got; the next one follows it.
    explicit RecordMemory(quint16 lastNumber = 0);

    // Numbers the record and keeps it; when the memory is full the record is
    // lost, the overflow flag is raised and false returned.
    bool store(StoredRecord record);

    // The record being offered to the station, or null.
    const StoredRecord *oldest() const;

    // Drops the oldest record when the acknowledgement names it.
    bool release(quint16 acknowledged);

    int size() const { return int(m_records.size()); }
    bool nearlyFull() const { return size() >= NearlyFullCount; }
    bool overflowed() const { return m_overflowed; }
    void clearOverflow() { m_overflowed = false; }
    // After a restart: what waits keeps its numbers, the next record gets 1.
    void restartNumbering() { m_lastNumber = 0; }
    // Every record kept since power-up, delivered or not.
    quint32 storedTotal() const { return m_storedTotal; }

    // Byte 1 of the telemetry frame.
    quint8 statusByte() const;

private:
    std::deque<StoredRecord> m_records;
    quint16 m_lastNumber;
    quint32 m_storedTotal = 0;
    bool m_overflowed = false;
};
