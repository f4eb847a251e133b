#include "LabJson.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

QJsonValue number(const std::optional<double> &value)
{
    return value && std::isfinite(*value) ? QJsonValue(*value) : QJsonValue();
}

QJsonValue instant(const QDateTime &time)
{
    return time.isValid() ? QJsonValue(time.toUTC().toString(Qt::ISODateWithMs)) : QJsonValue();
}

bool running(const LabStation &station)
{
    if (station.status)
        return station.status->testRunning && station.test && !station.test->endedUtc.isValid();
    return station.test && !station.test->endedUtc.isValid();
}

} // namespace

namespace labjson {

QString linkKey(const LabStation &station, const QDateTime &now, QDateTime *since)
{
    if (!station.status)
        return QStringLiteral("unknown");
    const LabStationStatus &status = *station.status;
    if (!status.updatedUtc.isValid() || status.updatedUtc.secsTo(now) >= SilentAfterSeconds) {
        if (since)
            *since = status.updatedUtc;
        return QStringLiteral("silent");
    }
    if (since)
        *since = status.lastFrameUtc; // a lost link: since its last frame
    switch (status.link) {
    case LabLink::Live: return QStringLiteral("live");
    case LabLink::Lost: return QStringLiteral("lost");
    case LabLink::Closed: return QStringLiteral("closed");
    case LabLink::Unknown: break;
    }
    return QStringLiteral("unknown");
}

Urgency urgency(const LabStation &station, const QDateTime &now)
{
    if (station.status && station.status->alarmsWaiting > 0)
        return Urgency::AlarmWaiting;
    const QString link = linkKey(station, now);
    const bool isRunning = running(station);
    if (link == u"lost" || link == u"silent" || (link == u"closed" && isRunning))
        return Urgency::LinkLost;
    if (!isRunning)
        return Urgency::Idle;
    if (station.figures.verdict == Verdict::Fail)
        return Urgency::Fail;
    if (station.figures.verdict == Verdict::Warning)
        return Urgency::Warning;
    return Urgency::Running;
}

QString verdictKey(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Pass: return QStringLiteral("pass");
    case Verdict::Warning: return QStringLiteral("warning");
    case Verdict::Fail: return QStringLiteral("fail");
    case Verdict::NoData: break;
    }
    return {};
}

int verdictCode(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Pass: return 1;
    case Verdict::Warning: return 2;
    case Verdict::Fail: return 3;
    case Verdict::NoData: break;
    }
    return 0;
}

QList<LabStation> byUrgency(QList<LabStation> stations, const QDateTime &now)
{
    std::stable_sort(stations.begin(), stations.end(), [&now](const LabStation &a, const LabStation &b) {
        const Urgency ua = urgency(a, now);
        const Urgency ub = urgency(b, now);
        if (ua != ub)
            return ua < ub;
        return a.name.localeAwareCompare(b.name) < 0;
    });
    return stations;
}

QJsonObject testJson(const TestSummary &test)
{
    QJsonObject json{
        {QStringLiteral("id"), test.id.toString(QUuid::WithoutBraces)},
        {QStringLiteral("stationId"), test.stationId.toString(QUuid::WithoutBraces)},
        {QStringLiteral("station"), test.stationName},
        {QStringLiteral("object"), test.objectName},
        {QStringLiteral("task"), test.taskText},
        {QStringLiteral("resultsFile"), test.resultsFilePath},
        {QStringLiteral("started"), instant(test.startedUtc)},
        {QStringLiteral("ended"), instant(test.endedUtc)},
        {QStringLiteral("endReason"), test.endReason ? QJsonValue(endReasonKey(*test.endReason)) : QJsonValue()},
        {QStringLiteral("measurements"), test.measurementCount},
        {QStringLiteral("firstDays"), number(test.firstDays)},
        {QStringLiteral("lastDays"), number(test.lastDays)},
        {QStringLiteral("firstVolts"), number(test.firstVolts)},
        {QStringLiteral("lastVolts"), number(test.lastVolts)},
    };
    return json;
}

QJsonObject figuresJson(const LabTestFigures &figures)
{
    const QString verdict = verdictKey(figures.verdict);
    return {
        {QStringLiteral("rate"), number(figures.rate)},
        {QStringLiteral("rateLow"), number(figures.rateLow)},
        {QStringLiteral("rateHigh"), number(figures.rateHigh)},
        {QStringLiteral("standardError"), number(figures.standardError)},
        {QStringLiteral("verdict"), verdict.isEmpty() ? QJsonValue() : QJsonValue(verdict)},
        {QStringLiteral("final"), figures.final},
        {QStringLiteral("finalAtDays"), number(figures.finalAtDays)},
        {QStringLiteral("passLimit"), number(figures.passLimit)},
        {QStringLiteral("warningLimit"), number(figures.warningLimit)},
        {QStringLiteral("fromStation"), figures.fromStation},
    };
}

QJsonObject analysisJson(const AnalysisFigures &figures)
{
    return {
        {QStringLiteral("measurements"), figures.measurements},
        {QStringLiteral("computed"), figures.computed},
        {QStringLiteral("elapsedDays"), number(figures.elapsedDays)},
        {QStringLiteral("startVolts"), number(figures.startVolts)},
        {QStringLiteral("presentVolts"), number(figures.presentVolts)},
        {QStringLiteral("lossMillivolts"), number(figures.lossMillivolts)},
        {QStringLiteral("rate"), number(figures.rateMillivoltsPerDay)},
        {QStringLiteral("standardError"), number(figures.rateStandardError)},
        {QStringLiteral("ratePercentPer30Days"), number(figures.ratePercentPer30Days)},
        {QStringLiteral("rateProblem"), figures.rateProblem},
        {QStringLiteral("windowMeasurements"), figures.rateWindow.points},
        {QStringLiteral("windowFromDays"), number(figures.rateWindow.firstDays)},
    };
}

QJsonArray eventsJson(const QList<LabEvent> &events)
{
    QJsonArray array;
    for (const LabEvent &event : events) {
        array.append(QJsonObject{
            {QStringLiteral("id"), event.id},
            {QStringLiteral("at"), instant(event.atUtc)},
            {QStringLiteral("kind"), event.kind},
            {QStringLiteral("alarm"), event.alarm},
            {QStringLiteral("text"), event.text},
        });
    }
    return array;
}

QJsonObject labJson(const LabSnapshot &snapshot, const QDateTime &now)
{
    QJsonArray stations;
    for (const LabStation &station : byUrgency(snapshot.stations, now)) {
        QDateTime since;
        const QString link = linkKey(station, now, &since);
        QJsonObject row{
            {QStringLiteral("id"), station.id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("name"), station.name},
            {QStringLiteral("urgency"), int(urgency(station, now))},
            {QStringLiteral("link"), link},
            {QStringLiteral("linkSeconds"), since.isValid() ? QJsonValue(double(since.secsTo(now))) : QJsonValue()},
            {QStringLiteral("running"), running(station)},
            {QStringLiteral("lastMeasurement"), instant(station.lastMeasurementUtc)},
            {QStringLiteral("figures"), figuresJson(station.figures)},
            {QStringLiteral("test"), station.test ? QJsonValue(testJson(*station.test)) : QJsonValue()},
        };
        if (station.status) {
            row.insert(QStringLiteral("version"), station.status->programVersion);
            row.insert(QStringLiteral("alarms"), station.status->alarmsWaiting);
            row.insert(QStringLiteral("alarmKinds"), QJsonArray::fromStringList(station.status->alarmKinds));
            row.insert(QStringLiteral("backlog"),
                station.status->storeBacklog ? QJsonValue(double(*station.status->storeBacklog)) : QJsonValue());
        }
        stations.append(row);
    }
    return {
        {QStringLiteral("now"), instant(now)},
        {QStringLiteral("read"), instant(snapshot.readUtc)},
        {QStringLiteral("storeOpen"), snapshot.storeOpen},
        {QStringLiteral("storeProblem"), snapshot.storeProblem},
        {QStringLiteral("keepsStatus"), snapshot.keepsStatus},
        {QStringLiteral("stations"), stations},
    };
}

QByteArray pointsBytes(const QList<ChartPoint> &points)
{
    QByteArray bytes(points.size() * 2 * qsizetype(sizeof(double)), Qt::Uninitialized);
    char *out = bytes.data();
    for (const ChartPoint &point : points) {
        qToLittleEndian(point.days, out);
        qToLittleEndian(point.volts, out + sizeof(double));
        out += 2 * sizeof(double);
    }
    return bytes;
}

} // namespace labjson
