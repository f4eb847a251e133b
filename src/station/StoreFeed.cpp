#include "StoreFeed.h"

#include "AlarmFeed.h"
#include "EventJournal.h"
#include "JournalTexts.h"
#include "LiveAnalysis.h"
#include "StationWatch.h"
#include "session/InstrumentSession.h"

#include "alarms/AlarmCheckLoop.h"

#include "base/LoggingCategories.h"
#include "link/StationState.h"
#include "results/ResultsDocument.h"
#include "results/ResultsLog.h"

#include <cmath>

TestFigures storedFigures(const AnalysisFigures &figures)
{
    TestFigures stored;
    // A limit the operator left as no number is one the station does not have.
    const auto finite = [](double value) { return std::isfinite(value) ? std::optional(value) : std::nullopt; };
    stored.passLimit = finite(figures.rules.limits.pass);
    stored.warningLimit = finite(figures.rules.limits.warning);
    stored.minimumTestDays = figures.rules.minimumTestDays;
    stored.settlingDays = figures.rules.settlingDays;
    stored.resolutionVolts = figures.rules.resolutionVolts;
    stored.modelRevision = AnalysisRevision;
    stored.rate = figures.rateMillivoltsPerDay;
    if (figures.rateInterval) {
        stored.rateLow = figures.rateInterval->low;
        stored.rateHigh = figures.rateInterval->high;
    }
    stored.final = figures.verdictFinal;
    if (figures.verdictFinal)
        stored.finalAtDays = figures.verdictState.finalAtDays;
    switch (figures.verdict) {
    case Verdict::Pass: stored.verdict = StoredVerdict::Pass; break;
    case Verdict::Warning: stored.verdict = StoredVerdict::Warning; break;
    case Verdict::Fail: stored.verdict = StoredVerdict::Fail; break;
    case Verdict::NoData: stored.verdict = StoredVerdict::None; break;
    }
    return stored;
}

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

    // The status for the lab: on every change, and on the timer to say the station lives.
    connect(&m_session, &InstrumentSession::linkChanged, this, [this](bool alive) {
        m_status.link = alive ? LinkState::Live : LinkState::Lost;
        reportStatus();
    });
    connect(&m_session, &InstrumentSession::testRunningChanged, this, [this](bool running) {
        m_status.testRunning = running;
        reportStatus();
    });
    // Every frame only notes its time; the store hears of it with the next report.
    connect(&m_session, &InstrumentSession::telemetryDecoded, this,
        [this] { m_status.lastFrameUtc = QDateTime::currentDateTimeUtc(); });
    m_statusTimer.setInterval(StatusIntervalMs);
    connect(&m_statusTimer, &QTimer::timeout, this, &StoreFeed::reportStatus);
    m_statusTimer.start();
    reportStatus();
}

void StoreFeed::follow(StationWatch &watch)
{
    LiveAnalysis &analysis = watch.analysis();
    connect(&analysis, &LiveAnalysis::figuresChanged, this,
        [this](const AnalysisFigures &figures) { m_store.figuresComputed(storedFigures(figures)); });

    AlarmCheckLoop &alarms = watch.alarms().service();
    connect(&alarms, &AlarmCheckLoop::alarmEvent, this, [this](const AlarmEvent &event) {
        StoreEventKind kind = StoreEventKind::AlarmStart;
        if (event.phase == AlarmPhase::Acknowledge)
            kind = StoreEventKind::AlarmAck;
        else if (event.phase == AlarmPhase::End)
            kind = StoreEventKind::AlarmEnd;
        m_store.recordEvent({kind, event.time, alarmKindName(event.kind), event.text});
    });
    connect(&alarms, &AlarmCheckLoop::entriesChanged, this, [this](const QList<AlarmEntry> &entries) {
        m_status.alarmsWaiting = int(entries.size());
        m_status.alarmKinds.clear();
        for (const AlarmEntry &entry : entries)
            m_status.alarmKinds.append(alarmKindName(entry.kind));
        reportStatus();
    });
    connect(&watch.journal(), &EventJournal::recorded, this, &StoreFeed::journalLine);
}

void StoreFeed::reportStatus()
{
    m_store.reportStatus(m_status);
}

// The journal's lines beside a test, but for each measurement's (the measurements are
// stored themselves), the alarms' (stored as alarm events) and the store's own.
void StoreFeed::journalLine(const QString &stamped)
{
    static const QString measurement = journaltext::measurementLogged(0, 0.0L, 0.0).section(u':', 0, 0) + u':';
    static const QString store = journaltext::storeEvent(QString());
    static const QString alarm = alarmEventLine({}).section(u' ', 0, 0) + u' ';
    const qsizetype space = stamped.indexOf(u' ');
    const QString text = stamped.mid(space + 1);
    if (text.startsWith(measurement) || text.startsWith(store) || text.startsWith(alarm))
        return;
    const QDateTime at = QDateTime::fromString(stamped.left(space), Qt::ISODateWithMs);
    m_store.recordEvent({StoreEventKind::Journal, at.isValid() ? at.toUTC() : QDateTime(), {}, text});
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
