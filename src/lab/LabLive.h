#pragma once

#include "LabData.h"
#include "LabReader.h"

#include "analysis/AnalysisSettings.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <memory>

// The lab now, on a thread of its own: the stations, their latest tests and figures
// read whenever the store announces a change (PostgreSQL's LISTEN) and at least every
// poll (an archive announces nothing; its reads go by index). Each read that changed
// something is handed to the server's thread as a whole snapshot, so a page is
// answered from memory and never waits for the store.
class LabLive : public QObject {
    Q_OBJECT

public:
    static constexpr int PollMs = 1000;
    // A burst of notifications (a backlog of 500 measurements a statement) is one read.
    static constexpr int SettleMs = 100;
    // A figure computed here, not by the station, is computed again at most this often.
    static constexpr int FigureEveryMs = 5000;

    LabLive(const QString &location, const AnalysisSettings &settings, int pollMs = PollMs);
    ~LabLive() override;

    // On the thread the object lives in.
    void start();

signals:
    // `stationsChanged`: a station's row differs; `tests`: tests with new measurements
    // or events since the last snapshot.
    void refreshed(const LabSnapshot &snapshot, bool stationsChanged, const QList<QUuid> &tests);

private:
    struct ComputedFigures {
        qint64 count = -1;
        LabTestFigures figures;
        QElapsedTimer age;
    };

    void refresh();
    void refreshSoon();
    bool ensureOpen(QString *error);
    void fillFigures(LabStation &station);

    QString m_location;
    AnalysisSettings m_settings;
    std::unique_ptr<LabReader> m_reader;
    // Children, so that they move with the object to its thread.
    QTimer m_poll;
    QTimer m_settle;
    QTimer m_reopen;
    int m_reopenMs = 1000;
    bool m_subscribed = false;
    LabSnapshot m_last;
    QSet<QUuid> m_notified; // tests the store's notifications named since the last read
    QDateTime m_eventsSince;
    QHash<QUuid, ComputedFigures> m_computed;
};
