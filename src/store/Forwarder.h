#pragma once

#include "PostgresLink.h"
#include "StoreConnection.h"
#include "StoreQueue.h"
#include "StoreSettings.h"

#include <QDeadlineTimer>
#include <QList>

class QSqlQuery;

// The database's thread: feeds the lab's PostgreSQL database from the local
// archive, in the archive's order, and remembers in the archive how far it got, so
// an outage or a restart resumes where it stopped. A batch sent twice (the mark lost
// in a crash) is a no-op there: tests, measurements and events are inserted only
// when new, figures and status rows only replace older ones.
class Forwarder {
public:
    Forwarder(const StoreSettings &settings, StoreQueue &queue, StoreReporter &reporter);
    void run();

    // The wait before the next connection attempt after `failures` failed ones in a
    // row: at most 1, 2, 4 … 30 s, less a random part of up to a half of it (`spread`,
    // 0 to 1), so that a lab's stations that lost their server together come back
    // spread out.
    static int reconnectDelayMs(int failures, double spread);

private:
    struct Batch;

    bool stopping();
    bool openArchive();
    void connectDatabase();
    void forward();
    bool readBatch(Batch &batch);
    bool readTests(QSqlQuery &query, Batch &batch);
    bool readEnds(QSqlQuery &query, Batch &batch);
    bool readFigures(QSqlQuery &query, Batch &batch);
    bool readStatuses(QSqlQuery &query, Batch &batch);
    bool readEvents(QSqlQuery &query, Batch &batch);
    bool sendBatch(const Batch &batch);
    bool markBatch(const Batch &batch);
    void report();
    void lost(const QString &problem);
    void archiveProblem(const QString &problem);
    void retryLater();

    const StoreSettings m_settings;
    StoreQueue &m_queue;
    StoreReporter &m_reporter;
    PostgresTarget m_target;
    ScopedConnection m_archive;
    PostgresLink m_database;
    qint64 m_testsThrough = 0;
    qint64 m_measurementsThrough = 0;
    qint64 m_figuresThrough = 0;
    qint64 m_statusThrough = 0;
    qint64 m_eventsThrough = 0;
    StoreStatus::Database m_state = StoreStatus::Database::Connecting;
    QString m_problem; // the outage's or the refusal's
    QString m_archiveProblem;
    int m_failures = 0;
    QDeadlineTimer m_retryAt{0}; // the next connection attempt, or the next round after a local failure
    bool m_retryPending = false;
};
