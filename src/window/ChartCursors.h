#pragma once

#include "analysis/LossBetween.h"
#include "chart/ChartScale.h"
#include "results/ResultsDocument.h"

#include <QList>
#include <QPointF>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

// The chart's measuring: the measurement under the pointer, the cursors A and B, and
// between them Δt, ΔU and the rate fitted through every measurement from one to the
// other, as the analysis fits its window. The readout box shows their lines.
class ChartCursors {
public:
    enum Cursor { A, B };

    const std::optional<Measurement> &cursor(int which) const { return m_cursors[size_t(which)]; }
    // `days` and `points` are the chart's measurements in time order (x unused, y in volts).
    void place(int which, const Measurement &at, const std::vector<double> &days, const QList<QPointF> &points);
    void clearCursors();
    // Another log: what the cursors stood on may be gone.
    void forgetAll();
    // After measurements came in from `firstDays` on: the span again where one fell between.
    void measurementsAdded(double firstDays, const std::vector<double> &days, const QList<QPointF> &points);

    // Whether the mark moved.
    bool hoverOn(const std::optional<Measurement> &measurement);
    const std::optional<Measurement> &hover() const { return m_hover; }
    const std::optional<LossBetween> &span() const { return m_span; }
    bool anything() const { return m_hover || m_cursors[0] || m_cursors[1]; }

    // The box's lines: the hover, A, B, the span. `drawn` is how the main curve's
    // voltages are drawn; `showChange` adds each one's change from the start.
    QStringList readout(double unitsPerDay, const chart::Affine &drawn, bool showChange) const;

    // The mouse and keys, for a tooltip.
    static QString helpText();

private:
    void measure(const std::vector<double> &days, const QList<QPointF> &points);

    std::array<std::optional<Measurement>, 2> m_cursors;
    std::optional<LossBetween> m_span;
    std::optional<Measurement> m_hover;
};
