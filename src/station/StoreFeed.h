#pragma once

#include "analysis/SelfDischargeFigures.h"
#include "store/StationStore.h"

#include <QObject>
#include <QTimer>

class InstrumentSession;
class StationWatch;

// What the store keeps of a test's figures: k, its interval, the verdict, final or not,
// and the rules they were computed by.
TestFigures storedFigures(const AnalysisFigures &figures);

// Tells the store of tests and measurements what the session does: START, every
// measurement saved to the results file, STOP and the instrument's own end, and at
// start-up the test the results file holds; and, once it follows the station's
// watch, the running test's figures, the alarms and the journal lines worth keeping,
// and the station's status for the lab. The store only queues each call, so the link
// never waits for a disk or a database.
class StoreFeed : public QObject {
    Q_OBJECT

public:
    // The store's settings come from Station.ini in the station's directory (the
    // station's id is made there at the first start).
    StoreFeed(InstrumentSession &session, const QString &stationDirectory, QObject *parent = nullptr);

    // Once the results file is loaded at start-up.
    void resume();
    // The analysis's figures, the alarms and the journal of the station's watch.
    void follow(StationWatch &watch);

    StationStore &store() { return m_store; }

    // The status is told on every change and at least this often.
    static constexpr int StatusIntervalMs = 5000;

private:
    void reportStatus();
    void journalLine(const QString &stamped);

    InstrumentSession &m_session;
    StationStore m_store;
    StationStatus m_status;
    QTimer m_statusTimer;
};
