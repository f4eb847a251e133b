#pragma once

#include "StoreConnection.h"
#include "StoreQueue.h"
#include "StoreSettings.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSqlQuery>

#include <optional>

// The archive's thread: takes the session's calls in order and commits them to the
// local SQLite archive in batches. A failed write (a full disk) keeps the batch and
// tries again; nothing the disk does reaches the session. A close ends within a
// second or two: a long intake of the results file stops between its parts and goes
// on at the next start, and what is queued past that is in the results file.
class ArchiveWriter {
public:
    ArchiveWriter(const StoreSettings &settings, StoreQueue &queue, StoreReporter &reporter);
    void run();

    // At most this long after the close is asked for, the writer is done.
    static constexpr int StopWaitMs = 1000;

private:
    struct OpenTest {
        QString id;
        QString resultsFile;
        QDateTime startedUtc; // invalid when the station did not know the start
        qint64 measurementCount = 0;
        int segment = 0;
        std::optional<qint64> lastTicks; // of the current segment
        double lastVolts = 0.0;
        QDateTime lastMeasuredUtc;
        QDateTime origin; // instrument time 0 of the segment as an instant; invalid until known
        bool newSegmentPending = false;
    };
    // The results file's measurements the archive lacks, taken in a part at a time.
    struct Intake {
        QList<Measurement> logged;
        qsizetype next = 0;
        QDateTime atUtc; // the resume's: when the file's lines were read
    };
    // What a batch changes, applied only when it commits.
    struct TestState {
        std::optional<OpenTest> current;
        std::optional<ResumeCommand> resumable; // the results file's test, made on its first measurement
        std::optional<Intake> intake;
        QString lastEndedId; // the test that ended last, for the events right after its end
        QDateTime lastEndedUtc;
    };
    enum class Applied { Done, IntakeNext, IntakeFirst, Failed };
    enum class Outcome { Done, Failed, Interrupted };

    bool open();
    bool prepare();
    Outcome write(std::deque<StoreCommand> &batch, std::optional<QDeadlineTimer> &stopBy);
    // The number of commands written, or -1 when the part failed.
    qsizetype writePart(const std::deque<StoreCommand> &batch, size_t count);
    bool takeIntake();
    bool begin();
    bool commit();
    void committed(bool changed);
    Applied apply(const StoreCommand &command, TestState &state);
    bool startTest(const TestStart &start, TestState &state);
    void planIntake(const ResumeCommand &resume, TestState &state);
    bool insertMeasurement(OpenTest &test, qint64 ticks, quint16 recordNumber, double days, double volts,
        QDateTime receivedUtc, const QDateTime &fileReadUtc);
    bool endCurrent(const QDateTime &endedUtc, EndReason reason, TestState &state);
    bool writeFigures(const TestFigures &figures, const TestState &state);
    bool writeEvent(const StoreEvent &event, const TestState &state);
    bool statusDue() const;
    void writeStatus();
    bool stoppingNow();
    void failed(const QString &problem);

    const StoreSettings m_settings;
    StoreQueue &m_queue;
    StoreReporter &m_reporter;
    ScopedConnection m_archive;
    std::optional<QSqlQuery> m_insertTest;
    std::optional<QSqlQuery> m_insertMeasurement;
    std::optional<QSqlQuery> m_endTest;
    std::optional<QSqlQuery> m_writeFigures;
    std::optional<QSqlQuery> m_writeStatus;
    std::optional<QSqlQuery> m_insertEvent;
    std::optional<QSqlQuery> m_sequence;
    bool m_ready = false;
    bool m_refused = false; // a newer archive: nothing is written until the program is
    QString m_problem;
    QString m_error; // the last statement's, for the problem text
    TestState m_tests;
    qint64 m_revision = 0; // the last figures' or status row's
    bool m_dropping = false; // measurements without a test, reported once a stretch
    QElapsedTimer m_sinceStatus; // invalid until the first status row
};
