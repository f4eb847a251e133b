#pragma once

#include "LabData.h"

#include <functional>
#include <memory>

// Everything the lab's page reads, behind one small interface: the store's tables as
// the stations keep them, read only. One reader is one connection and belongs to the
// thread that opened it. Blocking: never on the server's thread for what may be long.
class LabReader {
public:
    virtual ~LabReader() = default;

    // Opens without changing anything; a store without the schema, or with a newer
    // one, is refused with a message.
    virtual bool open(QString *error) = 0;
    // Whether the stations write status rows (link, alarms, backlog) to this store.
    virtual bool keepsStatus() const = 0;

    // Every station, its status and its latest test with its stored figures.
    virtual std::optional<QList<LabStation>> stations(QString *error) = 0;
    // Tests by start, newest first.
    virtual std::optional<QList<TestSummary>> tests(const LabTestFilter &filter, QString *error) = 0;
    virtual std::optional<TestSummary> test(const QUuid &id, QString *error) = 0;
    // The figures the station stored for the test; an empty LabTestFigures without any.
    virtual std::optional<LabTestFigures> storedFigures(const QUuid &id, QString *error) = 0;
    // The measurements the analysis window may hold: those from `fromDays` on (all of
    // them for a negative value), in time.
    virtual std::optional<QList<Measurement>> windowMeasurements(const QUuid &id, double fromDays, QString *error) = 0;
    // The test's measurements after the cursor, in time; `last` is moved to the last read.
    virtual std::optional<QList<ChartPoint>> points(const QUuid &id, PointCursor *last, QString *error) = 0;
    // The test's alarms and journal lines, in time; empty where the store keeps none.
    virtual std::optional<QList<LabEvent>> events(const QUuid &id, QString *error) = 0;
    // The tests with events that happened after `since`: how an archive, which announces
    // nothing, tells of new alarms.
    virtual std::optional<QList<QUuid>> testsWithEventsSince(const QDateTime &since, QString *error) = 0;

    // Calls `changed` on this reader's thread with the test a change concerns (null when
    // none) whenever the store announces new measurements, status, events or figures
    // (PostgreSQL's NOTIFY). False where the store announces nothing: the caller polls.
    virtual bool subscribe(const std::function<void(const QUuid &test)> &changed) = 0;
};

// "postgresql://user@host:port/db" (the password from ~/.pgpass or PGPASSFILE) or the
// path of one station's archive.sqlite. Not yet opened.
std::unique_ptr<LabReader> makeLabReader(const QString &location);

// The channel the store's triggers notify.
inline constexpr const char *LabNotifyChannel = "station_lab";
