#include "InstrumentSession.h"

#include "ClientSocket.h"
#include "base/LoggingCategories.h"

#include "link/StationState.h"
#include "results/ResultsLog.h"

// One tick, run as bytes arrive, empties what the socket took in ahead of it.
static_assert(ClientSocket::ReadBufferBytes <= qint64(Receiver::ReadSize) * Receiver::ReadsPerTick);

InstrumentSession::InstrumentSession(StationState &state, ResultsLog &log, SessionInputs &inputs,
    OperatorPrompts &prompts, quint16 instrumentPort, QObject *parent)
    : QObject(parent),
      m_state(state),
      m_log(log),
      m_inputs(inputs),
      m_messages(prompts),
      m_resultsFile(state, log, m_messages),
      m_socket(new ClientSocket(this)),
      m_connection(new ConnectionControl(*m_socket, inputs, m_messages, instrumentPort, this)),
      m_receiver(state, *this, this)
{
    // The object names are the ones operators' tools know the timers by.
    m_socket->setObjectName(QStringLiteral("ClientSocket"));
    m_receivePoll.setObjectName(QStringLiteral("Timer_100Hz"));
    m_watchdog.setObjectName(QStringLiteral("TimerDTest"));
    m_reconnect.setObjectName(QStringLiteral("TimerConnect"));
    m_receivePoll.setParent(this);
    m_watchdog.setParent(this);
    m_reconnect.setParent(this);
    m_receivePoll.setInterval(ReceivePollMs);
    m_watchdog.setInterval(WatchdogMs);
    m_reconnect.setInterval(ReconnectMs);
    connect(&m_receivePoll, &QTimer::timeout, this, &InstrumentSession::receivePollTick);
    connect(&m_watchdog, &QTimer::timeout, this, &InstrumentSession::watchdogTick);
    connect(&m_reconnect, &QTimer::timeout, this, &InstrumentSession::reconnectTick);

    connect(m_socket, &ClientSocket::opened, this, [this] {
        qCInfo(lcLink) << "connection opened to" << m_socket->address();
        m_receiver.resetCarry();
    });
    connect(m_socket, &ClientSocket::closed, this, [this] {
        qCInfo(lcLink) << "connection closed";
        m_receiver.resetCarry();
    });
    // The poll alone would hold an answer back by up to a period plus the timer's
    // rounding: a frame is answered as soon as it arrives, and the poll still
    // collects whatever a busy moment left waiting.
    connect(m_socket, &ClientSocket::bytesArrived, this, &InstrumentSession::receivePollTick);

    // A test running or a results file named needs the instrument: a dropped link
    // comes back by itself, also without auto-connect.
    m_connection->setNeeded([this] { return m_state.testActive != 0 || !m_state.resultsFileName.isEmpty(); });

    m_receivePoll.start();
    m_watchdog.start();
}

InstrumentSession::~InstrumentSession()
{
    // The socket's last notifications must not reach a receive path being torn down.
    m_socket->disconnect(this);
}

void InstrumentSession::connectNow()
{
    m_connection->connectNow();
}

void InstrumentSession::disconnectNow()
{
    m_connection->disconnectNow();
}

void InstrumentSession::startTest(const TypedTask &fields, const QDateTime &now)
{
    // The dividers START asks for follow the range selected now.
    applyTask();
    ::startTest(m_state, m_log, m_resultsFile, fields, now);
    qCInfo(lcResults) << "START" << fields.objectName;
    emit testStarted(now);
    noteSaveOutcome();
    m_inputs.saveSettings();
}

void InstrumentSession::stopTest(const QDateTime &now)
{
    noteResultsFile();
    ::stopTest(m_state, m_log, now);
    qCInfo(lcResults) << "STOP";
    emit testStopped(now);
    noteSaveOutcome();
    m_inputs.saveSettings();
}

void InstrumentSession::chooseResultsFile()
{
    noteResultsFile();
    if (m_resultsFile.saveFailing()) {
        const QString from = m_state.resultsFileName;
        m_resultsFile.chooseFile();
        if (m_state.resultsFileName != from) {
            emit resultsFileMoved(from, m_state.resultsFileName);
            noteSaveOutcome();
            // A restart now must find the file that holds the test.
            m_inputs.saveSettings();
        }
        return;
    }
    m_resultsFile.chooseFile();
    emit logReplaced();
    noteSaveOutcome();
}

bool InstrumentSession::raise(Request request)
{
    const Request coefficients[] = {
        Request::CoefficientNoDivider, Request::CoefficientDiv5, Request::CoefficientDiv25, Request::CoefficientDiv125};
    for (int divider = 0; divider < 4; ++divider) {
        if (request != coefficients[divider])
            continue;
        // Taken now: the field may change again before the next frame carries it.
        const QString text = m_inputs.task().coefficients[std::size_t(divider)];
        if (!task::setCoefficient(m_state, divider, text))
            return false;
        emit requestRaised(request, text);
        return true;
    }
    raiseRequest(m_state, request);
    emit requestRaised(request, QString());
    return true;
}

void InstrumentSession::loadResultsFile()
{
    m_resultsFile.load();
    emit logReplaced();
}

void InstrumentSession::receivePollTick()
{
    m_receiver.receiveTick();
    // A tick's answers leave together now, not one block per turn of the event
    // loop: they keep pace with what the tick read.
    m_socket->flush();
}

void InstrumentSession::watchdogTick()
{
    m_receiver.watchdogTick();
}

void InstrumentSession::reconnectTick()
{
    m_connection->reconnectTick();
}

qint64 InstrumentSession::receive(char *buffer, qint64 maxSize)
{
    return m_socket->receive(buffer, maxSize);
}

void InstrumentSession::sendFrame(const frame::Bytes &bytes)
{
    m_socket->send(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
}

bool InstrumentSession::manualModeSelected() const
{
    return m_inputs.manualModeSelected();
}

void InstrumentSession::linkHeard()
{
    m_reconnect.stop();
    if (!m_wasAlive) {
        m_wasAlive = true;
        qCInfo(lcLink) << "link alive";
        emit linkChanged(true);
    }
}

void InstrumentSession::linkSilent()
{
    // Enabling a running timer must not restart its period.
    if (!m_reconnect.isActive())
        m_reconnect.start();
    if (m_wasAlive) {
        m_wasAlive = false;
        qCInfo(lcLink) << "link lost";
        emit linkChanged(false);
    }
}

bool InstrumentSession::measurementTaken(long double days, double volts, quint16 recordNumber)
{
    switch (m_resultsFile.appendMeasurement(days, volts)) {
    case ResultsFile::Outcome::Logged: {
        const QString line = m_log.lastLine();
        qCDebug(lcResults) << "logged" << line;
        noteSaveOutcome();
        emit measurementLogged({recordNumber, days, volts, line, readMeasurementLine(line)});
        return true;
    }
    case ResultsFile::Outcome::AlreadyLogged:
        qCInfo(lcResults) << "a measurement logged before came again";
        return true;
    case ResultsFile::Outcome::NoResultsFile: return true;
    case ResultsFile::Outcome::NotSaved:
        qCDebug(lcResults) << "a measurement could not be saved; the instrument keeps it";
        noteSaveOutcome();
        emit measurementNotSaved();
        return false;
    }
    return false;
}

void InstrumentSession::frameDecoded(bool live)
{
    noteResultsFile();
    const bool hadFile = !m_state.resultsFileName.isEmpty();
    const bool clearObjectName = endOfTestRule(m_state);
    emit telemetryDecoded(live);
    const bool running = m_state.testActive != 0;
    if (running != m_wasRunning) {
        m_wasRunning = running;
        emit testRunningChanged(running);
    }
    if (hadFile && m_state.resultsFileName.isEmpty()) {
        emit resultsFileClosed();
        noteSaveOutcome();
    }
    if (clearObjectName)
        emit objectNameCleared();
}

void InstrumentSession::answerDue()
{
    applyTask();
}

void InstrumentSession::applyTask()
{
    task::applyTaskValues(m_state, m_inputs.task(), m_state.linkAlive && m_inputs.manualModeSelected());
}

void InstrumentSession::noteResultsFile()
{
    if (!m_state.resultsFileName.isEmpty())
        m_lastResultsFileName = m_state.resultsFileName;
}

void InstrumentSession::noteSaveOutcome()
{
    const bool failing = m_resultsFile.saveFailing();
    const QString path = m_state.resultsFileName;
    if (failing) {
        if (m_saveFailing && path == m_failingPath)
            return;
        m_saveFailing = true;
        m_failingPath = path;
        qCWarning(lcResults) << "the results file" << path << "does not save:" << m_resultsFile.failureReason();
        emit resultsSaveFailing(path, m_resultsFile.failureReason());
        return;
    }
    if (!m_saveFailing)
        return;
    m_saveFailing = false;
    const QString was = std::exchange(m_failingPath, QString());
    // Saved again, or nothing left to save (STOP, the test's end).
    emit resultsSaveRecovered(path.isEmpty() ? was : path, !path.isEmpty());
}

bool InstrumentSession::reconnecting() const
{
    return m_state.linkAlive == 0 && m_connection->reopensByItself();
}

QString InstrumentSession::lastResultsFileName() const
{
    return m_state.resultsFileName.isEmpty() ? m_lastResultsFileName : m_state.resultsFileName;
}
