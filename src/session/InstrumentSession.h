#pragma once

#include "ConnectionControl.h"
#include "DeferredMessages.h"
#include "LoggedMeasurement.h"
#include "TaskValues.h"

#include "link/ControlFrame.h"
#include "link/LinkEvents.h"
#include "link/LinkPort.h"
#include "link/Receiver.h"
#include "results/ResultsFile.h"
#include "results/TestLifecycle.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

class ClientSocket;
class OperatorPrompts;
class ResultsLog;
struct StationState;

// What the session reads from the operator's side at the moment it needs it.
class SessionInputs : public ConnectionFields {
public:
    virtual bool manualModeSelected() const = 0; // "Вручную"
    // The task as the fields hold it now: range, end voltage and time, coefficients.
    virtual task::OperatorTask task() const = 0;
};

// One instrument, without a window: the connection and its reopening, the receive
// poll, the link watchdog, the results log's file, test start and stop. It owns
// the three timers of the link; whoever shows the station (the window, or the
// headless station's standard output) listens to its signals.
//
// A frame travels: socket -> receive poll -> Receiver (finds frames, decodes into
// the state record) -> a stored measurement to the results file -> the task values
// from the operator's task -> answer to the socket. Messages raised on the way wait
// until the poll has finished.
class InstrumentSession : public QObject, private LinkPort, private LinkEvents {
    Q_OBJECT

public:
    static constexpr int ReceivePollMs = 5;
    static constexpr int WatchdogMs = 100;
    static constexpr int ReconnectMs = 3000;

    // The receive poll and the watchdog start at once; the reconnect timer waits for
    // the watchdog. `prompts` shows messages after the work that raised them.
    InstrumentSession(StationState &state, ResultsLog &log, SessionInputs &inputs, OperatorPrompts &prompts,
        quint16 instrumentPort = ConnectionControl::InstrumentPort, QObject *parent = nullptr);
    ~InstrumentSession() override;

    // The operator's commands.
    void connectNow();
    void disconnectNow();
    void startTest(const TypedTask &fields, const QDateTime &now = QDateTime::currentDateTime());
    void stopTest(const QDateTime &now = QDateTime::currentDateTime());
    void chooseResultsFile();
    // A manual request. A coefficient's ("Задать") sends its field's text as it stands
    // now; a text that is no valid coefficient raises nothing. True when raised.
    bool raise(Request request);
    // At start-up, once the settings have named the file.
    void loadResultsFile();

    StationState &state() { return m_state; }
    ResultsLog &log() { return m_log; }
    ResultsFile &resultsFile() { return m_resultsFile; }
    Receiver &receiver() { return m_receiver; }
    ClientSocket &socket() { return *m_socket; }
    ConnectionControl &connection() { return *m_connection; }
    DeferredMessages &messages() { return m_messages; }
    // The link is down and the connection reopens by itself (auto-connect, or a test
    // running or a results file named).
    bool reconnecting() const;
    // The results file the log on screen belongs to: the open one, or the one STOP,
    // the test's end or a cancelled choice closed last; empty when there was none.
    QString lastResultsFileName() const;

    // Runs while the receive path does: what a service's watchdog listens to.
    const QTimer &receivePoll() const { return m_receivePoll; }

    // The timers' work, also for tests that drive time themselves.
    void receivePollTick();
    void watchdogTick();
    void reconnectTick();

signals:
    // After each decoded frame; `live` for a live frame, false for a record frame.
    void telemetryDecoded(bool live);
    // The link came alive or went silent (transitions only).
    void linkChanged(bool alive);
    // The instrument started or ended a test (transitions of its mode).
    void testRunningChanged(bool running);
    // A new measurement was appended to the log and saved; not for one the log held
    // already.
    void measurementLogged(const LoggedMeasurement &measurement);
    // A measurement could not be saved; it stays in the instrument.
    void measurementNotSaved();
    // The results file began to fail to save (once an episode, or for another file
    // chosen meanwhile); `reason` in the window's language. The episode ends when a
    // save succeeds (`saved`), or with the name gone (STOP, the test's end).
    void resultsSaveFailing(const QString &path, const QString &reason);
    void resultsSaveRecovered(const QString &path, bool saved);
    // Another file was chosen while the save failed: it holds the log from now on.
    void resultsFileMoved(const QString &from, const QString &to);
    // The test is over on the station's side: the results file name was dropped.
    void resultsFileClosed();
    // Once per busy period, when the test is over: the Object name is cleared.
    void objectNameCleared();
    void testStarted(const QDateTime &at);
    void testStopped(const QDateTime &at);
    // The log was read from its file or begun anew in a chosen one.
    void logReplaced();
    // An operator's request raised by raise(); a coefficient's with the text sent.
    void requestRaised(Request request, const QString &coefficientText);

private:
    // LinkPort
    qint64 receive(char *buffer, qint64 maxSize) override;
    void sendFrame(const frame::Bytes &bytes) override;
    // LinkEvents
    bool manualModeSelected() const override;
    void linkHeard() override;
    void linkSilent() override;
    bool measurementTaken(long double days, double volts, quint16 recordNumber) override;
    void frameDecoded(bool live) override;
    void answerDue() override;
    void applyTask();
    void noteResultsFile();
    void noteSaveOutcome();

    StationState &m_state;
    ResultsLog &m_log;
    SessionInputs &m_inputs;
    DeferredMessages m_messages;
    ResultsFile m_resultsFile;
    ClientSocket *m_socket;
    ConnectionControl *m_connection;
    Receiver m_receiver;
    QTimer m_receivePoll;
    QTimer m_watchdog;
    QTimer m_reconnect;
    bool m_wasAlive = false;
    bool m_wasRunning = false;
    bool m_saveFailing = false; // as last told
    QString m_failingPath;
    QString m_lastResultsFileName;
};
