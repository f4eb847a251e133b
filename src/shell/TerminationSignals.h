#pragma once

#include <QObject>

class QSocketNotifier;

// SIGINT and SIGTERM become a request on the window's thread, so the station
// closes as if the operator had closed the window (and saves its settings).
// Only one instance at a time; it restores the default handlers when destroyed.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    bool active() const { return m_notifier != nullptr; }

signals:
    void terminationRequested(int signalNumber);

private:
    void drain();

    QSocketNotifier *m_notifier = nullptr;
};
