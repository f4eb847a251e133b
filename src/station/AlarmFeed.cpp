#include "AlarmFeed.h"

#include "StationIniWriter.h"
#include "session/InstrumentSession.h"

#include "alarms/AlarmSettings.h"
#include "alarms/StationSnapshot.h"

AlarmFeed::AlarmFeed(InstrumentSession &session, const QString &stationDirectory, std::function<QString()> objectName,
    QObject *parent, std::chrono::milliseconds checkInterval)
    : QObject(parent),
      m_session(session),
      m_iniPath(stationIniPath(stationDirectory)),
      m_objectName(std::move(objectName))
{
    m_alarms = new AlarmSystem(
        stationDirectory, [this] { return snapshotOf(m_session.state(), facts()); }, this, checkInterval);
    m_saver = new StationIniWriter(this);
    connect(m_alarms, &AlarmSystem::journalLine, this, &AlarmFeed::journalLine);

    connect(&session, &InstrumentSession::telemetryDecoded, this, [this] { m_instrumentHeard = true; });
    connect(&session, &InstrumentSession::measurementLogged, this, [this] { m_lastMeasurementMs = alarmClockMs(); });
    connect(&session, &InstrumentSession::testStarted, this, [this] { m_stoppedByOperator = false; });
    connect(&session, &InstrumentSession::testStopped, this, [this] { m_stoppedByOperator = true; });
}

void AlarmFeed::start()
{
    m_alarms->start();
}

void AlarmFeed::setVerdict(Verdict verdict, bool final)
{
    m_verdict = verdict;
    m_verdictFinal = final;
}

SessionFacts AlarmFeed::facts() const
{
    SessionFacts facts;
    facts.instrumentHeard = m_instrumentHeard;
    facts.resultsSaveFailing = m_session.resultsFile().saveFailing();
    facts.lastMeasurementMs = m_lastMeasurementMs;
    facts.stoppedByOperator = m_stoppedByOperator;
    facts.verdict = m_verdict;
    facts.verdictFinal = m_verdictFinal;
    facts.objectName = m_objectName ? m_objectName() : QString();
    return facts;
}

void AlarmFeed::setSettings(const AlarmSettings &settings)
{
    m_alarms->setSettings(settings);
    const AlarmSettings saved = m_alarms->settings();
    const QString path = m_iniPath;
    m_saver->request([path, saved] { return saveAlarmThresholds(path, saved); });
}
