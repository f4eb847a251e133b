#pragma once

#include <QObject>

// SIGINT, SIGTERM and SIGHUP become a request on the event loop's thread, so the
// station closes as if the operator had closed it (and saves its settings). On
// Windows the console's events do: Ctrl+C (SIGINT), Ctrl+Break (SIGBREAK), and the
// console closed, the user logging off or the machine shutting down (SIGTERM), for
// which the station's end is waited for before Windows ends the process.
// `installEarly()` catches them from the first moment of the process; a signal that
// comes before the event loop exists waits until an instance listens.
// Only one instance at a time listens; it restores the default handlers when destroyed.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handlers; also lets a write beyond the file-size limit fail like a
    // full disk, and a write to a pipe whose reader has gone fail with EPIPE, instead
    // of killing the process. Safe to call more than once.
    static void installEarly();

    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    bool active() const { return m_notifier != nullptr; }

signals:
    void terminationRequested(int signalNumber);

private:
    void drain();

    QObject *m_notifier = nullptr; // what wakes the event loop: a socket or an event
};
