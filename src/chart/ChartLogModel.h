#pragma once

#include "ChartModel.h"

#include <QList>
#include <QPointF>
#include <QStringList>

#include <optional>
#include <vector>

namespace chart {

// What the chart shows for a results log, kept up to date as the log grows. The
// content is always what buildChart gives for the same lines; a log that only grew
// costs its new lines (one insertion each, at the end for times that go forward),
// anything else is read anew. It keeps the log's lines (sharing their text) to tell
// the one from the other.
//
// Each line from the fifth (the header is passed by position) is read by
// readMeasurementLine, as every reader of a log reads it, and gives one point; a line
// it cannot read repeats the point before it (0, 0 before the first) and is counted
// as unread, STOP's line excepted, as readResultsDocument counts it.
class ChartLogModel {
public:
    struct Change {
        enum class Kind {
            None, // nothing changed: no results file, or the same lines
            Rebuilt,
            Appended, // points were inserted from `firstInserted` on (in time order)
        };
        Kind kind = Kind::None;
        qsizetype firstInserted = 0;
        bool unitChanged = false; // every x changed
    };

    // RebuildChart's rules for the log as it stands; `hasResultsFile` is whether
    // ResultsFileName is set.
    Change update(const QStringList &lines, bool hasResultsFile);

    // Content from elsewhere (a test, a picture): taken as it is, sorted by time. The
    // next update reads its log anew.
    void setContent(const ChartContent &content);

    // Empty when the log has fewer than 5 lines: the time axis keeps its title and scale.
    const QString &timeTitle() const { return m_title; }
    const std::optional<TimeAxisScale> &scale() const { return m_scale; }
    // x in the title's unit, y in volts, in time order.
    const QList<QPointF> &points() const { return m_points; }
    // The points' times in days, in the same order.
    const std::vector<double> &days() const { return m_days; }
    // A point's x is its days times this.
    double unitsPerDay() const { return m_unitsPerDay; }
    // Lines from the fifth that are neither measurements nor STOP's line.
    qsizetype unreadLines() const { return m_unread; }
    // The lowest and highest voltage (all finite); empty without points.
    std::optional<std::pair<double, double>> voltageRange() const;

    // As buildChart gives it (after an update that had a results file).
    ChartContent content() const;

private:
    void rebuild(const QStringList &lines);
    bool sharesPrefixWith(const QStringList &lines);
    void readLine(const QString &line);
    void appendLine(const QString &line, qsizetype &firstInserted);
    void takeReference(const QString &lastLine);
    void rescaleTime();

    bool m_linesKnown = false; // m_lines is the log the content was read from
    QStringList m_lines; // an array of its own, so the log's array is never shared
    double m_lastDays = 0; // what the last line left for the next one to keep
    double m_lastVolts = 0;
    qsizetype m_unread = 0;

    QString m_title;
    std::optional<TimeAxisScale> m_scale;
    double m_unitsPerDay = 86400;
    std::vector<double> m_days; // in time order, beside m_points
    QList<QPointF> m_points;
    double m_lowest = 0;
    double m_highest = 0;
};

} // namespace chart
