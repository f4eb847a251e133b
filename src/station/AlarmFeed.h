#pragma once

#include "alarms/AlarmSystem.h"
#include "analysis/SelfDischargeFigures.h"

#include <QObject>

#include <functional>
#include <optional>

class InstrumentSession;
class StationIniWriter;

// The station's alarms fed from the session: what the state record says, and what
// the session knows beside it (an instrument heard, the last measurement's time, a
// STOP by the operator, the analysis's verdict, the Object, a results file that
// does not save). The window and the headless station each build one.
class AlarmFeed : public QObject {
    Q_OBJECT

public:
    // `objectName`: the Object's name as the operator's side holds it now.
    AlarmFeed(InstrumentSession &session, const QString &stationDirectory, std::function<QString()> objectName,
        QObject *parent = nullptr, std::chrono::milliseconds checkInterval = AlarmCheckLoop::DefaultCheckInterval);

    // Reports what was wrong in Station.ini, then checks every interval.
    void start();

    // The test's verdict and whether it is final: verdict_reject fires on a final
    // БРАК only, verdict_final on any final verdict.
    void setVerdict(Verdict verdict, bool final);
    SessionFacts facts() const;

    AlarmCheckLoop &service() { return m_alarms->service(); }
    const AlarmSettings &settings() const { return m_alarms->settings(); }

    // The operator's change on the window: used at once, written to Station.ini a
    // moment later off the window's thread.
    void setSettings(const AlarmSettings &settings);
    StationIniWriter &saver() { return *m_saver; }

signals:
    void journalLine(const QString &line);

private:
    InstrumentSession &m_session;
    QString m_iniPath;
    std::function<QString()> m_objectName;
    AlarmSystem *m_alarms = nullptr;
    StationIniWriter *m_saver = nullptr;

    bool m_instrumentHeard = false;
    std::optional<qint64> m_lastMeasurementMs;
    bool m_stoppedByOperator = false;
    Verdict m_verdict = Verdict::NoData;
    bool m_verdictFinal = false;
};
