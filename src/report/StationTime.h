#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <QTimeZone>

#include <limits>
#include <optional>

// Instants of a test. The header's start is the station PC's local wall clock at
// START, written without an offset; a measurement happened that start plus the
// instrument's elapsed time. The sum is taken in UTC and shown back in local time,
// so a daylight-saving change inside a test moves the offset, never the elapsed time.
class StationZone {
public:
    // The zone of the system the program runs on.
    static StationZone system();
    explicit StationZone(const QTimeZone &zone);

    QString id() const;
    // The instant, in milliseconds since 1970 UTC, of a wall-clock date and time; empty
    // when the zone skips that time (the hour the clocks go forward). A time the zone
    // passes twice (the hour they go back) is taken in standard time, the later one:
    // the header carries no offset to tell.
    std::optional<qint64> instantOf(const QDate &date, const QTime &time) const;
    // Seconds east of UTC at an instant, and the span around it with that same offset.
    struct Offset {
        int seconds = 0;
        qint64 validFrom = std::numeric_limits<qint64>::min(); // first instant with this offset
        qint64 validUntil = std::numeric_limits<qint64>::max(); // first instant after it
    };
    Offset offsetAt(qint64 utcMilliseconds) const;

private:
    StationZone() = default;
    std::optional<QTimeZone> m_zone; // empty: the local time as QDateTime knows it
};

// The instant of a measurement: the start plus its elapsed days, to the millisecond;
// empty when that lies beyond any calendar.
std::optional<qint64> instantAfter(qint64 startUtcMilliseconds, double elapsedDays);

// ISO 8601 local time with milliseconds and the offset, "2024-03-31T03:00:00.000+02:00".
// Keeps the offset's span and the last day's text, so a million stamps cost little.
class StampWriter {
public:
    explicit StampWriter(const StationZone &zone);
    // Appends the stamp; false, appending nothing, outside the years 1 to 9999.
    bool append(QByteArray &out, qint64 utcMilliseconds);
    QString text(qint64 utcMilliseconds);

private:
    StationZone m_zone;
    StationZone::Offset m_offset;
    bool m_offsetKnown = false;
    QByteArray m_offsetText;
    qint64 m_day = std::numeric_limits<qint64>::min();
    QByteArray m_dayText;
};
