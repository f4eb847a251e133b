// Figures of the running station, measured from outside: the real executable runs
// offscreen against a plain instrument peer on loopback that timestamps every
// telemetry frame it sends and the control frame that answers it.
//   response latency over many live frames, beside the plain loopback round trip;
//   CPU while connected at 10 frames a second;
//   one stored measurement answered with a results log of 1,000 / 10,000 / 100,000 /
//   1,000,000 lines, the start-up with that log (to the first answered frame) and
//   the resident memory with it loaded; start-up with one line of 1 / 10 MiB;
//   a flood of frames (250,000 a second), a gibibyte of noise with a frame every
//   8 KiB, and a peer that never reads its answers: answers, delays and memory;
//   the stored measurement and the latency again with the store of tests and
//   measurements off, writing its archive, with the lab's database away, and
//   feeding a PostgreSQL server of this program's.
// Options: --smoke (short run), --frames N, --cpu-seconds S, --dump FILE (the
// latencies), --floors (the same frames answered by a bare Qt loop, for comparison),
// --store-only (the store's comparison alone), --rounds N (of it), --log-only N (the
// stored measurement with a log of N lines alone).
#include "store/postgres_fixture.h"

#include "base/TextFile.h"
#include "link/Frame.h"
#include "results/ResultsLines.h"
#include "session/ConnectionControl.h"
#include "station/SettingsBinFile.h"
#include "store/StoreReader.h"
#include "store/StoreSettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Spread {
    double median = 0;
    double p99 = 0;
    double max = 0;
};

Spread spreadOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    auto at = [&](double q) { return values[std::min(values.size() - 1, std::size_t(q * double(values.size())))]; };
    return {at(0.5), at(0.99), values.back()};
}

// --- The instrument's side ----------------------------------------------------------

struct Telemetry {
    quint16 sequence = 0;
    quint64 clock = 0;
    quint8 mode = 1;
    quint16 recordCount = 0;
    quint16 recordNumber = 0;
    quint16 adcCode = 7716;
};

frame::Bytes telemetryFrame(const Telemetry &t)
{
    frame::Bytes f{};
    f[frame::TypeOffset] = frame::TelemetryType;
    f[frame::telemetry::SwitchStatus] = frame::telemetry::MeasuringSwitchOnBit;
    f[frame::telemetry::Mode] = t.mode;
    frame::write48(&f[frame::telemetry::Clock], t.clock);
    frame::write32(&f[frame::telemetry::MeasurePeriod], 468750); // one minute
    frame::write16(&f[frame::telemetry::AdcCode], t.adcCode);
    frame::writeFloat(&f[frame::telemetry::CoefNoDivider], 625.0f);
    frame::writeFloat(&f[frame::telemetry::CoefDiv5], 125.0f);
    frame::writeFloat(&f[frame::telemetry::CoefDiv25], 25.0f);
    frame::writeFloat(&f[frame::telemetry::CoefDiv125], 5.0f);
    frame::write24(&f[frame::telemetry::OperatingCount], 1234);
    frame::write16(&f[frame::telemetry::RecordCount], t.recordCount);
    frame::write16(&f[frame::telemetry::RecordNumber], t.recordNumber);
    frame::write16(&f[frame::telemetry::Sequence], t.sequence);
    frame::seal(f.data());
    return f;
}

// Hands accepted connections over as plain descriptors: the peer times its waits
// with ppoll to the microsecond, where a socket object's waits round to milliseconds
// and would lock the sending moments to the station's own ticks.
class DescriptorServer : public QTcpServer {
public:
    ~DescriptorServer() override
    {
        for (int descriptor : m_accepted)
            ::close(descriptor);
    }

    // The next accepted connection, which the caller then owns; -1 after the timeout.
    int takeConnection(int timeoutMs)
    {
        if (m_accepted.empty())
            waitForNewConnection(timeoutMs);
        if (m_accepted.empty())
            return -1;
        const int descriptor = m_accepted.front();
        m_accepted.erase(m_accepted.begin());
        return descriptor;
    }

protected:
    void incomingConnection(qintptr descriptor) override { m_accepted.push_back(int(descriptor)); }

private:
    std::vector<int> m_accepted;
};

// One station: every frame sent and every control frame received is timestamped;
// the n-th control frame answers the n-th telemetry frame.
class InstrumentPeer {
public:
    ~InstrumentPeer() { hangUp(); }

    void hangUp()
    {
        if (m_station >= 0)
            ::close(m_station);
        m_station = -1;
    }

    bool listen(const QHostAddress &address, quint16 port)
    {
        if (m_server.listen(address, port))
            return true;
        std::fprintf(stderr, "cannot listen on %s:%u: %s\n", qPrintable(address.toString()), port,
            qPrintable(m_server.errorString()));
        return false;
    }

    quint16 port() const { return m_server.serverPort(); }

    bool waitForStation(int timeoutMs)
    {
        m_station = m_server.takeConnection(timeoutMs);
        if (m_station < 0)
            return false;
        const int on = 1;
        ::setsockopt(m_station, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return true;
    }

    bool send(const frame::Bytes &f)
    {
        m_sent.push_back(Clock::now());
        return ::send(m_station, f.data(), f.size(), MSG_NOSIGNAL) == qint64(f.size());
    }

    // Takes in control frames until `deadline`; false when the station has gone.
    bool collectUntil(Clock::time_point deadline)
    {
        for (;;) {
            const auto now = Clock::now();
            if (now >= deadline)
                return true;
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now).count();
            const timespec timeout{time_t(left / 1000000000), long(left % 1000000000)};
            pollfd readable{m_station, POLLIN, 0};
            if (::ppoll(&readable, 1, &timeout, nullptr) > 0 && !takeWaiting(Clock::now())) {
                std::fprintf(stderr, "the station closed the connection\n");
                return false;
            }
        }
    }

    // Waits until every frame sent has been answered.
    bool awaitAnswers(int timeoutMs)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (m_answered.size() < m_sent.size()) {
            if (Clock::now() >= deadline) {
                std::fprintf(
                    stderr, "%zu of %zu frames unanswered\n", m_sent.size() - m_answered.size(), m_sent.size());
                return false;
            }
            if (!collectUntil(std::min(deadline, Clock::now() + std::chrono::milliseconds(1))))
                return false;
        }
        return true;
    }

    // Latencies of the frames sent since `from`, in milliseconds.
    std::vector<double> latenciesFrom(std::size_t from) const
    {
        std::vector<double> result;
        for (std::size_t i = from; i < std::min(m_sent.size(), m_answered.size()); ++i)
            result.push_back(msBetween(m_sent[i], m_answered[i]));
        return result;
    }

    int descriptor() const { return m_station; }
    std::size_t sentCount() const { return m_sent.size(); }
    std::size_t answeredCount() const { return m_answered.size(); }
    int malformedAnswers() const { return m_malformed; }
    quint16 lastAcknowledged() const { return m_lastAcknowledged; }

private:
    // Reads what waits; every complete control frame counts as answered at `at`.
    bool takeWaiting(Clock::time_point at)
    {
        char buffer[4096];
        const auto got = ::recv(m_station, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
            return false;
        if (got > 0)
            m_inbox.append(buffer, qsizetype(got));
        while (m_inbox.size() >= frame::Size) {
            const auto *f = reinterpret_cast<const quint8 *>(m_inbox.constData());
            m_answered.push_back(at);
            if (f[frame::TypeOffset] != frame::ControlType || !frame::isValid(f))
                ++m_malformed;
            m_lastAcknowledged = frame::read16(f + frame::control::RecordAcknowledge);
            m_inbox.remove(0, frame::Size);
        }
        return true;
    }

    DescriptorServer m_server;
    int m_station = -1;
    QByteArray m_inbox;
    std::vector<Clock::time_point> m_sent;
    std::vector<Clock::time_point> m_answered;
    int m_malformed = 0;
    quint16 m_lastAcknowledged = 0;
};

// --- The station's process ----------------------------------------------------------

QString stationBinary()
{
    const QString given = qEnvironmentVariable("STATION_BINARY");
    if (!given.isEmpty())
        return given;
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../src/station"));
}

// The real executable in its own working directory, offscreen; its output goes
// to a file there so a full pipe never holds it up.
class StationProcess {
public:
    StationProcess(const QString &folder, const QString &program, const QStringList &arguments = {}) : m_folder(folder)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(folder);
        m_process.setStandardOutputFile(folder + QStringLiteral("/station.log"));
        m_process.setStandardErrorFile(folder + QStringLiteral("/station.log"), QIODevice::Append);
        startedAt = Clock::now();
        m_process.start(program, arguments);
        if (!m_process.waitForStarted(10000))
            std::fprintf(stderr, "cannot start %s: %s\n", qPrintable(program), qPrintable(m_process.errorString()));
    }

    ~StationProcess()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate(); // closes the window as the operator would
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool running() const { return m_process.state() == QProcess::Running; }
    double secondsSinceStart() const { return msBetween(startedAt, Clock::now()) / 1000.0; }

    Clock::time_point startedAt;

    // "VmRSS" or "VmHWM" from /proc/<pid>/status, in megabytes.
    double memoryMb(const char *key) const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith(key))
                return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
        return -1;
    }

    // utime + stime of the whole process, in seconds.
    double cpuSeconds() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_process.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray text = stat.readAll();
        // The command name may hold blanks; the fields after it start with the state.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            return -1;
        const double ticks = fields[11].toDouble() + fields[12].toDouble();
        return ticks / double(sysconf(_SC_CLK_TCK));
    }

    void printLog() const
    {
        QFile log(m_folder + QStringLiteral("/station.log"));
        if (log.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "station output:\n%s\n", log.readAll().constData());
    }

private:
    QString m_folder;
    QProcess m_process;
};

SettingsBin benchSettings(const QHostAddress &address, const QString &resultsFile)
{
    SettingsBin s;
    s.serverAddress = address.toString();
    s.autoConnect = true;
    s.endTimeUnit = 3;
    s.resultsFileName = resultsFile;
    s.page = 1; // the chart page, so the chart is on screen
    s.coefficientNoDivider = QStringLiteral("625");
    s.coefficientDiv5 = QStringLiteral("125");
    s.coefficientDiv25 = QStringLiteral("25");
    s.coefficientDiv125 = QStringLiteral("5");
    s.objectName = QStringLiteral("Bench");
    return s;
}

// A station connected to its own peer; it connects about 3.1 s after start.
struct Session {
    QTemporaryDir folder;
    InstrumentPeer peer;
    std::optional<StationProcess> station;
    Telemetry telemetry;
    std::mt19937 random{7};

    // `stationIni`: Station.ini's text; empty leaves the station's defaults (its archive on).
    bool start(const QHostAddress &address, const QString &resultsFile = {}, const QByteArray &stationIni = {})
    {
        if (!folder.isValid() || !peer.listen(address, ConnectionControl::InstrumentPort))
            return false;
        const SettingsBin settings = benchSettings(address, resultsFile);
        textfile::writeLines(folder.filePath(SettingsBinFile::FileName), settingsbin::settingsLines(settings));
        if (!stationIni.isEmpty()) {
            QFile ini(folder.filePath(QString::fromLatin1(StationIniName)));
            if (!ini.open(QIODevice::WriteOnly) || ini.write(stationIni) != stationIni.size())
                return false;
        }
        station.emplace(folder.path(), stationBinary());
        return connected(address);
    }

    // The bare loop of this program in place of the station (see bareStation).
    bool startBare(const QHostAddress &address, const QString &mode)
    {
        if (!folder.isValid() || !peer.listen(address, 0))
            return false;
        station.emplace(folder.path(), QCoreApplication::applicationFilePath(),
            QStringList{QStringLiteral("--bare-station"), address.toString(), QString::number(peer.port()), mode});
        return connected(address);
    }

    bool connected(const QHostAddress &address)
    {
        if (!station->running() || !peer.waitForStation(15000)) {
            std::fprintf(stderr, "the station did not connect to %s\n", qPrintable(address.toString()));
            station->printLog();
            return false;
        }
        return true;
    }

    bool sendLive()
    {
        ++telemetry.sequence;
        telemetry.clock += 781;
        telemetry.recordNumber = 0;
        return peer.send(telemetryFrame(telemetry));
    }

    // Live frames at `gap()` intervals, collecting answers meanwhile.
    template<typename Gap> bool sendLiveFrames(int count, Gap gap)
    {
        auto next = Clock::now();
        for (int i = 0; i < count; ++i) {
            if (!peer.collectUntil(next) || !sendLive())
                return false;
            next = Clock::now() + gap();
        }
        return peer.awaitAnswers(5000);
    }
};

// --- The figures --------------------------------------------------------------------

// A plain echo on loopback: what a frame's round trip costs without the station.
Spread loopbackRoundTrip(int count)
{
    const QHostAddress address(QStringLiteral("127.0.61.9"));
    InstrumentPeer peer;
    if (!peer.listen(address, 0))
        return {};
    std::unique_ptr<QThread> echo(QThread::create([&address, port = peer.port()] {
        QTcpSocket socket;
        socket.connectToHost(address, port);
        if (!socket.waitForConnected(5000))
            return;
        socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        while (socket.waitForReadyRead(10000)) {
            socket.write(socket.readAll());
            socket.flush();
        }
    }));
    echo->start();
    Spread result;
    if (peer.waitForStation(5000)) {
        // A pause before each frame lets the echo fall asleep, as the station's loop does.
        std::mt19937 random(3);
        std::uniform_int_distribution<int> pauseUs(200, 1000);
        const frame::Bytes f = telemetryFrame({});
        bool ok = true;
        for (int i = 0; ok && i < count; ++i) {
            ok = peer.collectUntil(Clock::now() + std::chrono::microseconds(pauseUs(random))) && peer.send(f) &&
                peer.awaitAnswers(5000);
        }
        if (ok)
            result = spreadOf(peer.latenciesFrom(0));
    }
    peer.hangUp();
    echo->wait(15000);
    return result;
}

struct Options {
    QString dumpPath; // every latency of the station's live frames, one a line, in ms
    int frames = 10000;
    int cpuSeconds = 20;
    int records = 15;
    bool floors = false;
    bool smoke = false;
    int floodSeconds = 20;
    qint64 noiseBytes = qint64(1) << 30;
    bool storeOnly = false;
    int logOnly = 0; // lines of the one stored-measurement run, when given
    int rounds = 3; // of the store's comparison, its settings taking turns
};

// Live frames at random moments 1 to 6 ms apart, unrelated to the station's tick
// as an instrument's clock is; the latency of each to its answer.
std::optional<std::vector<double>> frameLatencies(Session &session, int frames)
{
    std::uniform_int_distribution<int> gapUs(1000, 6000);
    const std::size_t first = session.peer.sentCount();
    if (!session.sendLiveFrames(frames, [&] { return std::chrono::microseconds(gapUs(session.random)); }))
        return std::nullopt;
    if (session.peer.malformedAnswers() || session.peer.answeredCount() != session.peer.sentCount()) {
        std::printf("  ANSWERS WRONG: %zu sent, %zu answered, %d malformed\n", session.peer.sentCount(),
            session.peer.answeredCount(), session.peer.malformedAnswers());
        return std::nullopt;
    }
    return session.peer.latenciesFrom(first);
}

void printLatency(const char *what, const Spread &latency, const Spread &loopback)
{
    std::printf("%-28s median %6.3f ms  p99 %6.3f ms  max %6.3f ms  (p99 %.3f ms above the loopback p99)\n", what,
        latency.median, latency.p99, latency.max, latency.p99 - loopback.p99);
}

bool latencyAndCpu(const Options &options, const Spread &loopback)
{
    Session session;
    if (!session.start(QHostAddress(QStringLiteral("127.0.61.1"))))
        return false;
    if (!session.sendLiveFrames(50, [&] { return std::chrono::milliseconds(100); }))
        return false;

    // CPU while connected at the instrument's 10 frames a second.
    const double cpuBefore = session.station->cpuSeconds();
    const auto wallBefore = Clock::now();
    if (!session.sendLiveFrames(options.cpuSeconds * 10, [&] { return std::chrono::milliseconds(100); }))
        return false;
    const double cpuPercent =
        100.0 * (session.station->cpuSeconds() - cpuBefore) / (msBetween(wallBefore, Clock::now()) / 1000.0);

    const auto latencies = frameLatencies(session, options.frames);
    if (!latencies)
        return false;
    if (!options.dumpPath.isEmpty()) {
        QFile dump(options.dumpPath);
        if (dump.open(QIODevice::WriteOnly | QIODevice::Text))
            for (double ms : *latencies)
                dump.write(QByteArray::number(ms, 'f', 4) + '\n');
    }
    std::printf("loopback round trip          median %6.3f ms  p99 %6.3f ms  max %6.3f ms\n", loopback.median,
        loopback.p99, loopback.max);
    printLatency("frame to its control frame", spreadOf(*latencies), loopback);
    std::printf("CPU connected, 10 frames/s   %6.2f %% of one core over %d s  (resident %.1f MB)\n", cpuPercent,
        options.cpuSeconds, session.station->memoryMb("VmRSS:"));
    return true;
}

// The same frames answered by a bare Qt event loop: what any station built on a
// 5 ms Qt timer can reach, and what answering on arrival would give.
bool bareLoopLatency(const Options &options, const Spread &loopback)
{
    int address = 10;
    for (const char *mode : {"poll", "arrival"}) {
        Session session;
        if (!session.startBare(QHostAddress(QStringLiteral("127.0.61.%1").arg(address++)), QLatin1String(mode)))
            return false;
        const auto latencies = frameLatencies(session, options.frames);
        if (!latencies)
            return false;
        printLatency(qstrcmp(mode, "poll") == 0 ? "bare Qt loop, 5 ms poll" : "bare Qt loop, on arrival",
            spreadOf(*latencies), loopback);
    }
    return true;
}

// bench_station --bare-station ADDRESS PORT poll|arrival: connects, then answers
// every 64 bytes with a control frame, from a 5 ms timer or as bytes arrive.
int bareStation(QCoreApplication &app, const QStringList &arguments)
{
    QTcpSocket socket;
    const frame::Bytes answer = [] {
        frame::Bytes f{};
        f[frame::TypeOffset] = frame::ControlType;
        frame::seal(f.data());
        return f;
    }();
    auto answerAll = [&] {
        while (socket.bytesAvailable() >= frame::Size) {
            socket.read(frame::Size);
            socket.write(reinterpret_cast<const char *>(answer.data()), answer.size());
        }
        socket.flush();
    };
    QTimer tick;
    tick.setInterval(5);
    if (arguments.value(4) == QStringLiteral("arrival"))
        QObject::connect(&socket, &QTcpSocket::readyRead, &app, answerAll);
    else
        QObject::connect(&tick, &QTimer::timeout, &app, answerAll);
    QObject::connect(&socket, &QTcpSocket::disconnected, &app, &QCoreApplication::quit);
    socket.connectToHost(QHostAddress(arguments.value(2)), quint16(arguments.value(3).toUInt()));
    if (!socket.waitForConnected(5000))
        return 1;
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    tick.start();
    return app.exec();
}

QString resultsFileOf(const QString &folder, int lines)
{
    // One measurement a minute: 100,000 lines span about 70 days.
    QStringList log = headerLines(QStringLiteral("Bench"), QStringLiteral("10.5"), QStringLiteral("100"),
        QStringLiteral("сут"), QDateTime::currentDateTime());
    for (int i = 0; i < lines - 4; ++i)
        log.append(measurementLine(i / 1440.0L, 12.6 - 0.00001 * i));
    const QString path = folder + QStringLiteral("/results-%1.txt").arg(lines);
    return textfile::writeLines(path, log) ? path : QString();
}

// Record frames of a running test into a log of `lines` lines, `records` of them,
// with live frames between: how long each waits for its answer, which comes after
// the line was appended, the file saved, the chart rebuilt and the store told.
std::optional<std::vector<double>> recordAnswers(Session &session, int lines, int records, int first = 1)
{
    std::vector<double> answers;
    for (int r = first; r < first + records; ++r) {
        Telemetry record = session.telemetry;
        record.sequence = ++session.telemetry.sequence;
        record.recordNumber = quint16(r);
        record.clock = quint64((lines - 4 + r) * 60 * 7812.5);
        record.adcCode = 7700;
        const std::size_t index = session.peer.sentCount();
        if (!session.peer.send(telemetryFrame(record)) || !session.peer.awaitAnswers(10000))
            return std::nullopt;
        answers.push_back(session.peer.latenciesFrom(index).front());
        if (session.peer.lastAcknowledged() != r) {
            std::printf("  RECORD %d NOT ACKNOWLEDGED (%u)\n", r, session.peer.lastAcknowledged());
            return std::nullopt;
        }
        // Live frames between records give the window its time to paint.
        if (!session.sendLiveFrames(3, [] { return std::chrono::milliseconds(100); }))
            return std::nullopt;
    }
    return answers;
}

// Record frames of a running test into a log of `lines` lines: each answer comes
// after the line was appended, the file saved and the chart rebuilt.
bool storedMeasurements(const Options &options, int lines, const QHostAddress &address, bool measureCpu)
{
    QTemporaryDir logFolder;
    const QString results = resultsFileOf(logFolder.path(), lines);
    Session session;
    if (results.isEmpty() || !session.start(address, results))
        return false;
    session.telemetry.mode = 2; // a test runs, so the results file stays chosen
    session.telemetry.recordCount = 1;
    const double connectedAfter = session.station->secondsSinceStart();
    if (!session.sendLive() || !session.peer.awaitAnswers(60000))
        return false;
    std::printf("start-up, %7d-line log  first frame answered %5.2f s after start (connected at %5.2f s; the "
                "first attempt waits 3.1 s), %5.2f s of processor time by then\n",
        lines, session.station->secondsSinceStart(), connectedAfter, session.station->cpuSeconds());
    if (!session.sendLiveFrames(10, [] { return std::chrono::milliseconds(100); }))
        return false;
    const double loadedMb = session.station->memoryMb("VmRSS:");

    const auto answers = recordAnswers(session, lines, options.records);
    if (!answers)
        return false;
    // Every record must have become a line of the file, after the whole log loaded at start.
    const auto saved = textfile::readLines(results);
    if (!saved || saved->size() != lines + options.records) {
        std::printf("  RESULTS FILE HOLDS %lld LINES, NOT %d\n", saved ? static_cast<long long>(saved->size()) : -1LL,
            lines + options.records);
        return false;
    }
    const Spread answer = spreadOf(*answers);
    std::printf("record frame, %6d-line log  median %6.2f ms  max %6.2f ms  (resident %5.1f MB loaded, %5.1f MB "
                "after, peak %5.1f MB)\n",
        lines, answer.median, answer.max, loadedMb, session.station->memoryMb("VmRSS:"),
        session.station->memoryMb("VmHWM:"));

    if (measureCpu) {
        const double cpuBefore = session.station->cpuSeconds();
        const auto wallBefore = Clock::now();
        if (!session.sendLiveFrames(options.cpuSeconds * 10, [] { return std::chrono::milliseconds(100); }))
            return false;
        std::printf("CPU, 10 frames/s, %6d-line log  %6.2f %% of one core over %d s (chart page shown)\n", lines,
            100.0 * (session.station->cpuSeconds() - cpuBefore) / (msBetween(wallBefore, Clock::now()) / 1000.0),
            options.cpuSeconds);
    }
    return session.peer.malformedAnswers() == 0;
}

// A results file whose Object line is `mebibytes` MiB long: the start-up to the
// first answered frame.
bool longLineStartUp(int mebibytes, const QHostAddress &address)
{
    QTemporaryDir logFolder;
    QStringList log = headerLines(QStringLiteral("Bench"), QStringLiteral("10.5"), QStringLiteral("100"),
        QStringLiteral("сут"), QDateTime::currentDateTime());
    log[0] += QString(mebibytes << 20, u'x');
    log.append(measurementLine(0.5L, 12.5));
    const QString path = logFolder.filePath(QStringLiteral("long-line.txt"));
    Session session;
    if (!textfile::writeLines(path, log) || !session.start(address, path))
        return false;
    session.telemetry.mode = 2;
    const double connectedAfter = session.station->secondsSinceStart();
    if (!session.sendLive() || !session.peer.awaitAnswers(60000))
        return false;
    std::printf("start-up, a %2d MiB line      first frame answered %5.2f s after start (connected at %5.2f s), "
                "%5.2f s of processor time by then, resident %5.1f MB\n",
        mebibytes, session.station->secondsSinceStart(), connectedAfter, session.station->cpuSeconds(),
        session.station->memoryMb("VmRSS:"));
    return true;
}

// Writes what it can of `bytes` from `offset` without waiting; false when the station has gone.
bool sendSome(int descriptor, const QByteArray &bytes, qsizetype &offset, qint64 &sent, qint64 limit)
{
    const qint64 size = std::min<qint64>(bytes.size() - offset, limit - sent);
    if (size <= 0)
        return true;
    const auto put = ::send(descriptor, bytes.constData() + offset, std::size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (put < 0)
        return errno == EAGAIN || errno == EINTR;
    sent += put;
    offset = (offset + put) % bytes.size();
    return true;
}

// Reads what waits without waiting; -1 when the station has gone.
qint64 receiveSome(int descriptor)
{
    static char inbox[1 << 16];
    const auto got = ::recv(descriptor, inbox, sizeof inbox, MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
        return -1;
    return std::max<qint64>(got, 0);
}

// Live frames numbered 1 to 65535 back to back: sent round and round, every frame
// is decoded (the numbers wrap once a quarter second at the flood's rate).
QByteArray numberedFrames()
{
    QByteArray frames;
    Telemetry t;
    for (int n = 1; n <= 65535; ++n) {
        t.sequence = quint16(n);
        t.clock += 781;
        const frame::Bytes f = telemetryFrame(t);
        frames.append(reinterpret_cast<const char *>(f.data()), frame::Size);
    }
    return frames;
}

// 250,000 frames a second for 20 s, sent in bursts every millisecond: how many
// the station answers, how far behind it falls, its memory.
bool flood(const Options &options, const QHostAddress &address)
{
    Session session;
    if (!session.start(address))
        return false;
    const int descriptor = session.peer.descriptor();
    const QByteArray frames = numberedFrames();
    constexpr qint64 PerSecond = 250000;
    const qint64 total = PerSecond * options.floodSeconds * frame::Size;
    qint64 sent = 0;
    qint64 answered = 0;
    qsizetype offset = 0;
    double peakMb = 0;
    qint64 behindMost = 0; // bytes the schedule was ahead of what the station took
    const auto start = Clock::now();
    auto nextSample = start;
    while (answered < total) {
        const auto now = Clock::now();
        const qint64 due = std::min(total, qint64(msBetween(start, now) * PerSecond / 1000.0) * frame::Size);
        if (!sendSome(descriptor, frames, offset, sent, due))
            break;
        behindMost = std::max(behindMost, due - sent);
        const qint64 got = receiveSome(descriptor);
        if (got < 0)
            break;
        answered += got;
        if (now >= nextSample) {
            peakMb = std::max(peakMb, session.station->memoryMb("VmRSS:"));
            nextSample = now + std::chrono::milliseconds(100);
        }
        if (msBetween(start, now) > options.floodSeconds * 1000.0 + 30000)
            break;
        pollfd ready{descriptor, short(POLLIN | (sent < due ? POLLOUT : 0)), 0};
        ::poll(&ready, 1, 1);
    }
    const double seconds = msBetween(start, Clock::now()) / 1000.0;
    std::printf("flood, 250,000 frames/s       %lld of %lld frames answered in %.1f s (%.0f frames/s), at most "
                "%.0f ms behind; resident %.1f MB at most (%.1f MB peak of the process)\n",
        static_cast<long long>(answered / frame::Size), static_cast<long long>(total / frame::Size), seconds,
        double(answered / frame::Size) / seconds, double(behindMost / frame::Size) * 1000.0 / PerSecond, peakMb,
        session.station->memoryMb("VmHWM:"));
    return answered == total;
}

// Noise with a valid frame every 8 KiB, as fast as the station takes it: the delay
// from each block's send to its answer, and the station's memory.
bool noiseFlood(const Options &options, const QHostAddress &address)
{
    Session session;
    if (!session.start(address))
        return false;
    std::mt19937 random(11);
    QByteArray block;
    for (;;) {
        block = QByteArray(8192 - frame::Size, Qt::Uninitialized);
        for (char &c : block)
            c = char(random());
        const frame::Bytes f = telemetryFrame({});
        block.append(reinterpret_cast<const char *>(f.data()), frame::Size);
        // Round and round, the noise must hold no frame of its own.
        const QByteArray thrice = block + block + block;
        int found = 0;
        for (qsizetype at = 0; at + frame::Size <= thrice.size(); ++at)
            found += frame::isValid(reinterpret_cast<const quint8 *>(thrice.constData()) + at) ? 1 : 0;
        if (found == 3)
            break;
    }
    const int descriptor = session.peer.descriptor();
    const qint64 total = options.noiseBytes / block.size() * block.size();
    std::vector<Clock::time_point> blockSent;
    std::vector<double> delays;
    blockSent.reserve(std::size_t(total / block.size()));
    qint64 sent = 0;
    qint64 answered = 0;
    qsizetype offset = 0;
    double peakMb = 0;
    const auto start = Clock::now();
    auto nextSample = start;
    while (answered < total / block.size() * frame::Size) {
        const qint64 before = sent;
        if (!sendSome(descriptor, block, offset, sent, total))
            break;
        for (qint64 b = before / block.size(); b < sent / block.size(); ++b)
            blockSent.push_back(Clock::now());
        const qint64 got = receiveSome(descriptor);
        if (got < 0)
            break;
        const auto now = Clock::now();
        for (qint64 a = answered / frame::Size; a < (answered + got) / frame::Size; ++a)
            delays.push_back(msBetween(blockSent[std::size_t(a)], now));
        answered += got;
        if (now >= nextSample) {
            peakMb = std::max(peakMb, session.station->memoryMb("VmRSS:"));
            nextSample = now + std::chrono::milliseconds(100);
        }
        if (msBetween(start, now) > 300000)
            break;
        pollfd ready{descriptor, short(POLLIN | (sent < total ? POLLOUT : 0)), 0};
        ::poll(&ready, 1, 1);
    }
    const double seconds = msBetween(start, Clock::now()) / 1000.0;
    const Spread delay = spreadOf(delays);
    std::printf("noise, %4lld MiB, a frame/8 KiB %lld of %lld frames answered in %.1f s (%.0f MB/s); frame to answer "
                "median %.1f ms, p99 %.1f ms, max %.1f ms; resident %.1f MB at most\n",
        static_cast<long long>(total >> 20), static_cast<long long>(answered / frame::Size),
        static_cast<long long>(total / block.size()), seconds, double(sent) / seconds / 1e6, delay.median, delay.p99,
        delay.max, peakMb);
    return answered == total / block.size() * frame::Size;
}

// Frames as fast as the station takes them from a peer that never reads: the
// station's answers pile up until it resets the connection.
bool deafPeer(const Options &options, const QHostAddress &address)
{
    Session session;
    if (!session.start(address))
        return false;
    const int descriptor = session.peer.descriptor();
    const int small = 4096;
    ::setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    const QByteArray frames = numberedFrames();
    qint64 sent = 0;
    qsizetype offset = 0;
    double peakMb = 0;
    bool reset = false;
    const auto start = Clock::now();
    const double limitMs = options.smoke ? 20000 : 60000;
    while (!reset && msBetween(start, Clock::now()) < limitMs) {
        pollfd ready{descriptor, POLLOUT, 0};
        ::poll(&ready, 1, 10);
        reset = (ready.revents & (POLLERR | POLLHUP)) || !sendSome(descriptor, frames, offset, sent, qint64(1) << 50);
        peakMb = std::max(peakMb, session.station->memoryMb("VmRSS:"));
    }
    std::printf("a peer that never reads       connection %s after %.2f s and %lld frames; resident %.1f MB at "
                "most\n",
        reset ? "reset" : "NOT RESET", msBetween(start, Clock::now()) / 1000.0,
        static_cast<long long>(sent / frame::Size), peakMb);
    return reset;
}

// The store of tests and measurements as the station can run it.
struct StoreSetting {
    const char *name;
    QByteArray stationIni;
    bool keepsArchive;
};

// Answer latency and the cost of a stored measurement with each store setting, the
// settings taking turns round after round so the machine's other work falls on all of
// them alike. The store only queues on the link's path; what it costs beyond that is
// its threads' share of the two cores and the disk.
bool storeComparison(const Options &options)
{
    std::vector<StoreSetting> settings{
        {"store off", "[store]\narchive=false\n", false},
        {"archive", {}, true},
    };
    std::unique_ptr<pgtest::TemporaryPostgres> server;
    if (!options.smoke)
        settings.push_back({"archive, database away", "[store]\nurl=postgresql://bench@127.0.0.1:1/none\n", true});
    if (!options.smoke && pgtest::TemporaryPostgres::unavailableReason().isEmpty()) {
        server = std::make_unique<pgtest::TemporaryPostgres>();
        if (server->start() && server->createRole(QStringLiteral("bench"), QStringLiteral("bench-password")) &&
            server->createDatabase(QStringLiteral("lab"), QStringLiteral("bench"))) {
            server->usePassFile(); // the station inherits PGPASSFILE
            settings.push_back({"archive + PostgreSQL",
                "[store]\nurl=" + server->url(QStringLiteral("bench"), QStringLiteral("lab")).toUtf8() + '\n', true});
        } else {
            std::printf("(no PostgreSQL server: %s)\n", qPrintable(server->error()));
        }
    }
    constexpr int Lines = 10000;
    const int frames = std::max(100, options.frames / 5);
    const int records = std::max(3, options.records * 2);
    struct Figures {
        std::vector<double> live;
        std::vector<double> stored;
    };
    std::vector<Figures> figures(settings.size());
    int address = 1;
    for (int round = 0; round < options.rounds; ++round) {
        for (std::size_t i = 0; i < settings.size(); ++i) {
            QTemporaryDir logFolder;
            const QString results = resultsFileOf(logFolder.path(), Lines);
            Session session;
            if (results.isEmpty() ||
                !session.start(
                    QHostAddress(QStringLiteral("127.0.62.%1").arg(address++)), results, settings[i].stationIni))
                return false;
            session.telemetry.mode = 2;
            session.telemetry.recordCount = 1;
            if (!session.sendLiveFrames(10, [] { return std::chrono::milliseconds(100); }))
                return false;
            // The first record makes the store's test, which takes the results file's
            // measurements in: a one-time import the figures leave out.
            if (!recordAnswers(session, Lines, 1) ||
                !session.sendLiveFrames(30, [] { return std::chrono::milliseconds(100); }))
                return false;
            const auto live = frameLatencies(session, frames);
            const auto stored = recordAnswers(session, Lines, records, 2);
            if (!live || !stored)
                return false;
            figures[i].live.insert(figures[i].live.end(), live->begin(), live->end());
            figures[i].stored.insert(figures[i].stored.end(), stored->begin(), stored->end());
            const QString archive = session.folder.filePath(QString::fromLatin1(ArchiveFileName));
            session.station.reset(); // closed as the operator closes it: the store writes what it holds
            if (settings[i].keepsArchive) {
                StoreReader reader(archive);
                QString error;
                const auto tests = reader.open(&error) ? reader.listTests({}, &error) : std::nullopt;
                if (!tests || tests->size() != 1 || tests->front().measurementCount != Lines - 4 + 1 + records) {
                    std::printf("  %s: THE ARCHIVE LACKS THE RECORDS (%s)\n", settings[i].name, qPrintable(error));
                    return false;
                }
            }
        }
    }
    const Spread liveOff = spreadOf(figures[0].live);
    const Spread storedOff = spreadOf(figures[0].stored);
    std::printf("store of tests and measurements, %d rounds: %zu live frames and %zu record frames (%d-line log) "
                "per setting\n",
        options.rounds, figures[0].live.size(), figures[0].stored.size(), Lines);
    for (std::size_t i = 0; i < settings.size(); ++i) {
        const Spread live = spreadOf(figures[i].live);
        const Spread stored = spreadOf(figures[i].stored);
        std::printf("  %-24s live frame median %6.3f ms p99 %6.3f ms (%+5.1f %%)   record frame median %6.2f ms "
                    "p99 %6.2f ms (%+5.1f %%)\n",
            settings[i].name, live.median, live.p99, 100.0 * (live.median / liveOff.median - 1.0), stored.median,
            stored.p99, 100.0 * (stored.median / storedOff.median - 1.0));
    }
    return true;
}

Options parseOptions(const QStringList &arguments)
{
    Options options;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        const QString value = arguments.value(i + 1);
        if (a == QStringLiteral("--smoke")) {
            options.frames = 200;
            options.cpuSeconds = 3;
            options.records = 3;
            options.smoke = true;
            options.floodSeconds = 1;
            options.noiseBytes = qint64(32) << 20;
            options.rounds = 1;
        } else if (a == QStringLiteral("--frames")) {
            options.frames = std::max(1, value.toInt());
            ++i;
        } else if (a == QStringLiteral("--floors")) {
            options.floors = true;
        } else if (a == QStringLiteral("--dump")) {
            options.dumpPath = value;
            ++i;
        } else if (a == QStringLiteral("--log-only")) {
            options.logOnly = std::max(5, value.toInt());
            ++i;
        } else if (a == QStringLiteral("--store-only")) {
            options.storeOnly = true;
        } else if (a == QStringLiteral("--rounds")) {
            options.rounds = std::max(1, value.toInt());
            ++i;
        } else if (a == QStringLiteral("--cpu-seconds")) {
            options.cpuSeconds = std::max(1, value.toInt());
            ++i;
        }
    }
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // in step with the errors on stderr
    QLocale::setDefault(QLocale::c()); // the station runs in the C locale too
    if (app.arguments().value(1) == QStringLiteral("--bare-station"))
        return bareStation(app, app.arguments());
    const Options options = parseOptions(app.arguments());
    std::printf("bench_station: %s against a peer on loopback; %d live frames, CPU over %d s\n",
        qPrintable(stationBinary()), options.frames, options.cpuSeconds);

    if (options.storeOnly)
        return storeComparison(options) ? 0 : 1;
    if (options.logOnly)
        return storedMeasurements(options, options.logOnly, QHostAddress(QStringLiteral("127.0.63.1")), false) ? 0 : 1;
    bool ok = true;
    const Spread loopback = loopbackRoundTrip(std::min(options.frames, 10000));
    ok = latencyAndCpu(options, loopback) && ok;
    if (options.floors)
        ok = bareLoopLatency(options, loopback) && ok;
    int address = 2;
    for (int lines : {1000, 10000, 100000}) {
        const QHostAddress at(QStringLiteral("127.0.61.%1").arg(address++));
        if (options.smoke && lines == 10000)
            continue; // the smallest and the largest show a smoke run's faults
        ok = storedMeasurements(options, lines, at, lines == 100000) && ok;
    }
    if (!options.smoke)
        ok = storedMeasurements(options, 1000000, QHostAddress(QStringLiteral("127.0.63.1")), false) && ok;
    for (int mebibytes : {1, 10})
        ok = longLineStartUp(mebibytes, QHostAddress(QStringLiteral("127.0.63.%1").arg(1 + mebibytes))) && ok;
    ok = flood(options, QHostAddress(QStringLiteral("127.0.63.20"))) && ok;
    ok = noiseFlood(options, QHostAddress(QStringLiteral("127.0.63.21"))) && ok;
    ok = deafPeer(options, QHostAddress(QStringLiteral("127.0.63.22"))) && ok;
    ok = storeComparison(options) && ok;
    return ok ? 0 : 1;
}
