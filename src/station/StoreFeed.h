#pragma once

#include "store/StationStore.h"

#include <QObject>

class InstrumentSession;

// Tells the store of tests and measurements what the session does: START, every
// measurement saved to the results file, STOP and the instrument's own end, and at
// start-up the test the results file holds. The store only queues each call, so
// the link never waits for a disk or a database.
class StoreFeed : public QObject {
    Q_OBJECT

public:
    // The store's settings come from Station.ini in the station's directory (the
    // station's id is made there at the first start).
    StoreFeed(InstrumentSession &session, const QString &stationDirectory, QObject *parent = nullptr);

    // Once the results file is loaded at start-up.
    void resume();

    StationStore &store() { return m_store; }

private:
    InstrumentSession &m_session;
    StationStore m_store;
};
