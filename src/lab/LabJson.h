#pragma once

#include "LabData.h"

#include "analysis/SelfDischargeFigures.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

// The lab as the page reads it: JSON with numbers and keys, never texts of a
// language (the page words them), and the chart's points as raw numbers.
namespace labjson {

// Seconds a station may stay silent before the page says "no news" of it: its status
// row is written at least every 30 s.
inline constexpr qint64 SilentAfterSeconds = 120;

// How urgent a station is, most urgent first: a fault alarm waiting, the link lost
// (or no news), БРАК, ВНИМАНИЕ, a test running, nothing going on.
enum class Urgency { AlarmWaiting = 0, LinkLost = 1, Fail = 2, Warning = 3, Running = 4, Idle = 5 };
Urgency urgency(const LabStation &station, const QDateTime &now);

// "live", "lost", "closed", "silent" (no status for SilentAfterSeconds) or "unknown";
// `since`: since when, where known.
QString linkKey(const LabStation &station, const QDateTime &now, QDateTime *since = nullptr);
QString verdictKey(Verdict verdict); // "pass", "warning", "fail" or null text
int verdictCode(Verdict verdict); // 0 none, 1 pass, 2 warning, 3 fail

// The stations most urgent first, then by name.
QList<LabStation> byUrgency(QList<LabStation> stations, const QDateTime &now);

QJsonObject labJson(const LabSnapshot &snapshot, const QDateTime &now);
QJsonObject testJson(const TestSummary &test);
QJsonObject figuresJson(const LabTestFigures &figures);
QJsonObject analysisJson(const AnalysisFigures &figures);
QJsonArray eventsJson(const QList<LabEvent> &events);

// The points as little-endian float64 pairs (days, volts): a million is 16 MB that
// the page reads straight into a typed array.
QByteArray pointsBytes(const QList<ChartPoint> &points);

} // namespace labjson
