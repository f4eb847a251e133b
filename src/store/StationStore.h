#pragma once

#include "StoreSettings.h"
#include "StoreStatus.h"
#include "StoreTypes.h"

#include "results/ResultsDocument.h"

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
    // Writes what is queued to the archive, then stops; a database call under way is
    // let finish (at most the connection's timeouts, seconds).
    ~StationStore() override;

    // START. Ends a test the store still had open. Returns the test's id.
    QUuid testStarted(TestStart start);
    // A measurement line appended to the results log, for the running test. Taken
    // again (the instrument resends what it was not told it has), it is stored once.
    void measurementTaken(const MeasurementRecord &record);
    // STOP, or the instrument's end of the test.
    void testEnded(const QDateTime &endedUtc, EndReason reason);
    // At start-up, once the results file is loaded: the test it holds goes on (its
    // id is kept when the store knows that file's test, else the test is made on its
    // first measurement). An empty path: no test goes on, and one left open ends.
    // `logged`: the file's measurements. Those the store lacks (a station killed
    // after saving and acknowledging a measurement, before the archive took it) are
    // added from the file, at its precision and without a record number; so a
    // measurement the instrument offers again after a restart, which the results file
    // already holds, must not be passed on again.
    void resumed(const TestStart &running, const QList<Measurement> &logged = {});

    StoreStatus status() const { return m_status; }
    // Station.ini's store part as it was read: the station's id and name among it.
    const StoreSettings &settings() const { return m_settings; }

signals:
    void statusChanged(const StoreStatus &status);
    // A line for the journal: an outage, its end, a refusal, an archive that fails.
    void eventOccurred(const QString &text);

private:
    class Reporter;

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
};
