#pragma once

#include "StoreConnection.h"
#include "StoreTypes.h"

#include "results/ResultsDocument.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The lab's view: tests across stations, and one test read back whole, from the
// lab's database or from one station's archive. Blocking: for reports and tools,
// never for the session.

// A figure computed elsewhere (the self-discharge rate, a verdict), shown beside a test.
struct TestFigure {
    QString name;
    QString text;
};

struct TestSummary {
    QUuid id;
    QUuid stationId;
    QString stationName;
    QString objectName;
    QString taskText;
    QString resultsFilePath;
    QDateTime startedUtc;
    QDateTime endedUtc; // invalid while the test runs
    std::optional<EndReason> endReason;
    qint64 measurementCount = 0;
    std::optional<double> firstDays; // instrument time of the first measurement
    std::optional<double> firstVolts; // U0
    std::optional<double> lastVolts; // U now
    std::optional<double> lastDays; // instrument time of the last measurement: the test's length so far
    int segments = 0; // runs of the instrument's clock: more than one after the instrument restarted
    QDateTime lastMeasuredUtc; // when the last measurement was taken; invalid before version 2
    std::optional<TestFigures> storedFigures; // the station's own, when it stored them
    QList<TestFigure> figures; // from a FigureSource; empty without one
};

struct StoredMeasurement {
    qint64 instrumentTicks = 0;
    quint16 recordNumber = 0;
    double days = 0.0;
    double volts = 0.0;
    QDateTime receivedUtc;
    int segment = 0;
    QDateTime measuredUtc; // the test's start (or the segment's) plus its instrument time
};

struct StoredTest {
    TestSummary summary;
    QList<StoredMeasurement> measurements; // by segment, then instrument time: the results file's order
};

// A station as the lab sees it. Without a status row (a station of an older program,
// or a store of version 1) only the id and the name are known.
struct StoredStationStatus {
    QUuid stationId;
    QString stationName;
    bool reported = false; // a status row exists
    QString programVersion;
    LinkState link = LinkState::Never;
    QDateTime lastFrameUtc;
    bool testRunning = false;
    QUuid testId; // the test open in the station's store
    int alarmsWaiting = 0;
    QStringList alarmKinds;
    qint64 backlog = 0; // measurements waiting for the lab's database
    QDateTime updatedUtc; // when the station last said so
};

struct StoredEvent {
    QUuid id;
    QUuid stationId;
    QUuid testId; // null: no test
    QDateTime atUtc;
    StoreEventKind kind = StoreEventKind::Journal;
    QString alarm;
    QString text;
};

struct TestListFilter {
    QString objectContains; // case-insensitive part of the Object's name; empty: all
    std::optional<QDate> since; // tests started on this local date or later
};

class StoreReader;

// Adds figures to one listed test; may read the test's measurements through the reader.
using FigureSource = std::function<QList<TestFigure>(const TestSummary &summary, StoreReader &reader)>;

class StoreReader {
public:
    // "postgresql://user@host:port/db" for the lab's database, else an archive's path.
    explicit StoreReader(const QString &location);

    // Opens without changing anything: a database without the schema, or with a
    // newer one, is refused with a message.
    bool open(QString *error);

    // By start time; from the summary kept per test, never by counting measurements.
    std::optional<QList<TestSummary>> listTests(
        const TestListFilter &filter, QString *error, const FigureSource &figures = {});
    std::optional<StoredTest> readTest(const QUuid &id, QString *error);
    // Only the time and the voltage of the test's measurements from `fromDays` on, in
    // instrument time: what figures are computed from, at a fraction of readTest's cost.
    // A later segment's (after the instrument restarted) are all read.
    std::optional<QList<Measurement>> readMeasurements(const QUuid &id, double fromDays, QString *error);
    // Every station, by name, with its status row.
    std::optional<QList<StoredStationStatus>> listStations(QString *error);
    // The alarms and journal events of a test, in time order.
    std::optional<QList<StoredEvent>> readEvents(const QUuid &testId, QString *error);

    // The schema version of the open store (1 has no segments, figures, status or events).
    int schemaVersion() const { return m_version; }

private:
    std::optional<TestSummary> readSummary(const QUuid &id, QString *error);
    QString summaryColumns() const;

    QString m_location;
    ScopedConnection m_connection;
    int m_version = 0;
};
