#include "ArchiveWriter.h"

#include "base/Version.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int RetryMs = 2000;
constexpr size_t BatchLimit = 2000;
// A results file taken in at a first start goes in this many lines a transaction, so
// that a close waits for one part at most.
constexpr qsizetype IntakePart = 2000;
// The results file keeps 8 decimals of a day (0.43 ms either way, 3.4 clock ticks) and
// 3 of a volt: a line that close to a stored measurement is that measurement.
constexpr qint64 FileLineToleranceTicks = 8;
constexpr double FileVoltsTolerance = 0.0005 + 1e-9;
// A status that changes all the time is written at most this often.
constexpr int StatusIntervalMs = 1000;
// The alarms and journal lines this soon after a test's end are still that test's.
constexpr qint64 EventsAfterEndMs = 10 * 60 * 1000;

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

QVariant optionalValue(const std::optional<double> &value)
{
    return value && std::isfinite(*value) ? QVariant(*value) : QVariant(QMetaType::fromType<double>());
}

// A text column that is never NULL: an empty text for a null one.
QString text(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

QVariant optionalText(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

qint64 dayMilliseconds(double days)
{
    return std::llround(days * 86400000.0);
}

} // namespace

ArchiveWriter::ArchiveWriter(const StoreSettings &settings, StoreQueue &queue, StoreReporter &reporter)
    : m_settings(settings), m_queue(queue), m_reporter(reporter)
{
}

void ArchiveWriter::run()
{
    std::deque<StoreCommand> batch; // taken from the queue, not committed yet
    QDeadlineTimer retryAt(0);
    std::optional<QDeadlineTimer> stopBy;
    for (;;) {
        bool stopping = false;
        bool statusWanted = false;
        {
            QMutexLocker lock(&m_queue.mutex);
            for (;;) {
                const bool work =
                    !m_queue.commands.empty() || !batch.empty() || m_tests.intake || (!m_ready && !m_refused);
                statusWanted = m_ready && m_queue.statusWanted;
                if (m_queue.stopping || (retryAt.hasExpired() && (work || (statusWanted && statusDue()))))
                    break;
                QDeadlineTimer until = work ? retryAt : QDeadlineTimer(QDeadlineTimer::Forever);
                if (statusWanted) {
                    const QDeadlineTimer statusAt(
                        m_sinceStatus.isValid() ? StatusIntervalMs - m_sinceStatus.elapsed() : 0);
                    until = std::min(until, std::max(statusAt, retryAt));
                }
                m_queue.writerWake.wait(&m_queue.mutex, until);
            }
            // The session waits for this lock: take the whole queue at once. After a failed
            // write the batch stays as it was, and what comes meanwhile waits in the queue.
            if (batch.empty()) {
                batch.swap(m_queue.commands);
                m_queue.pendingFigures = nullptr;
            }
            stopping = m_queue.stopping;
            statusWanted = statusWanted && statusDue();
        }
        if (stopping && !stopBy)
            stopBy = QDeadlineTimer(StopWaitMs);
        Outcome outcome = Outcome::Done;
        if (m_refused) {
            batch.clear();
        } else if (!m_ready && !open()) {
            outcome = Outcome::Failed;
        } else {
            outcome = write(batch, stopBy);
            if (outcome != Outcome::Failed && statusWanted && !stopping)
                writeStatus();
        }
        retryAt = outcome == Outcome::Failed ? QDeadlineTimer(RetryMs) : QDeadlineTimer(0);
        if (stopping) {
            // Closing gives a failing disk one last try. What is not written is in the
            // results file, and the next start takes it from there.
            if (outcome != Outcome::Done || stopBy->hasExpired())
                break;
            QMutexLocker lock(&m_queue.mutex);
            if (m_queue.commands.empty() && !m_tests.intake)
                break;
        }
    }
    m_insertTest.reset();
    m_insertMeasurement.reset();
    m_endTest.reset();
    m_writeFigures.reset();
    m_writeStatus.reset();
    m_insertEvent.reset();
    m_sequence.reset();
    m_archive.close();
}

bool ArchiveWriter::stoppingNow()
{
    QMutexLocker lock(&m_queue.mutex);
    return m_queue.stopping;
}

void ArchiveWriter::committed(bool changed)
{
    if (!m_problem.isEmpty()) {
        m_problem.clear();
        m_reporter.reportEvent(QStringLiteral("Архив снова записывается"));
    }
    m_reporter.reportArchive(m_settings.keepArchive ? StoreStatus::Archive::Writing : StoreStatus::Archive::Off, {});
    if (!changed)
        return;
    std::optional<qint64> through;
    if (m_sequence->exec() && m_sequence->next())
        through = m_sequence->value(0).toLongLong();
    m_sequence->finish();
    QMutexLocker lock(&m_queue.mutex);
    if (through)
        m_queue.archivedThrough = *through;
    m_queue.archiveChanged = true;
    m_queue.forwarderWake.wakeOne();
    reportWaitingLocked(m_queue, m_reporter);
}

bool ArchiveWriter::open()
{
    QString error;
    if (!m_archive.openArchive(m_settings.archivePath, false, &error)) {
        failed(error);
        return false;
    }
    const SchemaCheck schema = ensureSchema(m_archive.db(), SqlDialect::Sqlite);
    if (schema.outcome != SchemaCheck::Outcome::Ready) {
        m_refused = schema.outcome == SchemaCheck::Outcome::Newer;
        failed(QStringLiteral("Архив %1: %2").arg(m_settings.archivePath, schema.error));
        m_archive.close();
        return false;
    }
    QSqlQuery station(m_archive.db());
    station.prepare(QStringLiteral("INSERT INTO stations (id, name) VALUES (?, ?)"
                                   " ON CONFLICT (id) DO UPDATE SET name = excluded.name WHERE name <> excluded.name"));
    station.addBindValue(uuidText(m_settings.station.id));
    station.addBindValue(text(m_settings.station.name));
    QSqlQuery current(m_archive.db());
    QSqlQuery revision(m_archive.db());
    const bool read = station.exec() &&
        current.exec(QStringLiteral("SELECT id, results_file, started_at, measurement_count, last_segment, last_ticks,"
                                    " last_volts, last_days, last_measured_at"
                                    " FROM tests WHERE ended_at IS NULL ORDER BY local_id DESC LIMIT 1")) &&
        revision.exec(QStringLiteral("SELECT max(coalesce((SELECT max(revision) FROM test_figures), 0),"
                                     " coalesce((SELECT max(revision) FROM station_status), 0))"));
    if (!read) {
        QSqlError problem = station.lastError();
        if (!problem.isValid())
            problem = current.lastError().isValid() ? current.lastError() : revision.lastError();
        failed(QStringLiteral("Архив %1 не открыт: %2").arg(m_settings.archivePath, sqlErrorText(problem)));
        station = QSqlQuery();
        current = QSqlQuery();
        revision = QSqlQuery();
        m_archive.close();
        return false;
    }
    m_tests = {};
    if (current.next()) {
        OpenTest test;
        test.id = current.value(0).toString();
        test.resultsFile = current.value(1).toString();
        test.startedUtc = utcFromSql(current.value(2));
        test.measurementCount = current.value(3).toLongLong();
        test.segment = current.value(4).toInt();
        if (!current.value(5).isNull()) {
            test.lastTicks = current.value(5).toLongLong();
            test.lastVolts = current.value(6).toDouble();
            test.lastMeasuredUtc = utcFromSql(current.value(8));
            if (test.lastMeasuredUtc.isValid())
                test.origin = test.lastMeasuredUtc.addMSecs(-dayMilliseconds(current.value(7).toDouble()));
        }
        m_tests.current = test;
    }
    m_revision = revision.next() ? revision.value(0).toLongLong() : 0;
    station = QSqlQuery();
    current = QSqlQuery();
    revision = QSqlQuery();
    if (!prepare()) {
        failed(QStringLiteral("Архив %1 не открыт: %2").arg(m_settings.archivePath, m_error));
        m_archive.close();
        return false;
    }
    m_ready = true;
    committed(true);

    QMutexLocker lock(&m_queue.mutex);
    m_queue.archiveReady = true;
    m_queue.forwarderWake.wakeOne();
    return true;
}

bool ArchiveWriter::prepare()
{
    const auto make = [this](std::optional<QSqlQuery> &query, const QString &sql) {
        query.emplace(m_archive.db());
        if (query->prepare(sql))
            return true;
        m_error = sqlErrorText(query->lastError());
        return false;
    };
    return make(m_insertTest,
               QStringLiteral("INSERT INTO tests (id, station_id, object_name, task_text, results_file, started_at)"
                              " VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO NOTHING")) &&
        make(m_insertMeasurement,
            QStringLiteral("INSERT INTO measurements (test_id, segment, instrument_ticks, record_number, days, volts,"
                           " received_at, measured_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING")) &&
        make(m_endTest,
            QStringLiteral("UPDATE tests SET ended_at = ?, end_reason = ? WHERE id = ? AND ended_at IS NULL")) &&
        make(m_writeFigures,
            QStringLiteral("INSERT INTO test_figures (test_id, pass_limit, warning_limit, rate, rate_low, rate_high,"
                           " verdict, final, final_at_days, computed_at, revision, minimum_test_days,"
                           " settling_days, resolution_volts, model_revision)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (test_id) DO UPDATE SET"
                           " pass_limit = excluded.pass_limit, warning_limit = excluded.warning_limit,"
                           " rate = excluded.rate, rate_low = excluded.rate_low, rate_high = excluded.rate_high,"
                           " verdict = excluded.verdict, final = excluded.final,"
                           " final_at_days = excluded.final_at_days, computed_at = excluded.computed_at,"
                           " revision = excluded.revision, minimum_test_days = excluded.minimum_test_days,"
                           " settling_days = excluded.settling_days, resolution_volts = excluded.resolution_volts,"
                           " model_revision = excluded.model_revision")) &&
        make(m_writeStatus,
            QStringLiteral("INSERT INTO station_status (station_id, program_version, link, last_frame_at,"
                           " test_running, test_id, alarms_waiting, alarm_kinds, backlog, updated_at, revision)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (station_id) DO UPDATE SET"
                           " program_version = excluded.program_version, link = excluded.link,"
                           " last_frame_at = excluded.last_frame_at, test_running = excluded.test_running,"
                           " test_id = excluded.test_id, alarms_waiting = excluded.alarms_waiting,"
                           " alarm_kinds = excluded.alarm_kinds, backlog = excluded.backlog,"
                           " updated_at = excluded.updated_at, revision = excluded.revision")) &&
        make(m_insertEvent,
            QStringLiteral("INSERT INTO events (id, station_id, test_id, at, kind, alarm, text)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?)")) &&
        make(m_sequence,
            QStringLiteral("SELECT coalesce((SELECT seq FROM sqlite_sequence WHERE name = 'measurements'), 0)"));
}

bool ArchiveWriter::begin()
{
    QSqlQuery transaction(m_archive.db());
    if (transaction.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return true;
    failed(QStringLiteral("Архив не удаётся записать: %1").arg(sqlErrorText(transaction.lastError())));
    return false;
}

bool ArchiveWriter::commit()
{
    QSqlQuery transaction(m_archive.db());
    if (transaction.exec(QStringLiteral("COMMIT")))
        return true;
    const QString error = sqlErrorText(transaction.lastError());
    transaction.exec(QStringLiteral("ROLLBACK"));
    failed(QStringLiteral("Архив не удаётся записать: %1").arg(error));
    return false;
}

ArchiveWriter::Outcome ArchiveWriter::write(std::deque<StoreCommand> &batch, std::optional<QDeadlineTimer> &stopBy)
{
    for (;;) {
        if (!stopBy && stoppingNow())
            stopBy = QDeadlineTimer(StopWaitMs);
        // Past the close's time the rest waits for the next start: the results file has it all.
        if (stopBy && stopBy->hasExpired() && (m_tests.intake || !batch.empty()))
            return Outcome::Interrupted;
        if (m_tests.intake) {
            if (!takeIntake())
                return Outcome::Failed;
            continue;
        }
        if (batch.empty())
            return Outcome::Done;
        // One transaction a part, so a long queue is not one long lock on the archive.
        const qsizetype written = writePart(batch, std::min(batch.size(), BatchLimit));
        if (written < 0)
            return Outcome::Failed;
        batch.erase(batch.begin(), batch.begin() + written);
    }
}

qsizetype ArchiveWriter::writePart(const std::deque<StoreCommand> &batch, size_t count)
{
    if (!begin())
        return -1;
    TestState state = m_tests;
    qsizetype written = 0;
    for (size_t i = 0; i < count; ++i) {
        const Applied applied = apply(batch[i], state);
        if (applied == Applied::Failed) {
            QSqlQuery(m_archive.db()).exec(QStringLiteral("ROLLBACK"));
            failed(QStringLiteral("Архив не удаётся записать: %1").arg(m_error));
            return -1;
        }
        // The results file's lines go in before this measurement, which comes again after them.
        if (applied == Applied::IntakeFirst)
            break;
        ++written;
        if (applied == Applied::IntakeNext)
            break;
    }
    if (!commit())
        return -1;
    m_tests = state;
    committed(true);
    return written;
}

bool ArchiveWriter::takeIntake()
{
    if (!begin())
        return false;
    TestState state = m_tests;
    Intake &intake = *state.intake;
    if (state.current) {
        const qsizetype end = std::min(intake.logged.size(), intake.next + IntakePart);
        for (; intake.next < end; ++intake.next) {
            const Measurement &line = intake.logged[intake.next];
            if (!insertMeasurement(
                    *state.current, instrumentTicks(line.days), 0, line.days, line.volts, {}, intake.atUtc)) {
                QSqlQuery(m_archive.db()).exec(QStringLiteral("ROLLBACK"));
                failed(QStringLiteral("Архив не удаётся записать: %1").arg(m_error));
                return false;
            }
        }
    }
    if (!state.current || intake.next >= intake.logged.size())
        state.intake.reset();
    if (!commit())
        return false;
    m_tests = state;
    committed(true);
    return true;
}

ArchiveWriter::Applied ArchiveWriter::apply(const StoreCommand &command, TestState &state)
{
    const auto done = [](bool ok) { return ok ? Applied::Done : Applied::Failed; };
    if (const auto *start = std::get_if<TestStart>(&command)) {
        state.resumable.reset();
        return done(endCurrent(start->startedUtc, EndReason::Unknown, state) && startTest(*start, state));
    }
    if (const auto *end = std::get_if<TestEndCommand>(&command)) {
        state.resumable.reset();
        return done(endCurrent(end->endedUtc, end->reason, state));
    }
    if (const auto *resume = std::get_if<ResumeCommand>(&command)) {
        const QString &path = resume->running.resultsFilePath;
        state.resumable.reset();
        if (state.current && !path.isEmpty() && state.current->resultsFile == path) {
            planIntake(*resume, state);
            return state.intake ? Applied::IntakeNext : Applied::Done;
        }
        // The test the archive had open ended while the station was away.
        if (!endCurrent(resume->atUtc, EndReason::Unknown, state))
            return Applied::Failed;
        if (!path.isEmpty())
            state.resumable = *resume;
        return Applied::Done;
    }
    if (std::holds_alternative<SegmentCommand>(command)) {
        if (state.current)
            state.current->newSegmentPending = true;
        return Applied::Done;
    }
    if (const auto *figures = std::get_if<FiguresCommand>(&command))
        return done(writeFigures(figures->figures, state));
    if (const auto *event = std::get_if<EventCommand>(&command))
        return done(writeEvent(event->event, state));

    const auto &measurement = std::get<MeasurementRecord>(command);
    if (!state.current && state.resumable) {
        const ResumeCommand resume = *state.resumable;
        state.resumable.reset();
        if (!startTest(resume.running, state))
            return Applied::Failed;
        planIntake(resume, state);
        if (state.intake)
            return Applied::IntakeFirst;
    }
    if (!state.current) {
        if (!m_dropping)
            m_reporter.reportEvent(QStringLiteral("Измерение вне начатого испытания не сохранено в архиве"));
        m_dropping = true;
        return Applied::Done;
    }
    m_dropping = false;
    return done(insertMeasurement(*state.current, instrumentTicks(measurement.days), measurement.recordNumber,
        double(measurement.days), measurement.volts, measurement.receivedUtc, {}));
}

bool ArchiveWriter::startTest(const TestStart &start, TestState &state)
{
    const QUuid id = start.id.isNull() ? QUuid::createUuid() : start.id;
    QSqlQuery &insert = *m_insertTest;
    insert.addBindValue(uuidText(id));
    insert.addBindValue(uuidText(m_settings.station.id));
    insert.addBindValue(text(start.objectName));
    insert.addBindValue(text(start.taskText));
    insert.addBindValue(text(start.resultsFilePath));
    insert.addBindValue(timeText(start.startedUtc));
    if (!insert.exec()) {
        m_error = sqlErrorText(insert.lastError());
        return false;
    }
    OpenTest test;
    test.id = uuidText(id);
    test.resultsFile = start.resultsFilePath;
    test.startedUtc = start.startedUtc.isValid() ? start.startedUtc.toUTC() : QDateTime();
    state.current = test;
    return true;
}

// The results file's measurements the archive lacks: those saved and acknowledged just
// before the station was killed, before the archive took them; those a close left
// for this start; or all of them, for a test the archive did not know. The archive
// holds the file's first measurements in the file's order, so they go on after the
// last it has; a file that was edited is matched by that last measurement.
void ArchiveWriter::planIntake(const ResumeCommand &resume, TestState &state)
{
    const OpenTest &test = *state.current;
    const QList<Measurement> &logged = resume.logged;
    qsizetype from = 0;
    if (test.measurementCount > 0 && test.lastTicks) {
        const qint64 lastTicks = *test.lastTicks;
        const auto isLast = [&](const Measurement &line) {
            return std::abs(instrumentTicks(line.days) - lastTicks) <= FileLineToleranceTicks &&
                std::abs(line.volts - test.lastVolts) <= FileVoltsTolerance;
        };
        const qsizetype held = test.measurementCount;
        if (held <= logged.size() && isLast(logged[held - 1])) {
            from = held;
        } else {
            from = -1;
            for (qsizetype i = logged.size() - 1; i >= 0 && from < 0; --i) {
                if (isLast(logged[i]))
                    from = i + 1;
            }
            // Not found: the lines past the archive's last time.
            for (qsizetype i = logged.size() - 1; i >= 0 && from < 0; --i) {
                if (instrumentTicks(logged[i].days) <= lastTicks + FileLineToleranceTicks)
                    from = i + 1;
            }
            from = std::max<qsizetype>(from, 0);
        }
    }
    if (from < logged.size())
        state.intake = Intake{logged, from, resume.atUtc};
}

// Within a segment instrument times only grow: one that repeats the last with the
// same voltage was delivered again, one that goes back begins the next segment (the
// instrument restarted, its clock back at 0), so no measurement is ever dropped for
// its time. `fileReadUtc` is valid for a line of the results file.
bool ArchiveWriter::insertMeasurement(OpenTest &test, qint64 ticks, quint16 recordNumber, double days, double volts,
    QDateTime receivedUtc, const QDateTime &fileReadUtc)
{
    const bool fromFile = fileReadUtc.isValid();
    const auto nextSegment = [&test] {
        ++test.segment;
        test.lastTicks.reset();
        test.origin = QDateTime();
    };
    if (test.newSegmentPending) {
        test.newSegmentPending = false;
        if (test.lastTicks)
            nextSegment();
    } else if (test.lastTicks) {
        if (!fromFile && ticks == *test.lastTicks && volts == test.lastVolts)
            return true;
        if (ticks <= *test.lastTicks + (fromFile ? FileLineToleranceTicks : 0))
            nextSegment();
    }
    // The instant of instrument time 0: the test's start, else what the first
    // measurement of the segment tells (when it came, or for a line of the file, when
    // the segment before it ended or the file was read).
    const qint64 sinceOrigin = dayMilliseconds(days);
    if (!test.origin.isValid()) {
        if (test.segment == 0 && test.startedUtc.isValid())
            test.origin = test.startedUtc;
        else if (!fromFile && receivedUtc.isValid())
            test.origin = receivedUtc.toUTC().addMSecs(-sinceOrigin);
        else if (test.lastMeasuredUtc.isValid())
            test.origin = test.lastMeasuredUtc;
        else
            test.origin = (fromFile ? fileReadUtc : QDateTime::currentDateTimeUtc()).toUTC().addMSecs(-sinceOrigin);
    }
    const QDateTime measured = test.origin.addMSecs(sinceOrigin);
    // When a line of the file was received is not in the file: when it was measured comes closest.
    if (!receivedUtc.isValid())
        receivedUtc = fromFile ? measured : QDateTime::currentDateTimeUtc();
    QSqlQuery &insert = *m_insertMeasurement;
    insert.addBindValue(test.id);
    insert.addBindValue(test.segment);
    insert.addBindValue(ticks);
    insert.addBindValue(int(recordNumber));
    insert.addBindValue(days);
    insert.addBindValue(volts);
    insert.addBindValue(utcText(receivedUtc));
    insert.addBindValue(utcText(measured));
    if (!insert.exec()) {
        m_error = sqlErrorText(insert.lastError());
        return false;
    }
    test.lastTicks = ticks;
    test.lastVolts = volts;
    test.lastMeasuredUtc = measured;
    ++test.measurementCount;
    return true;
}

bool ArchiveWriter::endCurrent(const QDateTime &endedUtc, EndReason reason, TestState &state)
{
    if (!state.current)
        return true;
    const QString ended = timeText(endedUtc);
    QSqlQuery &end = *m_endTest;
    end.addBindValue(ended);
    end.addBindValue(endReasonKey(reason));
    end.addBindValue(state.current->id);
    if (!end.exec()) {
        m_error = sqlErrorText(end.lastError());
        return false;
    }
    state.lastEndedId = state.current->id;
    state.lastEndedUtc = utcFromSql(ended);
    state.current.reset();
    return true;
}

// The figures belong to the open test; without one they are of no test the store has.
bool ArchiveWriter::writeFigures(const TestFigures &figures, const TestState &state)
{
    if (!state.current)
        return true;
    QSqlQuery &write = *m_writeFigures;
    write.addBindValue(state.current->id);
    write.addBindValue(optionalValue(figures.passLimit));
    write.addBindValue(optionalValue(figures.warningLimit));
    write.addBindValue(optionalValue(figures.rate));
    write.addBindValue(optionalValue(figures.rateLow));
    write.addBindValue(optionalValue(figures.rateHigh));
    write.addBindValue(verdictKey(figures.verdict));
    write.addBindValue(figures.final ? 1 : 0);
    write.addBindValue(optionalValue(figures.finalAtDays));
    write.addBindValue(timeText(figures.computedUtc));
    write.addBindValue(++m_revision);
    write.addBindValue(optionalValue(figures.minimumTestDays));
    write.addBindValue(optionalValue(figures.settlingDays));
    write.addBindValue(optionalValue(figures.resolutionVolts));
    write.addBindValue(figures.modelRevision ? QVariant(*figures.modelRevision) : QVariant(QMetaType::fromType<int>()));
    if (!write.exec()) {
        m_error = sqlErrorText(write.lastError());
        return false;
    }
    return true;
}

bool ArchiveWriter::writeEvent(const StoreEvent &event, const TestState &state)
{
    const QDateTime at = event.atUtc.isValid() ? event.atUtc.toUTC() : QDateTime::currentDateTimeUtc();
    QString test;
    if (state.current)
        test = state.current->id;
    else if (!state.lastEndedId.isEmpty() && state.lastEndedUtc.msecsTo(at) <= EventsAfterEndMs)
        test = state.lastEndedId;
    QSqlQuery &insert = *m_insertEvent;
    insert.addBindValue(uuidText(QUuid::createUuid()));
    insert.addBindValue(uuidText(m_settings.station.id));
    insert.addBindValue(optionalText(test));
    insert.addBindValue(utcText(at));
    insert.addBindValue(eventKindKey(event.kind));
    insert.addBindValue(optionalText(event.alarm));
    insert.addBindValue(text(event.text));
    if (!insert.exec()) {
        m_error = sqlErrorText(insert.lastError());
        return false;
    }
    return true;
}

// Under the queue's lock.
bool ArchiveWriter::statusDue() const
{
    return !m_sinceStatus.isValid() || m_sinceStatus.elapsed() >= StatusIntervalMs;
}

void ArchiveWriter::writeStatus()
{
    StationStatus status;
    QDateTime at;
    qint64 backlog = 0;
    {
        QMutexLocker lock(&m_queue.mutex);
        status = m_queue.status;
        at = m_queue.statusUtc;
        backlog = waitingLocked(m_queue);
        m_queue.statusWanted = false;
    }
    m_sinceStatus.start();
    QSqlQuery &write = *m_writeStatus;
    write.addBindValue(uuidText(m_settings.station.id));
    write.addBindValue(QString::fromLatin1(StationVersion));
    write.addBindValue(linkStateKey(status.link));
    write.addBindValue(status.lastFrameUtc.isValid() ? QVariant(utcText(status.lastFrameUtc))
                                                     : QVariant(QMetaType::fromType<QString>()));
    write.addBindValue(status.testRunning ? 1 : 0);
    write.addBindValue(m_tests.current ? QVariant(m_tests.current->id) : QVariant(QMetaType::fromType<QString>()));
    write.addBindValue(status.alarmsWaiting);
    write.addBindValue(text(status.alarmKinds.join(u',')));
    write.addBindValue(backlog);
    write.addBindValue(timeText(at));
    write.addBindValue(++m_revision);
    // A status is written on its own, with no transaction around it to keep a failed one from.
    if (!write.exec()) {
        failed(QStringLiteral("Архив не удаётся записать: %1").arg(sqlErrorText(write.lastError())));
        QMutexLocker lock(&m_queue.mutex);
        m_queue.statusWanted = true;
        return;
    }
    committed(true);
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
