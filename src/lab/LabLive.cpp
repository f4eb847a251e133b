#include "LabLive.h"

#include "LabFigures.h"

#include "store/PostgresUrl.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

bool sameStatus(const std::optional<LabStationStatus> &a, const std::optional<LabStationStatus> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    return a->programVersion == b->programVersion && a->link == b->link && a->lastFrameUtc == b->lastFrameUtc &&
        a->alarmKinds == b->alarmKinds && a->testRunning == b->testRunning && a->alarmsWaiting == b->alarmsWaiting &&
        a->storeBacklog == b->storeBacklog && a->updatedUtc == b->updatedUtc;
}

bool sameFigures(const LabTestFigures &a, const LabTestFigures &b)
{
    return a.rate == b.rate && a.rateLow == b.rateLow && a.rateHigh == b.rateHigh && a.verdict == b.verdict &&
        a.final == b.final && a.finalAtDays == b.finalAtDays && a.passLimit == b.passLimit &&
        a.warningLimit == b.warningLimit;
}

bool sameTest(const std::optional<TestSummary> &a, const std::optional<TestSummary> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    return a->id == b->id && a->measurementCount == b->measurementCount && a->endedUtc == b->endedUtc &&
        a->objectName == b->objectName && a->lastDays == b->lastDays && a->lastVolts == b->lastVolts;
}

bool sameStation(const LabStation &a, const LabStation &b)
{
    return a.id == b.id && a.name == b.name && sameStatus(a.status, b.status) && sameTest(a.test, b.test) &&
        a.lastMeasurementUtc == b.lastMeasurementUtc && sameFigures(a.figures, b.figures);
}

} // namespace

LabLive::LabLive(const QString &location, const AnalysisSettings &settings, int pollMs)
    : m_location(location), m_settings(settings), m_poll(this), m_settle(this), m_reopen(this)
{
    m_poll.setInterval(pollMs);
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    m_reopen.setSingleShot(true);
    connect(&m_poll, &QTimer::timeout, this, &LabLive::refresh);
    connect(&m_settle, &QTimer::timeout, this, &LabLive::refresh);
    connect(&m_reopen, &QTimer::timeout, this, &LabLive::refresh);
}

LabLive::~LabLive() = default;

void LabLive::start()
{
    refresh();
    m_poll.start();
}

void LabLive::refreshSoon()
{
    if (!m_settle.isActive())
        m_settle.start();
}

bool LabLive::ensureOpen(QString *error)
{
    if (m_reader)
        return true;
    if (m_reopen.isActive())
        return false;
    auto reader = makeLabReader(m_location);
    if (!reader->open(error)) {
        // 1, 2, 4 … 30 s, with a share of chance so that many pages do not knock at once.
        m_reopen.start(m_reopenMs + int(QRandomGenerator::global()->bounded(m_reopenMs / 4 + 1)));
        m_reopenMs = std::min(m_reopenMs * 2, 30000);
        return false;
    }
    m_reopenMs = 1000;
    m_reader = std::move(reader);
    m_subscribed = m_reader->subscribe([this](const QUuid &test) {
        if (!test.isNull())
            m_notified.insert(test);
        refreshSoon();
    });
    return true;
}

void LabLive::fillFigures(LabStation &station)
{
    if (!station.test || station.figures.fromStation)
        return;
    const TestSummary &test = *station.test;
    ComputedFigures &cached = m_computed[test.id];
    const bool due = cached.count != test.measurementCount &&
        (!cached.age.isValid() || cached.age.elapsed() >= FigureEveryMs || cached.count < 0);
    if (due) {
        QString error;
        auto measurements = m_reader->windowMeasurements(test.id, analysisFloorDays(m_settings.window, test), &error);
        if (measurements && measurements->size() <= MinimumWindowPoints)
            measurements = m_reader->windowMeasurements(test.id, -1.0, &error);
        if (measurements) {
            cached.figures = labFigures(analysisFigures(std::move(*measurements), test, m_settings), m_settings);
            cached.count = test.measurementCount;
            cached.age.start();
        }
    }
    station.figures = cached.figures;
}

void LabLive::refresh()
{
    m_settle.stop();
    LabSnapshot snapshot;
    snapshot.readUtc = QDateTime::currentDateTimeUtc();
    QString error;
    std::optional<QList<LabStation>> stations;
    // A read-only connection to an archive may keep seeing the file as it was when no
    // write-ahead log stood beside it: each read opens it anew (a millisecond).
    if (!isPostgresUrl(m_location))
        m_reader.reset();
    if (ensureOpen(&error)) {
        stations = m_reader->stations(&error);
        if (!stations) {
            // A server that went away: the next poll opens anew.
            m_reader.reset();
            m_subscribed = false;
        }
    }
    QList<QUuid> changedTests;
    if (stations) {
        snapshot.storeOpen = true;
        snapshot.keepsStatus = m_reader->keepsStatus();
        for (LabStation &station : *stations)
            fillFigures(station);
        snapshot.stations = std::move(*stations);
        QHash<QUuid, qint64> before;
        for (const LabStation &station : std::as_const(m_last.stations)) {
            if (station.test)
                before.insert(station.test->id, station.test->measurementCount);
        }
        for (const LabStation &station : std::as_const(snapshot.stations)) {
            if (station.test && before.value(station.test->id, -1) != station.test->measurementCount)
                changedTests.append(station.test->id);
        }
        // Alarms and journal lines: a notification names their test; an archive is asked.
        for (const QUuid &id : std::as_const(m_notified)) {
            if (!changedTests.contains(id))
                changedTests.append(id);
        }
        m_notified.clear();
        if (!m_subscribed) {
            if (m_eventsSince.isValid()) {
                if (const auto withEvents = m_reader->testsWithEventsSince(m_eventsSince, &error)) {
                    for (const QUuid &id : *withEvents) {
                        if (!changedTests.contains(id))
                            changedTests.append(id);
                    }
                }
            }
            // A second back, for events written in the same instant as the last read.
            m_eventsSince = snapshot.readUtc.addSecs(-1);
        }
    } else {
        snapshot.storeProblem = error.isEmpty() ? m_last.storeProblem : error;
        snapshot.stations = m_last.stations;
    }
    bool stationsChanged = snapshot.storeOpen != m_last.storeOpen ||
        snapshot.stations.size() != m_last.stations.size() || snapshot.storeProblem != m_last.storeProblem;
    for (qsizetype i = 0; !stationsChanged && i < snapshot.stations.size(); ++i)
        stationsChanged = !sameStation(snapshot.stations[i], m_last.stations[i]);
    const bool first = !m_last.readUtc.isValid();
    m_last = snapshot;
    if (first || stationsChanged || !changedTests.isEmpty())
        emit refreshed(snapshot, stationsChanged || first, changedTests);
}
