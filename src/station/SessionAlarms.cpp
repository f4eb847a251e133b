#include "SessionAlarms.h"

#include "SettingsSaver.h"
#include "session/InstrumentSession.h"

#include "alarms/AlarmSettings.h"
#include "alarms/StationSnapshot.h"

namespace {

AlarmVerdict alarmVerdict(Verdict verdict)
{
    switch (verdict) {
    case Verdict::NoData: return AlarmVerdict::None;
    case Verdict::Pass: return AlarmVerdict::Good;
    case Verdict::Warning: return AlarmVerdict::Attention;
    case Verdict::Fail: return AlarmVerdict::Reject;
    }
    return AlarmVerdict::None;
}

} // namespace

SessionAlarms::SessionAlarms(InstrumentSession &session, const QString &stationDirectory,
    std::function<QString()> objectName, QObject *parent, std::chrono::milliseconds checkInterval)
    : QObject(parent),
      m_session(session),
      m_iniPath(stationIniPath(stationDirectory)),
      m_objectName(std::move(objectName))
{
    m_alarms = new StationAlarms(
        stationDirectory, [this] { return snapshotOf(m_session.state(), facts()); }, this, checkInterval);
    m_saver = new SettingsSaver(this);
    connect(m_alarms, &StationAlarms::journalLine, this, &SessionAlarms::journalLine);

    connect(&session, &InstrumentSession::telemetryDecoded, this, [this] { m_instrumentHeard = true; });
    connect(&session, &InstrumentSession::measurementLogged, this, [this] { m_lastMeasurementMs = alarmClockMs(); });
    connect(&session, &InstrumentSession::testStarted, this, [this] { m_stoppedByOperator = false; });
    connect(&session, &InstrumentSession::testStopped, this, [this] { m_stoppedByOperator = true; });
}

void SessionAlarms::start()
{
    m_alarms->start();
}

void SessionAlarms::setVerdict(Verdict verdict)
{
    m_verdict = alarmVerdict(verdict);
}

SessionFacts SessionAlarms::facts() const
{
    SessionFacts facts;
    facts.instrumentHeard = m_instrumentHeard;
    facts.resultsSaveFailing = m_session.resultsFile().saveFailing();
    facts.lastMeasurementMs = m_lastMeasurementMs;
    facts.stoppedByOperator = m_stoppedByOperator;
    facts.verdict = m_verdict;
    facts.objectName = m_objectName ? m_objectName() : QString();
    return facts;
}

void SessionAlarms::setSettings(const AlarmSettings &settings)
{
    m_alarms->setSettings(settings);
    const AlarmSettings saved = m_alarms->settings();
    const QString path = m_iniPath;
    m_saver->request([path, saved] { return saveAlarmThresholds(path, saved); });
}
