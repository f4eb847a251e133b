#include "StationStore.h"

#include "ArchiveWriter.h"
#include "Forwarder.h"
#include "StoreQueue.h"

#include <QThread>

#include <functional>
#include <type_traits>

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
    void reportDatabase(StoreStatus::Database state, const QString &problem) override
    {
        post([state, problem](StationStore *store) {
            store->m_database = state;
            store->m_databaseProblem = problem;
            store->updateStatus();
        });
    }
    void reportWaiting(qint64 waiting) override
    {
        post([waiting](StationStore *store) {
            store->m_waiting = waiting;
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
    m_sinceStart.start();
    if (!m_settings.problem.isEmpty())
        m_reporter->reportEvent(m_settings.problem);
    if (!m_settings.storeOn()) {
        updateStatus();
        return;
    }
    m_archive = m_settings.keepArchive ? StoreStatus::Archive::Writing : StoreStatus::Archive::Off;
    m_database = m_settings.databaseUrl.isEmpty() ? StoreStatus::Database::Off : StoreStatus::Database::Connecting;
    updateStatus();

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

bool StationStore::pushLocked(auto &&command)
{
    if (m_queue->commands.size() >= QueueLimit) {
        if (!m_overflowing)
            m_reporter->reportEvent(
                QStringLiteral("Архив не успевает: новые измерения есть только в файле результатов"));
        m_overflowing = true;
        return false;
    }
    m_overflowing = false;
    using Command = std::decay_t<decltype(command)>;
    // Figures after a test's start or end are another test's (or none's).
    if constexpr (std::is_same_v<Command, TestStart> || std::is_same_v<Command, TestEndCommand> ||
        std::is_same_v<Command, ResumeCommand>)
        m_queue->pendingFigures = nullptr;
    // The writer takes everything queued each time it looks, so only an empty queue needs it woken.
    const bool wasEmpty = m_queue->commands.empty();
    m_queue->commands.emplace_back(std::forward<decltype(command)>(command));
    if (wasEmpty)
        m_queue->writerWake.wakeOne();
    return true;
}

void StationStore::push(auto &&command)
{
    if (!m_writerThread)
        return;
    QMutexLocker lock(&m_queue->mutex);
    pushLocked(std::forward<decltype(command)>(command));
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

void StationStore::instrumentRestarted()
{
    push(SegmentCommand{});
}

void StationStore::testEnded(const QDateTime &endedUtc, EndReason reason)
{
    push(TestEndCommand{endedUtc, reason});
}

void StationStore::resumed(const TestStart &running, const QList<Measurement> &logged)
{
    push(ResumeCommand{running, QDateTime::currentDateTimeUtc(), logged});
}

void StationStore::figuresComputed(TestFigures figures)
{
    if (!m_writerThread)
        return;
    if (!figures.computedUtc.isValid())
        figures.computedUtc = QDateTime::currentDateTimeUtc();
    QMutexLocker lock(&m_queue->mutex);
    // Newer figures replace those still waiting, in their place among the measurements.
    if (m_queue->pendingFigures) {
        m_queue->pendingFigures->figures = std::move(figures);
        return;
    }
    if (pushLocked(FiguresCommand{std::move(figures)}))
        m_queue->pendingFigures = &std::get<FiguresCommand>(m_queue->commands.back());
}

void StationStore::reportStatus(const StationStatus &status)
{
    if (!m_writerThread)
        return;
    const qint64 now = m_sinceStart.elapsed();
    const QDateTime at = QDateTime::currentDateTimeUtc();
    QMutexLocker lock(&m_queue->mutex);
    const bool changed = !status.sameBut(m_queue->status);
    m_queue->status = status;
    m_queue->statusUtc = at;
    if (!changed && now - m_statusQueuedAtMs < StatusHeartbeatMs)
        return;
    m_statusQueuedAtMs = now;
    if (!m_queue->statusWanted) {
        m_queue->statusWanted = true;
        m_queue->writerWake.wakeOne();
    }
}

void StationStore::recordEvent(StoreEvent event)
{
    if (!event.atUtc.isValid())
        event.atUtc = QDateTime::currentDateTimeUtc();
    push(EventCommand{std::move(event)});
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
