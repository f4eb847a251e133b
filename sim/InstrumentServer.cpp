/*
 * Puts the simulated instrument on a TCP port and serves one station at a time. A timer brings the
 * instrument's clock up to real time and asks for the next telemetry frame; arriving bytes are cut
 * into control frames and applied after the same catching up. Outgoing frames pass the fault
 * injector and join one queue, which pump() empties in order and leaves waiting at a pause. The
 * queue belongs to the connection and is cleared when a station comes or goes, while the
 * instrument and its test carry on. Everything is driven by Qt signals and timers, so an event
 * loop must run.
 */
#include "InstrumentServer.h"

#include <QDateTime>

#include <algorithm>

namespace {

// A process that was held up (suspended, debugged) resumes where it stopped
// rather than racing through what it missed.
constexpr qint64 LongestRealStepNs = 1'000'000'000;
// Frames queued but not yet written; past this a silent station gets no more.
constexpr int OutgoingLimit = 64;

QString peerOf(const QTcpSocket *socket)
{
    return QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
}

} // namespace

InstrumentServer::InstrumentServer(const SimOptions &options, LineSink log, QObject *parent)
    : QObject(parent),
      m_options(options),
      m_log(std::move(log)),
      m_instrument(options.instrument),
      m_faults(options.faults)
{
    m_server.setMaxPendingConnections(4);
    connect(&m_server, &QTcpServer::newConnection, this, &InstrumentServer::acceptStations);

    m_telemetryTimer.setTimerType(Qt::PreciseTimer);
    // 20 frames/s give 50 ms. Rates above 2000 round to 0 ms and are raised to 1.
    m_telemetryTimer.setInterval(std::max(1, int(std::lround(1000.0 / options.framesPerSecond))));
    connect(&m_telemetryTimer, &QTimer::timeout, this, &InstrumentServer::telemetryTick);

    m_pauseTimer.setSingleShot(true);
    connect(&m_pauseTimer, &QTimer::timeout, this, [this] {
        // The pause has been waited out; unless it is set to 0, pump() would wait for the same
        // piece again.
        if (!m_outgoing.isEmpty())
            m_outgoing.first().pauseBeforeMs = 0;
        pump();
    });

    // The fault timers only get their intervals here. acceptStations() starts the drop and stall
    // timers, and only for faults that are switched on.
    m_dropTimer.setInterval(int(std::lround(options.faults.dropEverySeconds * 1000)));
    connect(&m_dropTimer, &QTimer::timeout, this, &InstrumentServer::dropConnection);
    m_stallTimer.setInterval(int(std::lround(options.faults.stallEverySeconds * 1000)));
    connect(&m_stallTimer, &QTimer::timeout, this, &InstrumentServer::startStall);
    m_stallEndTimer.setSingleShot(true);
    m_stallEndTimer.setInterval(int(std::lround(options.faults.stallForSeconds * 1000)));
    connect(&m_stallEndTimer, &QTimer::timeout, this, [this] { say(QStringLiteral("fault: sending again")); });
}

InstrumentServer::~InstrumentServer()
{
    // The socket belongs to the listening server, which outlives the members
    // its disconnect signal would reach.
    if (m_station) {
        m_station->disconnect(this);
        delete m_station;
    }
}

bool InstrumentServer::listen()
{
    if (!m_server.listen(m_options.address, m_options.port))
        return false;
    // Instrument time runs from here on, with or without a station. If listening fails, neither
    // the clock nor the telemetry timer starts.
    m_realTime.start();
    m_telemetryTimer.start();
    say(QStringLiteral("listening on %1:%2; %3 frames/s, speed %4, measurement period %5 s, seed %6")
            .arg(address().toString())
            .arg(port())
            .arg(m_options.framesPerSecond)
            .arg(m_options.speed)
            .arg(m_options.instrument.measurePeriodSeconds)
            .arg(m_options.seed));
    const FaultOptions &f = m_options.faults;
    if (f.any()) {
        QStringList faults;
        if (f.splitFrames)
            faults << QStringLiteral("frames split with a %1 ms pause").arg(f.splitPauseMs);
        if (f.noiseBytes > 0)
            faults << QStringLiteral("%1 noise bytes before every frame").arg(f.noiseBytes);
        if (f.badChecksumEvery > 0)
            faults << QStringLiteral("bad checksum every %1 frames").arg(f.badChecksumEvery);
        if (f.dropEverySeconds > 0)
            faults << QStringLiteral("connection dropped every %1 s").arg(f.dropEverySeconds);
        if (f.stallEverySeconds > 0)
            faults << QStringLiteral("silent for %1 s every %2 s").arg(f.stallForSeconds).arg(f.stallEverySeconds);
        say(QStringLiteral("faults: ") + faults.join(QStringLiteral(", ")));
    }
    return true;
}

void InstrumentServer::acceptStations()
{
    // One signal may stand for several waiting connections, so all are taken; those after the
    // first are refused.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        if (m_station) {
            say(QStringLiteral("refused %1: a station is already connected").arg(peerOf(socket)));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_station = socket;
        // Split frames must leave as two pieces, not wait to be merged.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, &InstrumentServer::readControlFrames);
        connect(socket, &QTcpSocket::disconnected, this, &InstrumentServer::forgetStation);
        // Half a control frame or unsent pieces left from the last station would spoil the new
        // stream.
        m_reader.clear();
        m_outgoing.clear();
        ++m_counts.connections;
        say(QStringLiteral("station connected from %1").arg(peerOf(socket)));
        if (m_options.faults.dropEverySeconds > 0)
            m_dropTimer.start();
        if (m_options.faults.stallEverySeconds > 0)
            m_stallTimer.start();
        emit stationConnected();
    }
}

void InstrumentServer::forgetStation()
{
    QTcpSocket *socket = m_station;
    // A late signal from any socket but the present station must not clear the present connection.
    if (!socket || sender() != socket)
        return;
    say(QStringLiteral("station disconnected"));
    m_station = nullptr;
    socket->deleteLater();
    m_outgoing.clear();
    m_pauseTimer.stop();
    m_dropTimer.stop();
    m_stallTimer.stop();
    // Ends a stall under way, since otherwise the next station would meet the rest of the silence.
    m_stallEndTimer.stop();
    emit stationDisconnected();
}

void InstrumentServer::readControlFrames()
{
    if (!m_station)
        return;
    m_reader.feed(m_station->readAll());
    // Brought up to now before any frame is applied, so that a START counts from its arrival and
    // not from the last telemetry tick.
    catchUpClock();
    while (const std::optional<frame::Bytes> f = m_reader.next()) {
        const Instrument::ControlOutcome outcome = m_instrument.applyControlFrame(*f);
        if (outcome.accepted)
            ++m_counts.controlFramesReceived;
        sayEvents();
        // Stored records go out as fast as the station takes them; the rate
        // ticks alone would let a long test's memory fill up.
        if (outcome.recordReleased && m_instrument.records().oldest() && !silent())
            send(m_instrument.recordFrame());
    }
    m_counts.bytesSkipped = quint64(m_reader.bytesSkipped());
}

// The clock moves before the early return, so tests go on while no station is connected or
// telemetry is held back.
void InstrumentServer::telemetryTick()
{
    catchUpClock();
    sayEvents();
    if (!m_station || silent() || m_outgoing.size() >= OutgoingLimit)
        return;
    send(m_instrument.nextTelemetryFrame());
}

void InstrumentServer::catchUpClock()
{
    const qint64 now = m_realTime.nsecsElapsed();
    // A gap above 1 s counts as 1 s and the rest is dropped for good, as m_realNsAdvanced still
    // moves to now. At speed 60, 50 ms become 3 instrument seconds, and a gap of 10 s becomes 60,
    // not 600.
    const qint64 step = std::min(now - m_realNsAdvanced, LongestRealStepNs);
    m_realNsAdvanced = now;
    m_instrument.advance(double(step) * 1e-9 * m_options.speed);
}

void InstrumentServer::send(const frame::Bytes &f)
{
    if (!m_station)
        return;
    m_outgoing.append(m_faults.prepare(f));
    pump();
}

// Called for new frames and when a pause ends. A running pause timer is not restarted, so frames
// arriving meanwhile queue up behind the pause without making it longer.
void InstrumentServer::pump()
{
    while (m_station && !m_outgoing.isEmpty()) {
        if (const int pause = m_outgoing.first().pauseBeforeMs; pause > 0) {
            if (!m_pauseTimer.isActive())
                m_pauseTimer.start(pause);
            return;
        }
        // Taken off first: a failing write may drop the connection and clear the queue.
        const WireChunk chunk = m_outgoing.takeFirst();
        // A split frame counts once, with its last piece, and only if that piece was taken whole.
        if (m_station->write(chunk.bytes) == chunk.bytes.size() && chunk.endsFrame) {
            ++m_counts.framesSent;
            if (chunk.frameValid)
                ++m_counts.validFramesSent;
        }
    }
}

// Holds back new frames only: pieces already queued still go out, and control frames are still
// read and applied.
bool InstrumentServer::silent() const
{
    return m_paused || m_stallEndTimer.isActive();
}

void InstrumentServer::setTelemetryPaused(bool paused)
{
    if (paused != m_paused)
        say(paused ? QStringLiteral("telemetry held back") : QStringLiteral("telemetry resumed"));
    m_paused = paused;
}

void InstrumentServer::dropConnection()
{
    if (!m_station)
        return;
    say(QStringLiteral("fault: dropping the connection"));
    // abort() emits disconnected, so forgetStation() does the clearing up.
    m_station->abort();
}

// The interval runs from one stall's start to the next: every 10 s for 3 s leaves 7 s of telemetry
// between.
void InstrumentServer::startStall()
{
    say(QStringLiteral("fault: silent for %1 s").arg(m_options.faults.stallForSeconds));
    m_stallEndTimer.start();
}

void InstrumentServer::say(const QString &line)
{
    if (!m_log)
        return;
    m_log(QStringLiteral("%1 [%2 s] %3")
              .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")))
              .arg(m_instrument.seconds(), 9, 'f', 1)
              .arg(line));
}

// Lines are stamped when told, so events from one long clock step share the instrument time at its
// end.
void InstrumentServer::sayEvents()
{
    for (const QString &line : m_instrument.takeEvents())
        say(line);
}
