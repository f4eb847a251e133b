#pragma once

#include "StoreSettings.h"
#include "StoreStatus.h"
#include "StoreTypes.h"

#include "results/ResultsDocument.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>

#include <memory>

class QThread;
struct StoreQueue;

// The store of tests and measurements beside the results file: the local archive
// and, when Station.ini names one, the lab's PostgreSQL database. The session calls
// it from its own thread; every call only queues (a lock and a list append), and
// two threads of the store's own do the writing, so no disk and no network ever
// holds the link. State and outages come back as signals on the session's thread.
class StationStore : public QObject {
    Q_OBJECT

public:
    explicit StationStore(const StoreSettings &settings, QObject *parent = nullptr);
    // Writes what is queued to the archive, then stops, within two seconds whatever
    // the disk or the database does: a results file still being taken in and what
    // is queued past that are in the results file, and the next start takes them
    // from there; what has not reached the database waits in the archive.
    ~StationStore() override;

    // START. Ends a test the store still had open. Returns the test's id.
    QUuid testStarted(TestStart start);
    // A measurement line appended to the results log, for the running test. Taken
    // again (the instrument resends what it was not told it has), it is stored once.
    // One whose instrument time goes back begins the test's next segment.
    void measurementTaken(const MeasurementRecord &record);
    // The instrument came back from a restart with its clock at 0 while the test runs:
    // the next measurement begins the test's next segment, whatever its time. Call it
    // before that measurement; a time that goes back needs no call.
    void instrumentRestarted();
    // STOP, the instrument's end of the test, or a test the instrument lost (EndReason::Lost).
    void testEnded(const QDateTime &endedUtc, EndReason reason);
    // At start-up, once the results file is loaded: the test it holds goes on (its
    // id is kept when the store knows that file's test, else the test is made on its
    // first measurement). An empty path: no test goes on, and one left open ends.
    // `logged`: the file's measurements, in its order. Those the store lacks (a
    // station killed after saving and acknowledging a measurement, before the archive
    // took them, or a close while a first start took the file in) are added from the
    // file, at its precision and without a record number; so a measurement the
    // instrument offers again after a restart, which the results file already holds,
    // must not be passed on again.
    void resumed(const TestStart &running, const QList<Measurement> &logged = {});

    // The running test's limits and latest figures; call as often as they change:
    // only the latest waiting is written. Figures without a running test are dropped.
    void figuresComputed(TestFigures figures);
    // The station's status for the lab; call on every change and every few seconds. A
    // change is written within a second, however often changes come; the same status
    // again every StatusHeartbeatMs, so the lab sees that the station lives (a station
    // that stops calling stops being seen).
    void reportStatus(const StationStatus &status);
    static constexpr int StatusHeartbeatMs = 15000;
    // An alarm's start, acknowledgement or end, or a journal line worth keeping, for
    // the test that runs (or ended moments before).
    void recordEvent(StoreEvent event);

    StoreStatus status() const { return m_status; }
    // Station.ini's store part as it was read: the station's id and name among it.
    const StoreSettings &settings() const { return m_settings; }

signals:
    void statusChanged(const StoreStatus &status);
    // A line for the journal: an outage, its end, a refusal, an archive that fails.
    void eventOccurred(const QString &text);

private:
    class Reporter;

    // Under the queue's lock; false when the queue is full.
    bool pushLocked(auto &&command);
    void push(auto &&command);
    void updateStatus();

    StoreSettings m_settings;
    std::unique_ptr<StoreQueue> m_queue;
    std::unique_ptr<Reporter> m_reporter;
    std::unique_ptr<QThread> m_writerThread;
    std::unique_ptr<QThread> m_forwarderThread;
    StoreStatus m_status;
    StoreStatus::Archive m_archive = StoreStatus::Archive::Off;
    QString m_archiveProblem;
    StoreStatus::Database m_database = StoreStatus::Database::Off;
    qint64 m_waiting = 0;
    QString m_databaseProblem;
    bool m_overflowing = false;
    QElapsedTimer m_sinceStart;
    qint64 m_statusQueuedAtMs = -StatusHeartbeatMs; // since m_sinceStart
};
