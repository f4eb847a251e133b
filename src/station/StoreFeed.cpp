#include "StoreFeed.h"

#include "session/InstrumentSession.h"

#include "base/LoggingCategories.h"
#include "link/StationState.h"
#include "results/ResultsDocument.h"
#include "results/ResultsLog.h"

StoreFeed::StoreFeed(InstrumentSession &session, const QString &stationDirectory, QObject *parent)
    : QObject(parent), m_session(session), m_store(loadStoreSettings(stationDirectory))
{
    connect(&m_session, &InstrumentSession::testStarted, this, [this](const QDateTime &at) {
        // The log holds just the header START wrote.
        const ResultsDocument header = readResultsDocument(m_session.log().lines());
        m_store.testStarted({{}, header.objectName, header.taskText, m_session.state().resultsFileName, at.toUTC()});
    });
    // At the decoder's full precision: the store keeps what the instrument gave.
    connect(&m_session, &InstrumentSession::measurementLogged, this, [this](const LoggedMeasurement &measurement) {
        m_store.measurementTaken(
            {measurement.recordNumber, measurement.days, measurement.volts, QDateTime::currentDateTimeUtc()});
    });
    connect(&m_session, &InstrumentSession::testStopped, this,
        [this](const QDateTime &at) { m_store.testEnded(at.toUTC(), EndReason::Stop); });
    connect(&m_session, &InstrumentSession::resultsFileClosed, this,
        [this] { m_store.testEnded(QDateTime::currentDateTimeUtc(), EndReason::Instrument); });
    connect(&m_store, &StationStore::eventOccurred, this, [](const QString &text) { qCInfo(lcStore) << text; });
}

void StoreFeed::resume()
{
    const QString &resultsFile = m_session.state().resultsFileName;
    if (resultsFile.isEmpty()) {
        m_store.resumed({});
        return;
    }
    const ResultsDocument document = readResultsDocument(m_session.log().lines());
    const QDateTime started = document.started ? document.started->toUTC() : QDateTime();
    m_store.resumed({{}, document.objectName, document.taskText, resultsFile, started}, document.measurements);
}
