#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <functional>

// Preferences the operator edits on the window (Station.ini) written a moment after
// the last change, and on a thread of their own: typing a number never waits for the
// disk, and a slow disk never holds the link. Writes run one at a time, in order.
class StationIniWriter : public QObject {
    Q_OBJECT

public:
    static constexpr int SettleMs = 800;
    // Writes the file from values it holds; empty when written, else why not.
    using Write = std::function<QString()>;

    explicit StationIniWriter(QObject *parent = nullptr, int settleMs = SettleMs);
    // Writes what waits and waits for it.
    ~StationIniWriter() override;

    // The latest write replaces one still waiting for the typing to settle.
    void request(Write write);
    // What waits is written now; returns when every write is done (closing, tests).
    void flush();

signals:
    void finished(bool written, const QString &error);

private:
    void startWaiting();
    void writeOut(bool announce);

    QThreadPool m_thread;
    QTimer m_settle;
    Write m_waiting;
    QFutureWatcher<QString> m_running;
    bool m_queued = false; // a write waits for the one running
};
