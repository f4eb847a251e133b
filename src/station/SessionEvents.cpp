#include "SessionEvents.h"

#include "EventJournal.h"
#include "session/ClientSocket.h"
#include "session/InstrumentSession.h"

#include "analysis/AnalysisTexts.h"
#include "base/FixedPoint.h"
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
        [this, &socket] { m_journal.record(QStringLiteral("соединение открыто: %1").arg(socket.address())); });
    connect(&socket, &ClientSocket::closed, this, [this] { m_journal.record(QStringLiteral("соединение закрыто")); });
    connect(&session, &InstrumentSession::linkChanged, this, &SessionEvents::linkChanged);
    connect(&session, &InstrumentSession::testRunningChanged, this, [this](bool running) {
        m_journal.record(running ? QStringLiteral("тест идёт в приборе") : QStringLiteral("тест окончен в приборе"));
    });
    connect(&session, &InstrumentSession::testStarted, this, &SessionEvents::testStarted);
    connect(&session, &InstrumentSession::testStopped, this,
        [this] { m_journal.record(QStringLiteral("STOP: тест прерван пользователем, файл результатов закрыт")); });
    connect(&session, &InstrumentSession::measurementLogged, this, &SessionEvents::measurementLogged);
    connect(&session, &InstrumentSession::measurementNotSaved, this, [this] {
        m_journal.record(QStringLiteral("файл результатов не удалось сохранить; измерение осталось в приборе"));
    });
    connect(&session, &InstrumentSession::resultsFileClosed, this,
        [this] { m_journal.record(QStringLiteral("тест завершён: файл результатов закрыт")); });
}

void SessionEvents::linkChanged(bool alive)
{
    if (!alive) {
        m_silentFor.start();
        m_journal.record(QStringLiteral("связь с прибором потеряна"));
        return;
    }
    if (!m_heardBefore) {
        m_heardBefore = true;
        m_journal.record(QStringLiteral("связь с прибором есть"));
        return;
    }
    const double days = double(m_silentFor.elapsed()) / MillisecondsPerDay;
    m_journal.record(QStringLiteral("связь с прибором восстановлена после перерыва %1").arg(durationText(days)));
}

void SessionEvents::testStarted()
{
    // The log is its four header lines now.
    const ResultsDocument header = readResultsDocument(m_session.log().lines());
    const QString file = m_session.state().resultsFileName;
    m_journal.record(QStringLiteral("START: Объект «%1»; %2; файл результатов: %3")
                         .arg(header.objectName, header.taskText, file.isEmpty() ? QStringLiteral("не выбран") : file));
}

// The numbers as the log writes them (the operator's decimal separator), with the
// instrument's record number.
void SessionEvents::measurementLogged(const LoggedMeasurement &measurement)
{
    m_journal.record(QStringLiteral("измерение записано: запись %1, %2 сут, %3 В")
                         .arg(measurement.recordNumber)
                         .arg(formatFixed(double(measurement.days), 8, 15), formatFixed(measurement.volts, 3, 10)));
}
