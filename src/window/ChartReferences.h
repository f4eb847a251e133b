#pragma once

#include "chart/ChartScale.h"
#include "chart/ChartViewport.h"
#include "chart/ReferenceCurve.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace gaps {
// The longest step a curve's line bridges, in the times' unit: a longer one is a hole
// (results/MeasurementGaps.h), drawn as a break. Infinite while no period shows.
double longestLine(const std::vector<double> &ascendingTimes);
} // namespace gaps

// The other tests laid over the chart ("Сравнить..."): each aligned at its own first
// measurement, in a colour of its own and named in the legend. Never part of the log.
class ChartReferences {
public:
    static constexpr int Most = 8;

    struct Curve {
        QString caption; // the Object and the file
        QColor colour;
        QList<QPointF> aligned; // days since its start, volts
        double startVolts = 0;
        double lowest = 0;
        double highest = 0;
        double longestStep = 0; // days; a longer step is a hole
        chart::ScreenPoints screen; // as the plot last showed it, x in the chart's unit
    };

    // Beyond Most the oldest gives way. Whether any was added (one without points is not).
    bool add(const QList<chart::ReferenceCurve> &references);
    // Whether there was any.
    bool clear();

    int count() const { return int(m_curves.size()); }
    QStringList captions() const;
    std::vector<std::unique_ptr<Curve>> &curves() { return m_curves; }
    const std::vector<std::unique_ptr<Curve>> &curves() const { return m_curves; }

    // The lowest and highest voltage as drawn, of all curves or of their part within
    // [fromDays, toDays] since their starts.
    std::optional<chart::AxisRange> voltageRange(chart::VoltageView view) const;
    std::optional<chart::AxisRange> voltageRange(chart::VoltageView view, double fromDays, double toDays) const;

    // Colours that stand apart from each other, from the default green curve, the
    // orange fit and the cursors' red and blue, on a dark and on a light background.
    static QColor colourFor(int index);

private:
    std::vector<std::unique_ptr<Curve>> m_curves;
    int m_added = 0; // colours go round in the order the curves came
};
