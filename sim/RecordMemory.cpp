/*
 * Keeps measurements in a numbered queue: store() appends at the back, and the front stays on
 * offer until release() is given its number.
 */
#include "RecordMemory.h"

#include "link/Frame.h"

RecordMemory::RecordMemory(quint16 lastNumber) : m_lastNumber(lastNumber) { }

bool RecordMemory::store(StoredRecord record)
{
    if (size() >= Capacity) {
        m_overflowed = true;
        // The number is not advanced, so a lost record leaves no gap.
        return false;
    }
    // 0 marks a live frame, so numbering wraps from 65535 to 1.
    m_lastNumber = m_lastNumber == 0xFFFF ? 1 : quint16(m_lastNumber + 1);
    record.number = m_lastNumber;
    m_records.push_back(record);
    ++m_storedTotal;
    return true;
}

const StoredRecord *RecordMemory::oldest() const
{
    return m_records.empty() ? nullptr : &m_records.front();
}

// A repeated or stale acknowledgement changes nothing.
bool RecordMemory::release(quint16 acknowledged)
{
    if (m_records.empty() || m_records.front().number != acknowledged)
        return false;
    m_records.pop_front();
    return true;
}

// The fullness bit follows the current size, from 416 records of 520; the overflow bit stays until
// clearOverflow().
quint8 RecordMemory::statusByte() const
{
    using namespace frame::telemetry;
    quint8 status = 0;
    if (nearlyFull())
        status |= Eeprom80PercentBit;
    if (m_overflowed)
        status |= EepromOverflowBit;
    return status;
}
