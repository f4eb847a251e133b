#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// An instrument that restarts during a test (a power dip) comes back with its clock
// at 0, its record numbers from 1 and the test still running: its measurements' own
// times begin anew. The results file keeps one time line: after a restart the days
// go on from the last measurement before it, by as much as the PC's clock saw pass
// until the first one after it came (at least by that one's own instrument time), so
// the file's days never go back and every measurement keeps its place in order. The
// offset that makes instrument time into the file's days belongs to the results
// file and is kept by the station, so a station restarted after the instrument goes
// on with the same days.
class InstrumentRestarts {
public:
    struct Offset {
        QString resultsFile;
        long double days = 0; // added to the instrument's days of every later measurement
        friend bool operator==(const Offset &, const Offset &) = default;
    };

    // The results file the log belongs to now and its last measurement's days as
    // the file holds them; `savedMs`: when that measurement was saved, on the
    // monotonic clock, if this run saw it. A kept offset for another file is dropped.
    void begin(const QString &resultsFile, std::optional<long double> lastFileDays, std::optional<qint64> savedMs);
    // The offset the station kept from an earlier run.
    void restore(const Offset &offset);
    const Offset &offset() const { return m_offset; }

    // A live frame's clock while a test runs or a results file is open: true when it
    // went back, the first sign of a restart (before any record shows it).
    bool liveClock(qint64 ticks, bool following);

    // Where a record goes in the file. `noticed`: the restart shows first in this
    // record (its time or number went back).
    struct Placement {
        long double fileDays = 0;
        long double offsetDays = 0; // the offset that placed it
        bool noticed = false;
        bool newOffset = false; // the record begins the file's days after a restart
    };
    Placement place(long double instrumentDays, quint16 recordNumber, qint64 nowMs);
    // The record placed last is in the file (or was already): its times count now.
    void logged(long double instrumentDays, long double fileDays, quint16 recordNumber, qint64 nowMs);

    // The instrument's own time of the last record in the file, since its last restart.
    std::optional<long double> lastInstrumentDays() const { return m_lastInstrumentDays; }
    // A restart has been seen and the file's days already go on past it.
    bool restartPending() const { return m_pending; }

private:
    Offset m_offset;
    std::optional<long double> m_lastInstrumentDays;
    std::optional<long double> m_lastFileDays;
    std::optional<qint64> m_lastSavedMs;
    std::optional<quint16> m_lastRecordNumber;
    std::optional<qint64> m_lastClock;
    bool m_pending = false; // a restart seen; the next record begins the new offset
    std::optional<long double> m_placedOffset; // the offset the last placement used
};

// How a test the instrument ended by itself ended. It counts as the instrument's own
// end only when its end condition was plausibly met by the last measurement: the end
// time reached (the instrument's own test time, within half a period), or the voltage
// at or below the end voltage (within one code of the range). Otherwise the test was
// lost: the instrument restarted or forgot it.
enum class TestEnd { ByInstrument, Lost };

struct TestEndFacts {
    std::optional<long double> lastInstrumentDays; // the last record's test time
    std::optional<double> lastVolts;
    std::optional<double> endSeconds; // the instrument's end time
    std::optional<double> endVolts; // the task's end voltage
    double periodSeconds = 0; // the measurement period, 0 when not known
    double voltsPerCode = 0; // one code of the range in use
};
TestEnd judgeTestEnd(const TestEndFacts &facts);
