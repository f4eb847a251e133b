#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class EventJournal;
class InstrumentSession;

// The session's events in the journal, one line each, in the same words for the
// window and the headless station: the connection, the link lost and back, START
// with its task, STOP, the test's end, every measurement logged, a failed save, each
// manual request.
class SessionEvents : public QObject {
    Q_OBJECT

public:
    SessionEvents(InstrumentSession &session, EventJournal &journal, QObject *parent = nullptr);

private:
    void linkChanged(bool alive);
    void testStarted();

    InstrumentSession &m_session;
    EventJournal &m_journal;
    bool m_heardBefore = false;
    QElapsedTimer m_silentFor;
};
