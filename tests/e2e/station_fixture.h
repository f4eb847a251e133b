#pragma once

#include "InstrumentServer.h"

#include "support/SettingsLines.h"

#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// What the end-to-end tests share: the two executables, a prepared working
// directory, and a reading of the results file that tells a whole file from a
// damaged one.
namespace e2e {

// The station always calls port 5003; each test gives its instrument an address of its own.
constexpr quint16 InstrumentPort = 5003;

// Where the build put the executables; empty when they are not built.
QString stationExecutable();
QString simulatorExecutable();
QString accessCodeExecutable();

// The four lines START writes, as a results file of a test already running holds them.
QStringList resultsHeader(const QString &objectName);

// An instrument on the given address and the station's port, with the usual test pace.
SimOptions instrumentOptions(const char *address);

// The results file read back: the header and the measurement lines, or what is wrong with it.
struct ResultsReading {
    QStringList header;
    QList<double> days;
    QList<double> volts;
    QString problem; // empty when the file is whole and every line is a measurement
};
ResultsReading readResults(const QString &path);
// The decimal separator of a station program a test starts: its locale is C on POSIX
// (the fixture sets LC_ALL), while Windows takes the user's, which no variable changes
// (station_fixture_posix.cpp, station_fixture_windows.cpp).
QChar stationDecimalPoint();

// The indexes (days / period) of the measurement lines, or -1 for a time that is no multiple of the period.
QList<int> recordIndexes(const ResultsReading &reading, double periodSeconds);

// How a station is asked to stop here: the signals on POSIX, the station's stop
// event on Windows (station_fixture_posix.cpp, station_fixture_windows.cpp).
struct StopRequest {
    const char *name;
    int signalNumber;
};
QList<StopRequest> stopRequests();

// The station executable in a working directory of its own, offscreen, with a C
// locale so numbers carry a point.
class StationProcess {
public:
    explicit StationProcess(const QString &workingDirectory);
    ~StationProcess();

    // Files the station writes may grow no further than this, as on a nearly full
    // disk (RLIMIT_FSIZE); set before start(). Windows has no such limit.
    void limitFileSize(qint64 bytes);
    static QString fileSizeLimitUnavailableReason();
    // `arguments` such as {"--headless"}: the station without a window.
    bool start(const QStringList &arguments = {});
    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // Whether the process catches the signal yet (its handlers are installed).
    // On Windows a signal number stands for the station's stop event (SIGTERM).
    bool catches(int signalNumber) const;
    void send(int signalNumber) const;
    // Ends it at once (SIGKILL, TerminateProcess).
    void kill();
    qint64 sinceStartMs() const { return m_sinceStart.elapsed(); }
    // A field of /proc/<pid>/status in kB ("VmRSS:", "VmHWM:" for the peak), or -1.
    qint64 memoryKb(const char *field) const;

    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    int exitCode() const { return m_process.exitCode(); }
    QString output() { return QString::fromLocal8Bit(m_process.readAll()); }

private:
    QProcess m_process;
    QElapsedTimer m_sinceStart;
};

} // namespace e2e
