/*
 * Converts between the station's wall clock, instants in UTC milliseconds and ISO 8601 stamps.
 * StationZone answers which offset holds at an instant and for how long; StampWriter keeps that
 * offset and the text of the last day, so a run of neighbouring instants costs little more than
 * writing digits. Because of this kept state a StampWriter changes with each append(). Without a
 * QTimeZone, StationZone falls back on Qt's local time.
 */
#include "StationTime.h"

#include <QDateTime>

#include <cmath>

namespace {

constexpr qint64 MillisecondsPerDay = 86400000;
// The Julian day number of 1 January 1970, which turns days since the epoch into what QDate
// expects.
constexpr qint64 JulianDayOf1970 = 2440588;
// Past this many milliseconds from the start no calendar year below 10000 is left.
constexpr double LongestElapsed = 4e14;

qint64 floorDivide(qint64 value, qint64 divisor)
{
    // Integer division drops the fraction towards zero, so -1 ms would fall on day 0. Rounding
    // down gives day -1, and the time of day becomes 23:59:59.999.
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

void appendDigits(QByteArray &out, qint64 value, int digits)
{
    char text[24];
    // Filled from the last digit, which pads with zeros: 7 in two digits is "07". The value must
    // not be negative, and digits that do not fit the width are lost.
    for (int i = digits - 1; i >= 0; --i) {
        text[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(text, digits);
}

QByteArray offsetText(int seconds)
{
    QByteArray text(1, seconds < 0 ? '-' : '+');
    const int magnitude = std::abs(seconds);
    appendDigits(text, magnitude / 3600, 2);
    text += ':';
    appendDigits(text, magnitude / 60 % 60, 2);
    // Only local mean times of the nineteenth century have seconds in their offset.
    if (magnitude % 60 != 0) {
        // An offset of 9017 s gives 2 hours, 30 minutes and 17 seconds: "+02:30:17".
        text += ':';
        appendDigits(text, magnitude % 60, 2);
    }
    return text;
}

} // namespace

StationZone StationZone::system()
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (zone.isValid())
        return StationZone(zone);
    return StationZone();
}

StationZone::StationZone(const QTimeZone &zone) : m_zone(zone) { }

QString StationZone::id() const
{
    if (m_zone)
        return QString::fromUtf8(m_zone->id());
    return QStringLiteral("local");
}

std::optional<qint64> StationZone::instantOf(const QDate &date, const QTime &time) const
{
    const QDateTime wallClock = m_zone ? QDateTime(date, time, *m_zone) : QDateTime(date, time, Qt::LocalTime);
    // A wall-clock time that QDateTime holds invalid has no instant, and the caller must cope with
    // none.
    if (!wallClock.isValid())
        return std::nullopt;
    return wallClock.toMSecsSinceEpoch();
}

StationZone::Offset StationZone::offsetAt(qint64 utcMilliseconds) const
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(utcMilliseconds, Qt::UTC);
    Offset offset;
    // Without a zone the transitions are not known, so the offset is declared valid for this one
    // millisecond and a caller that keeps it has to ask again for the next instant.
    if (!m_zone) {
        offset.seconds = at.toLocalTime().offsetFromUtc();
        offset.validFrom = utcMilliseconds;
        offset.validUntil = utcMilliseconds + 1;
        return offset;
    }
    offset.seconds = m_zone->offsetFromUtc(at);
    // A zone without transitions keeps one offset for ever.
    if (!m_zone->hasTransitions())
        return offset;
    // previousTransition() looks strictly before its argument. The added millisecond makes a
    // transition exactly at this instant count as the start of the range, which includes validFrom
    // and excludes validUntil.
    const QTimeZone::OffsetData previous = m_zone->previousTransition(at.addMSecs(1));
    const QTimeZone::OffsetData next = m_zone->nextTransition(at);
    if (previous.atUtc.isValid())
        offset.validFrom = previous.atUtc.toMSecsSinceEpoch();
    if (next.atUtc.isValid())
        offset.validUntil = next.atUtc.toMSecsSinceEpoch();
    // A range that does not hold the instant itself cannot be relied on and shrinks to that
    // millisecond.
    if (offset.validFrom > utcMilliseconds || offset.validUntil <= utcMilliseconds) {
        offset.validFrom = utcMilliseconds;
        offset.validUntil = utcMilliseconds + 1;
    }
    return offset;
}

std::optional<qint64> instantAfter(qint64 startUtcMilliseconds, double elapsedDays)
{
    const double elapsed = elapsedDays * double(MillisecondsPerDay);
    // NaN, infinity and very long times must be stopped before llround(), whose result has to fit
    // 64 bits. 0.5 days passes as 43200000 ms.
    if (!std::isfinite(elapsed) || std::abs(elapsed) > LongestElapsed)
        return std::nullopt;
    return startUtcMilliseconds + std::llround(elapsed);
}

StampWriter::StampWriter(const StationZone &zone) : m_zone(zone) { }

bool StampWriter::append(QByteArray &out, qint64 utcMilliseconds)
{
    // The offset and its text are replaced together, so the stamp's digits and its suffix cannot
    // disagree.
    if (!m_offsetKnown || utcMilliseconds < m_offset.validFrom || utcMilliseconds >= m_offset.validUntil) {
        m_offset = m_zone.offsetAt(utcMilliseconds);
        m_offsetText = offsetText(m_offset.seconds);
        m_offsetKnown = true;
    }
    const qint64 local = utcMilliseconds + qint64(m_offset.seconds) * 1000;
    const qint64 day = floorDivide(local, MillisecondsPerDay);
    // The day is that of the local time, not of UTC. The year check comes before the kept text is
    // cleared, so a refused date leaves both `out` and the kept day unchanged.
    if (day != m_day) {
        const QDate date = QDate::fromJulianDay(JulianDayOf1970 + day);
        if (!date.isValid() || date.year() < 1 || date.year() > 9999)
            return false;
        m_dayText.clear();
        appendDigits(m_dayText, date.year(), 4);
        m_dayText += '-';
        appendDigits(m_dayText, date.month(), 2);
        m_dayText += '-';
        appendDigits(m_dayText, date.day(), 2);
        m_dayText += 'T';
        m_day = day;
    }
    // Between 0 and 86399999 even before 1970, since the day was rounded down. 3723004 is written
    // as 01:02:03.004.
    const qint64 ofDay = local - day * MillisecondsPerDay;
    out += m_dayText;
    appendDigits(out, ofDay / 3600000, 2);
    out += ':';
    appendDigits(out, ofDay / 60000 % 60, 2);
    out += ':';
    appendDigits(out, ofDay / 1000 % 60, 2);
    out += '.';
    appendDigits(out, ofDay % 1000, 3);
    out += m_offsetText;
    return true;
}

QString StampWriter::text(qint64 utcMilliseconds)
{
    QByteArray out;
    // An empty text stands for an instant that has no stamp.
    if (!append(out, utcMilliseconds))
        return {};
    return QString::fromLatin1(out);
}
