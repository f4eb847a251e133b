#pragma once

#include "StoreStatus.h"
#include "StoreTypes.h"

#include "results/ResultsDocument.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QWaitCondition>

#include <deque>
#include <optional>
#include <variant>

// What the session's calls leave for the store's threads, and how the threads
// report back. Internal to the store.

struct TestEndCommand {
    QDateTime endedUtc;
    EndReason reason = EndReason::Unknown;
};

// At start-up: the results file the station goes on with (empty path: none), and
// the measurements it holds.
struct ResumeCommand {
    TestStart running;
    QDateTime atUtc;
    QList<Measurement> logged;
};

// The instrument came back with its clock reset: the next measurement begins a segment.
struct SegmentCommand { };

struct FiguresCommand {
    TestFigures figures;
};

struct EventCommand {
    StoreEvent event;
};

using StoreCommand = std::variant<TestStart, MeasurementRecord, TestEndCommand, ResumeCommand, SegmentCommand,
    FiguresCommand, EventCommand>;

struct StoreQueue {
    QMutex mutex;
    std::deque<StoreCommand> commands; // in the session's order
    // The figures command still in `commands` that newer figures replace; none once a
    // test's start or end follows it, or once the writer took the queue.
    FiguresCommand *pendingFigures = nullptr;
    QWaitCondition writerWake;
    QWaitCondition forwarderWake;
    bool stopping = false;
    bool archiveReady = false; // the writer has the archive open with its schema
    bool archiveChanged = false; // a commit the forwarder has not looked at

    // The station's latest status, and whether the writer is to write it.
    StationStatus status;
    QDateTime statusUtc; // when the station said it
    bool statusWanted = false;

    // What waits for the lab's database: measurement rows of the archive past the mark.
    qint64 archivedThrough = 0; // the last row number the archive gave a measurement
    std::optional<qint64> forwardedThrough; // known once the forwarder has read its marks
};

// The threads' reports, delivered on the session's thread.
class StoreReporter {
public:
    virtual ~StoreReporter() = default;
    virtual void reportArchive(StoreStatus::Archive state, const QString &problem) = 0;
    virtual void reportDatabase(StoreStatus::Database state, const QString &problem) = 0;
    virtual void reportWaiting(qint64 waiting) = 0;
    virtual void reportEvent(const QString &text) = 0;
};

// The measurements waiting for the database, reported under the queue's lock so that
// the writer's and the forwarder's counts arrive in the order they were taken.
inline qint64 waitingLocked(const StoreQueue &queue)
{
    return queue.forwardedThrough ? std::max<qint64>(0, queue.archivedThrough - *queue.forwardedThrough) : 0;
}
inline void reportWaitingLocked(const StoreQueue &queue, StoreReporter &reporter)
{
    if (queue.forwardedThrough)
        reporter.reportWaiting(waitingLocked(queue));
}
