#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QtGlobal>

#include <optional>

// What the station tells the store about a test, in the order it happens.

// How a test ended, as the station learnt it.
enum class EndReason {
    Instrument, // the instrument ended it: its end voltage or time reached
    Stop, // the operator's STOP
    Unknown, // the station did not see the end (it was away, or a new START came)
    Lost, // the instrument lost the test: power-cycled, back idle without its end condition met
};

// The database's words for an end reason: "instrument", "stop", "unknown", "lost".
QString endReasonKey(EndReason reason);
std::optional<EndReason> endReasonFromKey(const QString &key);

// START as the store keeps it. A null id is made by the store.
struct TestStart {
    QUuid id;
    QString objectName;
    QString taskText; // header line 2 whole: "Саморазряд до 1В или 1ч"
    QString resultsFilePath;
    QDateTime startedUtc;
};

// One stored measurement the instrument delivered, for the running test.
struct MeasurementRecord {
    quint16 recordNumber = 0; // the instrument's; wraps past 65535, so it is kept but never a key
    long double days = 0.0L; // instrument time since START (since its restart, after one)
    double volts = 0.0;
    QDateTime receivedUtc;
};

// A measurement is known by its test, its segment and its instrument time in whole
// clock ticks (0.000128 s). The instrument stores one measurement per period, so two
// measurements of one run of its clock never share a time, and the same measurement
// delivered twice always does. An instrument restarted in the middle of a test comes
// back with its clock at 0: what follows is the test's next segment.
constexpr long double TicksPerDay = 675000000.0L;
qint64 instrumentTicks(long double days);

// The verdict of a test's figures: "pass", "warning", "fail", "none".
enum class StoredVerdict { None, Pass, Warning, Fail };
QString verdictKey(StoredVerdict verdict);
std::optional<StoredVerdict> verdictFromKey(const QString &key);

// A test's limits and its latest analysis figures, as the station computes them.
// Rates in mV/day of loss; a missing value is one the station does not have.
struct TestFigures {
    std::optional<double> passLimit;
    std::optional<double> warningLimit;
    std::optional<double> rate; // k
    std::optional<double> rateLow; // its 95 % interval
    std::optional<double> rateHigh;
    StoredVerdict verdict = StoredVerdict::None;
    bool final = false; // a final verdict, which no longer changes
    std::optional<double> finalAtDays; // the test time it became final
    // The rest of the rules the figures were computed by, and by which revision of the
    // analysis; empty in a store older than these.
    std::optional<double> minimumTestDays;
    std::optional<double> settlingDays;
    std::optional<double> resolutionVolts;
    std::optional<int> modelRevision;
    QDateTime computedUtc; // invalid: when the store takes it

    friend bool operator==(const TestFigures &, const TestFigures &) = default;
};

// The station's link with its instrument: "live", "lost", "never" (not heard since the station started).
enum class LinkState { Never, Live, Lost };
QString linkStateKey(LinkState state);
std::optional<LinkState> linkStateFromKey(const QString &key);

// What the station is doing, for the lab's view of every station. The store adds the
// station's id, name and program version, the running test's id and its own backlog.
struct StationStatus {
    LinkState link = LinkState::Never;
    QDateTime lastFrameUtc; // invalid: none yet
    bool testRunning = false;
    int alarmsWaiting = 0; // alarms the operator has still to see
    QStringList alarmKinds; // their kinds' names ("link_lost", ...), most important first

    // Equal but for the last frame's time, which changes with every frame.
    bool sameBut(const StationStatus &other) const;
};

// An alarm's start, acknowledgement or end, or a journal line worth keeping: the
// events a lab page shows beside a test.
enum class StoreEventKind { AlarmStart, AlarmAck, AlarmEnd, Journal };
// "alarm_start", "alarm_ack", "alarm_end", "journal".
QString eventKindKey(StoreEventKind kind);
std::optional<StoreEventKind> eventKindFromKey(const QString &key);

struct StoreEvent {
    StoreEventKind kind = StoreEventKind::Journal;
    QDateTime atUtc; // invalid: when the store takes it
    QString alarm; // the alarm's kind name ("link_lost"); empty for a journal line
    QString text;
};
