#pragma once

#include "alarms/StationAlarms.h"
#include "analysis/SelfDischargeFigures.h"

#include <QObject>

#include <functional>
#include <optional>

class InstrumentSession;
class SettingsSaver;

// The station's alarms fed from the session: what the state record says, and what
// the session knows beside it (an instrument heard, the last measurement's time, a
// STOP by the operator, the analysis's verdict, the Object, a results file that
// does not save). The window and the headless station each build one.
class SessionAlarms : public QObject {
    Q_OBJECT

public:
    // `objectName`: the Object's name as the operator's side holds it now.
    SessionAlarms(InstrumentSession &session, const QString &stationDirectory, std::function<QString()> objectName,
        QObject *parent = nullptr, std::chrono::milliseconds checkInterval = AlarmService::DefaultCheckInterval);

    // Reports what was wrong in Station.ini, then checks every interval.
    void start();

    void setVerdict(Verdict verdict);
    SessionFacts facts() const;

    AlarmService &service() { return m_alarms->service(); }
    const AlarmSettings &settings() const { return m_alarms->settings(); }

    // The operator's change on the window: used at once, written to Station.ini a
    // moment later off the window's thread.
    void setSettings(const AlarmSettings &settings);
    SettingsSaver &saver() { return *m_saver; }

signals:
    void journalLine(const QString &line);

private:
    InstrumentSession &m_session;
    QString m_iniPath;
    std::function<QString()> m_objectName;
    StationAlarms *m_alarms = nullptr;
    SettingsSaver *m_saver = nullptr;

    bool m_instrumentHeard = false;
    std::optional<qint64> m_lastMeasurementMs;
    bool m_stoppedByOperator = false;
    AlarmVerdict m_verdict = AlarmVerdict::None;
};
