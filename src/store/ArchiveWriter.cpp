/*
 * Moves store commands from a shared queue into a SQLite archive, so that whoever queues them need
 * not wait for the disk. The loop in run takes the queue as a batch, opens the archive if needed
 * and writes the batch in transactions; a part that fails is rolled back and stays in the batch
 * for the next try. Which test is open is kept in m_tests, which advances only when a transaction
 * commits. The queue's mutex guards the commands and the flags shared with the forwarder, which is
 * woken when the archive is ready and after commands are committed.
 */
#include "ArchiveWriter.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace {

constexpr int RetryMs = 2000;
constexpr size_t BatchLimit = 2000;
// The results file keeps 8 decimals of a day (0.43 ms either way, 3.4 clock ticks):
// a line that close to a stored measurement is that measurement.
constexpr qint64 FileLineToleranceTicks = 8;

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces);
}

// A time the caller could not give (a results file without its start line) is the
// time the station learnt of the event: the databases hold no test without a start.
QString timeText(const QDateTime &time)
{
    return utcText(time.isValid() ? time : QDateTime::currentDateTimeUtc());
}

} // namespace

ArchiveWriter::ArchiveWriter(const StoreSettings &settings, StoreQueue &queue, StoreReporter &reporter)
    : m_settings(settings), m_queue(queue), m_reporter(reporter)
{
}

// Runs until the queue's stopping flag is set. The lock is held only to wait and to take commands;
// opening and writing happen without it, so a slow disk does not block those who add to the queue.
void ArchiveWriter::run()
{
    std::deque<StoreCommand> batch; // taken from the queue, not committed yet
    // Already expired, so the first pass opens the archive at once.
    QDeadlineTimer retryAt(0);
    for (;;) {
        bool stopping = false;
        {
            QMutexLocker lock(&m_queue.mutex);
            for (;;) {
                // An archive not yet open counts as work even with nothing queued. A refused one
                // does not, so the loop then sleeps until commands arrive to be dropped.
                const bool work = !m_queue.commands.empty() || !batch.empty() || (!m_ready && !m_refused);
                if (m_queue.stopping || (work && retryAt.hasExpired()))
                    break;
                // The wait releases the mutex and takes it again before returning. A wake during
                // the retry pause only leads back to the test above, so new commands do not
                // shorten the pause.
                m_queue.writerWake.wait(&m_queue.mutex, work ? retryAt : QDeadlineTimer(QDeadlineTimer::Forever));
            }
            // The session waits for this lock: take the whole queue at once. After a failed
            // write the batch stays as it was, and what comes meanwhile waits in the queue.
            if (batch.empty())
                batch.swap(m_queue.commands);
            stopping = m_queue.stopping;
        }
        if (m_refused) {
            discard(batch);
        } else if (!batch.empty() || !m_ready) {
            const bool changed = !batch.empty();
            // An empty batch writes successfully, so a pass that only opens the archive also ends
            // in committed, with changed false. After a failed write m_ready is still set, and the
            // next try goes straight to write.
            if ((m_ready || open()) && write(batch)) {
                committed(changed);
                retryAt = QDeadlineTimer(0);
            } else {
                retryAt = QDeadlineTimer(RetryMs);
            }
        }
        if (stopping) {
            // Closing gives a failing disk one last try; what it refuses stays in the results file only.
            QMutexLocker lock(&m_queue.mutex);
            // An empty batch with commands still queued means the older batch was just written, or
            // dropped, while newer commands waited: go round once more for them. A batch that is
            // not empty has failed its last try.
            if (!batch.empty() || m_queue.commands.empty())
                break;
        }
    }
    // The prepared queries belong to the connection and must be released before it closes.
    m_insertTest.reset();
    m_insertMeasurement.reset();
    m_endTest.reset();
    m_archive.close();
}

void ArchiveWriter::committed(bool changed)
{
    // A remembered problem means the last report was a failure, so recovery is announced once and
    // not after every commit.
    if (!m_problem.isEmpty()) {
        m_problem.clear();
        m_reporter.reportEvent(QStringLiteral("Архив снова записывается"));
    }
    // keepArchive selects only the status reported here; the commands have been written either
    // way.
    m_reporter.reportArchive(m_settings.keepArchive ? StoreStatus::Archive::Writing : StoreStatus::Archive::Off, {});
    if (changed) {
        QMutexLocker lock(&m_queue.mutex);
        m_queue.archiveChanged = true;
        m_queue.forwarderWake.wakeOne();
    }
}

// Prepares everything write needs: the schema, this station's row, the test left open and the
// three statements. On failure m_ready stays false, and run tries again after RetryMs unless the
// schema was refused.
bool ArchiveWriter::open()
{
    QString error;
    if (!m_archive.openArchive(m_settings.archivePath, false, &error)) {
        failed(error);
        return false;
    }
    const SchemaCheck schema = ensureSchema(m_archive.db(), SqlDialect::Sqlite);
    if (schema.outcome != SchemaCheck::Outcome::Ready) {
        // Only a newer schema is refused for good; other schema errors are tried again.
        m_refused = schema.outcome == SchemaCheck::Outcome::Newer;
        failed(QStringLiteral("Архив %1: %2").arg(m_settings.archivePath, schema.error));
        m_archive.close();
        return false;
    }
    QSqlQuery station(m_archive.db());
    station.prepare(QStringLiteral("INSERT INTO stations (id, name) VALUES (?, ?)"
                                   " ON CONFLICT (id) DO UPDATE SET name = excluded.name WHERE name <> excluded.name"));
    station.addBindValue(uuidText(m_settings.station.id));
    station.addBindValue(m_settings.station.name);
    QSqlQuery current(m_archive.db());
    const bool read = station.exec() &&
        current.exec(
            QStringLiteral("SELECT id, results_file FROM tests WHERE ended_at IS NULL ORDER BY local_id DESC LIMIT 1"));
    if (!read) {
        // The second query runs only if the first succeeded, so a valid station error is the one
        // that stopped the opening.
        const QSqlError error = station.lastError().isValid() ? station.lastError() : current.lastError();
        failed(QStringLiteral("Архив %1 не открыт: %2").arg(m_settings.archivePath, sqlErrorText(error)));
        // Both queries let go of the connection before it is closed.
        station = QSqlQuery();
        current = QSqlQuery();
        m_archive.close();
        return false;
    }
    // The archive decides which test is open: the newest one without an end, or none.
    m_tests = {};
    if (current.next())
        m_tests.current = OpenTest{current.value(0).toString(), current.value(1).toString()};

    m_insertTest.emplace(m_archive.db());
    m_insertTest->prepare(
        QStringLiteral("INSERT INTO tests (id, station_id, object_name, task_text, results_file, started_at)"
                       " VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO NOTHING"));
    // A row that conflicts with a stored one is skipped without an error, so a repeated
    // measurement does not fail the whole transaction.
    m_insertMeasurement.emplace(m_archive.db());
    m_insertMeasurement->prepare(
        QStringLiteral("INSERT INTO measurements (test_id, instrument_ticks, record_number, days, volts, received_at)"
                       " VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING"));
    m_endTest.emplace(m_archive.db());
    m_endTest->prepare(
        QStringLiteral("UPDATE tests SET ended_at = ?, end_reason = ? WHERE id = ? AND ended_at IS NULL"));
    m_ready = true;

    QMutexLocker lock(&m_queue.mutex);
    m_queue.archiveReady = true;
    m_queue.forwarderWake.wakeOne();
    return true;
}

bool ArchiveWriter::write(std::deque<StoreCommand> &batch)
{
    // One transaction a part, so a long queue is not one long lock on the archive.
    while (!batch.empty()) {
        // 4500 commands go as 2000, 2000 and 500. If the second part fails, the first is already
        // committed and erased, and the remaining 2500 are tried again later.
        const size_t part = std::min(batch.size(), BatchLimit);
        if (!writePart(batch, part))
            return false;
        batch.erase(batch.begin(), batch.begin() + qsizetype(part));
    }
    return true;
}

bool ArchiveWriter::writePart(const std::deque<StoreCommand> &batch, size_t count)
{
    QSqlQuery transaction(m_archive.db());
    // IMMEDIATE takes SQLite's write lock now, so another writer's lock shows up here, before any
    // command is applied.
    if (!transaction.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        failed(QStringLiteral("Архив не удаётся записать: %1").arg(sqlErrorText(transaction.lastError())));
        return false;
    }
    // The commands work on a copy. After a rollback m_tests still matches the database, and the
    // same commands can be applied again from the same starting point.
    TestState state = m_tests;
    for (size_t i = 0; i < count; ++i) {
        if (!apply(batch[i], state)) {
            transaction.exec(QStringLiteral("ROLLBACK"));
            failed(QStringLiteral("Архив не удаётся записать: %1").arg(m_error));
            return false;
        }
    }
    if (!transaction.exec(QStringLiteral("COMMIT"))) {
        // The text is taken before ROLLBACK, which runs on the same query and replaces its last
        // error.
        const QString error = sqlErrorText(transaction.lastError());
        transaction.exec(QStringLiteral("ROLLBACK"));
        failed(QStringLiteral("Архив не удаётся записать: %1").arg(error));
        return false;
    }
    m_tests = state;
    return true;
}

// Applies one command inside the open transaction, changing only the given state. False means a
// database error, described in m_error.
bool ArchiveWriter::apply(const StoreCommand &command, TestState &state)
{
    if (const auto *start = std::get_if<TestStart>(&command)) {
        state.resumable.reset();
        // A start while a test is open closes that test first, at the new test's start time and
        // with an unknown reason.
        return endCurrent(start->startedUtc, EndReason::Unknown, state) && startTest(*start, state);
    }
    if (const auto *end = std::get_if<TestEndCommand>(&command)) {
        state.resumable.reset();
        return endCurrent(end->endedUtc, end->reason, state);
    }
    if (const auto *resume = std::get_if<ResumeCommand>(&command)) {
        const QString &path = resume->running.resultsFilePath;
        state.resumable.reset();
        // The same results file means the same test goes on. An empty path never matches: the open
        // test is ended and nothing is left to resume.
        if (state.current && !path.isEmpty() && state.current->resultsFile == path)
            return addLogged(*resume, state);
        // The test the archive had open ended while the station was away.
        if (!endCurrent(resume->atUtc, EndReason::Unknown, state))
            return false;
        if (!path.isEmpty())
            state.resumable = *resume;
        return true;
    }
    const auto &measurement = std::get<MeasurementRecord>(command);
    // A resumed test unknown to the archive gets its row only when a measurement arrives; its
    // logged lines go in first, then this measurement.
    if (!state.current && state.resumable) {
        const ResumeCommand resume = *state.resumable;
        state.resumable.reset();
        if (!startTest(resume.running, state) || !addLogged(resume, state))
            return false;
    }
    if (!state.current) {
        // One report covers a run of dropped measurements; the next one stored arms it again.
        if (!m_dropping)
            m_reporter.reportEvent(QStringLiteral("Измерение вне начатого испытания не сохранено в архиве"));
        m_dropping = true;
        return true;
    }
    m_dropping = false;
    QSqlQuery &insert = *m_insertMeasurement;
    insert.addBindValue(state.current->id);
    insert.addBindValue(instrumentTicks(measurement.days));
    insert.addBindValue(int(measurement.recordNumber));
    insert.addBindValue(double(measurement.days));
    insert.addBindValue(measurement.volts);
    insert.addBindValue(timeText(measurement.receivedUtc));
    if (!insert.exec()) {
        m_error = sqlErrorText(insert.lastError());
        return false;
    }
    return true;
}

bool ArchiveWriter::startTest(const TestStart &start, TestState &state)
{
    const QUuid id = start.id.isNull() ? QUuid::createUuid() : start.id;
    QSqlQuery &insert = *m_insertTest;
    insert.addBindValue(uuidText(id));
    insert.addBindValue(uuidText(m_settings.station.id));
    insert.addBindValue(start.objectName);
    insert.addBindValue(start.taskText);
    insert.addBindValue(start.resultsFilePath);
    insert.addBindValue(timeText(start.startedUtc));
    if (!insert.exec()) {
        m_error = sqlErrorText(insert.lastError());
        return false;
    }
    // If the id was already in the archive, its row stays as it was and still becomes the current
    // test.
    state.current = OpenTest{uuidText(id), start.resultsFilePath};
    return true;
}

// The results file's measurements past the last one the archive has of its test:
// those saved and acknowledged just before the station was killed, before the
// archive took them (or all of them, for a test the archive did not know).
bool ArchiveWriter::addLogged(const ResumeCommand &resume, const TestState &state)
{
    if (resume.logged.isEmpty() || !state.current)
        return true;
    QSqlQuery last(m_archive.db());
    last.prepare(QStringLiteral("SELECT last_ticks FROM tests WHERE id = ?"));
    last.addBindValue(state.current->id);
    if (!last.exec()) {
        m_error = sqlErrorText(last.lastError());
        return false;
    }
    std::optional<qint64> lastTicks;
    // A null last_ticks leaves nothing to compare with, so the first logged line is always tried.
    if (last.next() && !last.value(0).isNull())
        lastTicks = last.value(0).toLongLong();
    // With a start at 10:00, a line at 0.5 days counts as received at 22:00 (43200000 ms later).
    // Without a valid start, the time of the resume stands in.
    const QDateTime &started = resume.running.startedUtc;
    QSqlQuery &insert = *m_insertMeasurement;
    for (const Measurement &measurement : resume.logged) {
        const qint64 ticks = instrumentTicks(measurement.days);
        // With 1000 as the last tick, a line at 1008 is skipped and one at 1009 is added.
        if (lastTicks && ticks <= *lastTicks + FileLineToleranceTicks)
            continue;
        // When it was received is not in the file: when it was measured comes closest.
        const QDateTime received =
            started.isValid() ? started.addMSecs(qint64(measurement.days * 86400000.0)) : resume.atUtc;
        insert.addBindValue(state.current->id);
        insert.addBindValue(ticks);
        insert.addBindValue(0); // the file keeps no record number
        insert.addBindValue(measurement.days);
        insert.addBindValue(measurement.volts);
        insert.addBindValue(timeText(received));
        if (!insert.exec()) {
            m_error = sqlErrorText(insert.lastError());
            return false;
        }
        // Later lines are compared with the one just added, so repeated or backward lines in the
        // file are skipped too.
        lastTicks = std::max(lastTicks.value_or(ticks), ticks);
    }
    return true;
}

bool ArchiveWriter::endCurrent(const QDateTime &endedUtc, EndReason reason, TestState &state)
{
    // Ending when no test is open succeeds, so callers need not check first.
    if (!state.current)
        return true;
    QSqlQuery &end = *m_endTest;
    end.addBindValue(timeText(endedUtc));
    end.addBindValue(endReasonKey(reason));
    end.addBindValue(state.current->id);
    if (!end.exec()) {
        m_error = sqlErrorText(end.lastError());
        return false;
    }
    state.current.reset();
    return true;
}

void ArchiveWriter::failed(const QString &problem)
{
    // The same problem at every retry is logged as an event once, while the status is reported
    // each time.
    if (problem != m_problem) {
        m_problem = problem;
        m_reporter.reportEvent(problem);
    }
    m_reporter.reportArchive(StoreStatus::Archive::Failing, problem);
}

// Empties the batch unwritten, so commands for a refused archive do not pile up.
void ArchiveWriter::discard(std::deque<StoreCommand> &batch)
{
    batch.clear();
}
