#include "InstrumentRestarts.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr long double MillisecondsPerDay = 86400000.0L;
// Instrument times this close are the same moment: the resent record.
constexpr long double SameMomentDays = 1.0L / 86400.0L;
// The file keeps 8 decimals of a day; a placed record must read as later than the last.
constexpr long double SmallestStepDays = 1e-7L;
constexpr long double FileDecimals = 1e8L;
constexpr qint64 TicksPerSecond = 7812;
// A 48-bit clock wraps after 1,140 years: a clock near its top that comes back small wrapped.
constexpr qint64 ClockTop = qint64(1) << 47;

} // namespace

void InstrumentRestarts::begin(
    const QString &resultsFile, std::optional<long double> lastFileDays, std::optional<qint64> savedMs)
{
    if (m_offset.resultsFile != resultsFile)
        m_offset = {resultsFile, 0};
    m_lastFileDays = lastFileDays;
    m_lastSavedMs = savedMs;
    m_lastInstrumentDays =
        lastFileDays ? std::optional<long double>(*lastFileDays - m_offset.days) : std::optional<long double>();
    m_lastRecordNumber.reset();
    m_pending = false;
    m_placedOffset.reset();
}

void InstrumentRestarts::restore(const Offset &offset)
{
    m_offset = offset;
}

bool InstrumentRestarts::liveClock(qint64 ticks, bool following)
{
    const std::optional<qint64> last = std::exchange(m_lastClock, ticks);
    if (!following || !last || *last > ClockTop)
        return false;
    if (ticks + TicksPerSecond >= *last)
        return false;
    return !std::exchange(m_pending, true);
}

InstrumentRestarts::Placement InstrumentRestarts::place(long double instrumentDays, quint16 recordNumber, qint64 nowMs)
{
    Placement placement;
    const bool timeBack = m_lastInstrumentDays && instrumentDays + SameMomentDays < *m_lastInstrumentDays;
    // Numbers wrap from 65535 to 1: a number far below the last is the wrap, not a restart.
    const bool numberBack = m_lastRecordNumber && recordNumber < *m_lastRecordNumber &&
        *m_lastRecordNumber - recordNumber < 0x8000 && !(instrumentDays > *m_lastInstrumentDays + SameMomentDays);
    // The last record again, by its number and time: the resend of one saved before.
    const bool resend = m_lastRecordNumber && recordNumber == *m_lastRecordNumber && m_lastInstrumentDays &&
        instrumentDays <= *m_lastInstrumentDays + SameMomentDays &&
        instrumentDays + SameMomentDays >= *m_lastInstrumentDays;
    if ((timeBack || numberBack) && !m_pending) {
        m_pending = true;
        placement.noticed = true;
    }
    long double offset = m_offset.days;
    // A restart seen and this record's own time not past the last one's: it begins
    // the file's days after the restart.
    const bool behind = m_lastInstrumentDays && instrumentDays <= *m_lastInstrumentDays + SameMomentDays;
    if (m_pending && !resend && (timeBack || numberBack || behind)) {
        const long double last = m_lastFileDays.value_or(0);
        const long double gap =
            m_lastSavedMs ? std::max<long double>(0, (nowMs - *m_lastSavedMs) / MillisecondsPerDay) : 0;
        offset = last + std::max<long double>(0, gap - instrumentDays);
        if (offset + instrumentDays < last + SmallestStepDays)
            offset = last + SmallestStepDays - instrumentDays;
        // On the file's own grid of 8 decimals, so the instrument's steps keep their digits.
        offset = std::ceil(offset * FileDecimals) / FileDecimals;
        placement.newOffset = true;
    }
    m_placedOffset = offset;
    placement.offsetDays = offset;
    placement.fileDays = offset + instrumentDays;
    return placement;
}

void InstrumentRestarts::logged(long double instrumentDays, long double fileDays, quint16 recordNumber, qint64 nowMs)
{
    const bool renumbered = m_lastRecordNumber && recordNumber < *m_lastRecordNumber;
    if (m_placedOffset && *m_placedOffset != m_offset.days) {
        m_offset.days = *m_placedOffset;
        m_pending = false;
    } else if (renumbered) {
        m_pending = false; // numbers begun anew, times going on: nothing to move
    }
    m_placedOffset.reset();
    m_lastInstrumentDays = instrumentDays;
    m_lastFileDays = fileDays;
    m_lastSavedMs = nowMs;
    m_lastRecordNumber = recordNumber;
}

TestEnd judgeTestEnd(const TestEndFacts &facts)
{
    if (facts.lastInstrumentDays && facts.endSeconds && *facts.endSeconds > 0) {
        const double tolerance = std::max(1.0, facts.periodSeconds / 2);
        if (double(*facts.lastInstrumentDays) * 86400.0 >= *facts.endSeconds - tolerance)
            return TestEnd::ByInstrument;
    }
    if (facts.lastVolts && facts.endVolts) {
        const double step = std::max(0.002, facts.voltsPerCode);
        if (*facts.lastVolts <= *facts.endVolts + step)
            return TestEnd::ByInstrument;
    }
    return TestEnd::Lost;
}
