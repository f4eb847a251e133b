#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// How much journal the station keeps: the file grows to `maxBytes`, then becomes
// station.log.1, the one before station.log.2, ..., up to station.log.<keepFiles>;
// the oldest beyond is dropped. Set in Station.ini, [journal] max_bytes and
// keep_files. At one measurement a minute a line is some 110 bytes, 58 MB a year:
// the defaults keep about two years.
struct JournalLimits {
    static constexpr qint64 DefaultMaxBytes = qint64(8) << 20;
    static constexpr int DefaultKeepFiles = 12;
    static constexpr qint64 SmallestMaxBytes = qint64(64) << 10;
    static constexpr qint64 LargestMaxBytes = qint64(1) << 30;
    static constexpr int LargestKeepFiles = 1000;

    qint64 maxBytes = DefaultMaxBytes;
    int keepFiles = DefaultKeepFiles;

    struct Loaded;
    // A missing file or key gives the default without a word; a value that is not a
    // whole number in range gives one line saying so, and the default.
    static Loaded load(const QString &iniPath);
};

struct JournalLimits::Loaded {
    JournalLimits limits;
    QStringList problems;
};

// What happened at the station, one line an event with its time in UTC, in
// station.log in the station's directory; the headless station shows the same
// lines on its standard output. The lines are written by a thread of the journal's
// own: recording a line only queues it, so a slow or full disk never holds up the
// link. A file that cannot be written is reported once (and once more when it can
// be written again); the station goes on without it.
class EventJournal : public QObject {
    Q_OBJECT

public:
    static constexpr const char *FileName = "station.log";
    // Lines waiting for a writer that cannot keep up: the newest beyond this are
    // dropped and counted.
    static constexpr std::size_t QueueLimit = 10000;
    // A file that failed is tried again after this; the lines meanwhile are counted.
    static constexpr std::chrono::seconds RetryAfterFailure{10};

    // `directory`: the station's; `echoDescriptor`: also write every line there
    // (1 for standard output), -1 for none.
    explicit EventJournal(const QString &directory, int echoDescriptor = -1, QObject *parent = nullptr,
        JournalLimits limits = {}, std::chrono::milliseconds retryAfterFailure = RetryAfterFailure);
    // Writes what waits, then stops the writer.
    ~EventJournal() override;

    QString path() const { return m_path; }

    // "2024-03-01T08:00:05.123Z text".
    static QString line(const QDateTime &utc, const QString &text);

    // Stamps the line now and queues it.
    void record(const QString &text);
    // Returns once everything recorded so far is written (or failed).
    void flush();

signals:
    // Every line as recorded, on the recording thread.
    void recorded(const QString &line);
    // The file cannot be written, or cannot be renamed: once a run each. `text` for
    // the journal, always Russian; `shown` in the window's language.
    void problem(const QString &text, const QString &shown);
    // It can be written again after it could not: once a run.
    void recovered(const QString &text);

private:
    void writerLoop();
    void writeBatch(std::deque<QByteArray> &batch);
    bool openFile();
    void rotate();
    void report(bool failing, const QString &why);
    void emitProblem(const char *source, const QString &path, const QString &why);

    QString m_path;
    int m_echo;
    qint64 m_sizeLimit;
    int m_keepFiles;
    std::chrono::milliseconds m_retryAfterFailure;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<QByteArray> m_queue;
    std::size_t m_dropped = 0;
    quint64 m_queued = 0; // lines handed to the writer so far
    quint64 m_written = 0; // of those, the lines the writer is done with
    bool m_stopping = false;

    // The writer thread's alone.
    int m_file = -1;
    qint64 m_fileSize = 0;
    bool m_failing = false;
    bool m_failureReported = false;
    bool m_recoveryReported = false;
    bool m_rotationReported = false;
    std::chrono::steady_clock::time_point m_retryAt;
    std::size_t m_lostLines = 0;

    std::thread m_writer;
};
