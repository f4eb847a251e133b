#include "SessionEvents.h"

#include "EventJournal.h"
#include "JournalTexts.h"
#include "session/ClientSocket.h"
#include "session/InstrumentSession.h"

#include "link/StationState.h"
#include "results/ResultsDocument.h"
#include "results/ResultsLog.h"

namespace {

constexpr double MillisecondsPerDay = 86400000.0;

} // namespace

SessionEvents::SessionEvents(InstrumentSession &session, EventJournal &journal, QObject *parent)
    : QObject(parent), m_session(session), m_journal(journal)
{
    ClientSocket &socket = session.socket();
    connect(&socket, &ClientSocket::opened, this,
        [this, &socket] { m_journal.record(journaltext::connectionOpened(socket.address())); });
    connect(&socket, &ClientSocket::closed, this, [this] { m_journal.record(journaltext::connectionClosed()); });
    connect(&session, &InstrumentSession::linkChanged, this, &SessionEvents::linkChanged);
    connect(&session, &InstrumentSession::testRunningChanged, this,
        [this](bool running) { m_journal.record(journaltext::testRunningInInstrument(running)); });
    connect(&session, &InstrumentSession::testStarted, this, &SessionEvents::testStarted);
    connect(&session, &InstrumentSession::testStopped, this, [this] { m_journal.record(journaltext::testStopped()); });
    connect(&session, &InstrumentSession::measurementLogged, this, [this](const LoggedMeasurement &measurement) {
        m_journal.record(journaltext::measurementLogged(measurement.recordNumber, measurement.days, measurement.volts));
    });
    // Once an episode: the instrument offers a measurement again with every frame.
    connect(&session, &InstrumentSession::resultsSaveFailing, this,
        [this](const QString &path, const QString &why) { m_journal.record(journaltext::resultsNotSaved(path, why)); });
    connect(&session, &InstrumentSession::resultsSaveRecovered, this,
        [this](const QString &path, bool saved) { m_journal.record(journaltext::resultsSavedAgain(path, saved)); });
    connect(&session, &InstrumentSession::resultsFileMoved, this,
        [this](const QString &from, const QString &to) { m_journal.record(journaltext::resultsFileMoved(from, to)); });
    connect(&session, &InstrumentSession::requestRaised, this, [this](Request request, const QString &coefficient) {
        m_journal.record(journaltext::manualRequest(request, coefficient));
    });
    connect(
        &session, &InstrumentSession::resultsFileClosed, this, [this] { m_journal.record(journaltext::testOver()); });
}

void SessionEvents::linkChanged(bool alive)
{
    if (!alive) {
        m_silentFor.start();
        m_journal.record(journaltext::linkLost());
        return;
    }
    if (!m_heardBefore) {
        m_heardBefore = true;
        m_journal.record(journaltext::linkHeard());
        return;
    }
    m_journal.record(journaltext::linkBack(double(m_silentFor.elapsed()) / MillisecondsPerDay));
}

void SessionEvents::testStarted()
{
    // The log is its four header lines now.
    const ResultsDocument header = readResultsDocument(m_session.log().lines());
    m_journal.record(journaltext::testStarted(header.objectName, header.taskText, m_session.state().resultsFileName));
}
