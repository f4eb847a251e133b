#pragma once

#include "StoreStatus.h"
#include "StoreTypes.h"

#include "results/ResultsDocument.h"

#include <QList>
#include <QMutex>
#include <QWaitCondition>

#include <deque>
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

using StoreCommand = std::variant<TestStart, MeasurementRecord, TestEndCommand, ResumeCommand>;

struct StoreQueue {
    QMutex mutex;
    std::deque<StoreCommand> commands; // in the session's order
    QWaitCondition writerWake;
    QWaitCondition forwarderWake;
    bool stopping = false;
    bool archiveReady = false; // the writer has the archive open with its schema
    bool archiveChanged = false; // a commit the forwarder has not looked at
};

// The threads' reports, delivered on the session's thread.
class StoreReporter {
public:
    virtual ~StoreReporter() = default;
    virtual void reportArchive(StoreStatus::Archive state, const QString &problem) = 0;
    virtual void reportDatabase(StoreStatus::Database state, qint64 waiting, const QString &problem) = 0;
    virtual void reportEvent(const QString &text) = 0;
};
