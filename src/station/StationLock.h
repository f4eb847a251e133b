#pragma once

#include <QString>

#include <memory>
#include <optional>

class OperatorPrompts;
class QLockFile;
class QTextStream;

// One station per directory: two would each rewrite the results file with the log
// they loaded at start, and measurements would be lost. The lock is a QLockFile,
// station.lock, held while the station runs; one left by a station that was killed
// names a process that is gone (or runs another program) and is taken over. It
// never goes stale by age: a station runs for months. Reading (station-report)
// takes no lock.
class StationLock {
public:
    static constexpr const char *FileName = "station.lock";

    explicit StationLock(const QString &directory);
    ~StationLock();

    enum class Outcome {
        Taken,
        HeldByAnother, // a station runs here: this one must not start
        NotPossible, // the lock file cannot be made (a read-only folder): the station runs unguarded
        // Something else stands at station.lock (a FIFO, a device, a huge file): this
        // one must not start, as it cannot tell whether a station runs here.
        NotALock,
    };
    // Never waits.
    Outcome take();

    // Why this one does not start, or why it runs unguarded: Russian for standard
    // error and the journal, and in the window's language for a box.
    QString text() const { return m_text; }
    QString translatedText() const { return m_translated; }

    // take() for a station's start: what is wrong goes to `err` and, where there is
    // one, to the operator's box. The exit code when this station must not start.
    std::optional<int> takeForStart(QTextStream &err, OperatorPrompts *prompts = nullptr);

private:
    QString m_directory;
    std::unique_ptr<QLockFile> m_lock;
    QString m_text;
    QString m_translated;
};
