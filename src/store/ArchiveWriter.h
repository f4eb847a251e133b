#pragma once

#include "StoreConnection.h"
#include "StoreQueue.h"
#include "StoreSettings.h"

#include <QSqlQuery>

#include <optional>

// The archive's thread: takes the session's calls in order and commits them to the
// local SQLite archive in batches. A failed write (a full disk) keeps the batch and
// tries again; nothing the disk does reaches the session.
class ArchiveWriter {
public:
    ArchiveWriter(const StoreSettings &settings, StoreQueue &queue, StoreReporter &reporter);
    void run();

private:
    struct OpenTest {
        QString id;
        QString resultsFile;
    };
    // What a batch changes, applied only when it commits.
    struct TestState {
        std::optional<OpenTest> current;
        std::optional<ResumeCommand> resumable; // the results file's test, made on its first measurement
    };

    bool open();
    bool write(std::deque<StoreCommand> &batch);
    bool writePart(const std::deque<StoreCommand> &batch, size_t count);
    void committed(bool changed);
    bool apply(const StoreCommand &command, TestState &state);
    bool startTest(const TestStart &start, TestState &state);
    bool addLogged(const ResumeCommand &resume, const TestState &state);
    bool endCurrent(const QDateTime &endedUtc, EndReason reason, TestState &state);
    void failed(const QString &problem);
    void discard(std::deque<StoreCommand> &batch);

    const StoreSettings m_settings;
    StoreQueue &m_queue;
    StoreReporter &m_reporter;
    ScopedConnection m_archive;
    std::optional<QSqlQuery> m_insertTest;
    std::optional<QSqlQuery> m_insertMeasurement;
    std::optional<QSqlQuery> m_endTest;
    bool m_ready = false;
    bool m_refused = false; // a newer archive: nothing is written until the program is
    QString m_problem;
    QString m_error; // the last statement's, for the problem text
    TestState m_tests;
    bool m_dropping = false; // measurements without a test, reported once a stretch
};
