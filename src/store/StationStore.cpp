/*
 * Carries a session's tests and measurements to the archive thread through a mutex-guarded queue,
 * and brings the threads' states back as signals. A start, a measurement, an end or a resume
 * becomes one command for push(), which wakes the writer. In the other direction the reporter
 * posts a change to the store's thread, which sets the fields and calls updateStatus(). The status
 * fields therefore need no lock. With storage switched off no thread exists and commands are
 * dropped.
 */
#include "StationStore.h"

#include "ArchiveWriter.h"
#include "Forwarder.h"
#include "StoreQueue.h"

#include <QThread>

#include <functional>

namespace {

// A disk that fails for days must not fill the memory: past this the newest are
// kept only in the results file.
constexpr size_t QueueLimit = 1'000'000;

} // namespace

// Carries the threads' reports to the session's thread.
class StationStore::Reporter : public StoreReporter {
public:
    explicit Reporter(StationStore *store) : m_store(store) { }

    void reportArchive(StoreStatus::Archive state, const QString &problem) override
    {
        post([state, problem](StationStore *store) {
            store->m_archive = state;
            store->m_archiveProblem = problem;
            store->updateStatus();
        });
    }
    void reportDatabase(StoreStatus::Database state, qint64 waiting, const QString &problem) override
    {
        post([state, waiting, problem](StationStore *store) {
            store->m_database = state;
            store->m_waiting = waiting;
            store->m_databaseProblem = problem;
            store->updateStatus();
        });
    }
    void reportEvent(const QString &text) override
    {
        post([text](StationStore *store) { emit store->eventOccurred(text); });
    }

private:
    void post(std::function<void(StationStore *)> change)
    {
        StationStore *store = m_store;
        // With the store as context object, Qt discards a call still queued when the store is
        // destroyed, so a late report never runs on a dead object. The callbacks capture by value
        // because the reporting thread's strings may be gone by then.
        QMetaObject::invokeMethod(
            store, [store, change] { change(store); }, Qt::QueuedConnection);
    }

    StationStore *m_store;
};

StationStore::StationStore(const StoreSettings &settings, QObject *parent)
    : QObject(parent),
      m_settings(settings),
      m_queue(std::make_unique<StoreQueue>()),
      m_reporter(std::make_unique<Reporter>(this))
{
    // Posted rather than emitted, so the caller can connect to the signal before the event loop
    // delivers it.
    if (!m_settings.problem.isEmpty())
        m_reporter->reportEvent(m_settings.problem);
    if (!m_settings.storeOn()) {
        updateStatus();
        return;
    }
    m_archive = m_settings.keepArchive ? StoreStatus::Archive::Writing : StoreStatus::Archive::Off;
    m_database = m_settings.databaseUrl.isEmpty() ? StoreStatus::Database::Off : StoreStatus::Database::Connecting;
    updateStatus();

    // The queue and the reporter exist before the thread does and outlast it, since the destructor
    // waits for it.
    m_writerThread.reset(QThread::create([this] { ArchiveWriter(m_settings, *m_queue, *m_reporter).run(); }));
    m_writerThread->setObjectName(QStringLiteral("store archive"));
    m_writerThread->start();
    if (!m_settings.databaseUrl.isEmpty()) {
        m_forwarderThread.reset(QThread::create([this] { Forwarder(m_settings, *m_queue, *m_reporter).run(); }));
        m_forwarderThread->setObjectName(QStringLiteral("store database"));
        m_forwarderThread->start();
    }
}

StationStore::~StationStore()
{
    {
        // Set under the mutex, so a thread that tests the flag under it before sleeping cannot
        // miss the wake. The lock must be released before the waits below, or a thread needing it
        // to finish would block them.
        QMutexLocker lock(&m_queue->mutex);
        m_queue->stopping = true;
        m_queue->writerWake.wakeAll();
        m_queue->forwarderWake.wakeAll();
    }
    if (m_writerThread)
        m_writerThread->wait();
    if (m_forwarderThread)
        m_forwarderThread->wait();
}

void StationStore::push(auto &&command)
{
    if (!m_writerThread)
        return;
    QMutexLocker lock(&m_queue->mutex);
    // From 1,000,000 waiting commands on, a new one is dropped whatever its kind. The event is
    // sent once per spell, until a command fits again.
    if (m_queue->commands.size() >= QueueLimit) {
        if (!m_overflowing)
            m_reporter->reportEvent(
                QStringLiteral("Архив не успевает: новые измерения есть только в файле результатов"));
        m_overflowing = true;
        return;
    }
    m_overflowing = false;
    // The writer takes everything queued each time it looks, so only an empty queue needs it woken.
    const bool wasEmpty = m_queue->commands.empty();
    m_queue->commands.emplace_back(std::forward<decltype(command)>(command));
    if (wasEmpty)
        m_queue->writerWake.wakeOne();
}

QUuid StationStore::testStarted(TestStart start)
{
    if (start.id.isNull())
        start.id = QUuid::createUuid();
    // Copied before the move below empties the start.
    const QUuid id = start.id;
    push(std::move(start));
    return id;
}

void StationStore::measurementTaken(const MeasurementRecord &record)
{
    push(record);
}

void StationStore::testEnded(const QDateTime &endedUtc, EndReason reason)
{
    push(TestEndCommand{endedUtc, reason});
}

void StationStore::resumed(const TestStart &running, const QList<Measurement> &logged)
{
    push(ResumeCommand{running, QDateTime::currentDateTimeUtc(), logged});
}

void StationStore::updateStatus()
{
    StoreStatus status;
    status.archive = m_archive;
    status.database = m_database;
    status.waiting = m_waiting;
    // A failing archive outranks the database's problem, which is shown in every other archive
    // state.
    status.problem = m_archive == StoreStatus::Archive::Failing ? m_archiveProblem : m_databaseProblem;
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged(m_status);
}
