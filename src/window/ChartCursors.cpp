#include "ChartCursors.h"

#include "chart/ChartReadout.h"

#include <QCoreApplication>

#include <algorithm>

QString ChartCursors::helpText()
{
    return QCoreApplication::translate("ChartOverlay",
        "Колесо мыши: масштаб по времени, Ctrl+колесо: по напряжению\n"
        "Перетаскивание левой кнопкой: сдвиг; рамка правой кнопкой: увеличить\n"
        "Двойной щелчок или Home: автоматический масштаб\n"
        "Стрелки: сдвиг, + и -: масштаб по времени (с Ctrl: по напряжению)\n"
        "Shift+щелчок: курсор A, Ctrl+щелчок: курсор B, Delete: убрать курсоры");
}

void ChartCursors::place(
    int which, const Measurement &at, const std::vector<double> &days, const QList<QPointF> &points)
{
    m_cursors[size_t(which)] = at;
    measure(days, points);
}

void ChartCursors::clearCursors()
{
    m_cursors = {};
    m_span.reset();
}

void ChartCursors::forgetAll()
{
    clearCursors();
    m_hover.reset();
}

void ChartCursors::measurementsAdded(double firstDays, const std::vector<double> &days, const QList<QPointF> &points)
{
    // A measurement came in between the cursors (a time that went back).
    if (m_span && firstDays <= std::max(m_cursors[0]->days, m_cursors[1]->days))
        measure(days, points);
}

bool ChartCursors::hoverOn(const std::optional<Measurement> &measurement)
{
    if (measurement == m_hover)
        return false;
    m_hover = measurement;
    return true;
}

void ChartCursors::measure(const std::vector<double> &days, const QList<QPointF> &points)
{
    m_span.reset();
    if (!m_cursors[0] || !m_cursors[1])
        return;
    const Measurement &a = *m_cursors[0];
    const Measurement &b = *m_cursors[1];
    const auto from = std::lower_bound(days.cbegin(), days.cend(), std::min(a.days, b.days));
    const auto to = std::upper_bound(from, days.cend(), std::max(a.days, b.days));
    RunningLineSums sums;
    sums.rebase(a.days, a.volts);
    for (auto day = from; day != to; ++day)
        sums.add(*day, points.at(day - days.cbegin()).y());
    m_span = lossBetween(a, b, sums);
}

QStringList ChartCursors::readout(double unitsPerDay, const chart::Affine &drawn, bool showChange) const
{
    const auto reading = [&](const Measurement &m) {
        return chart::pointReadout(
            m.days, unitsPerDay, m.volts, showChange ? std::optional(drawn(m.volts)) : std::nullopt);
    };
    QStringList lines;
    if (m_hover)
        lines.append(reading(*m_hover));
    for (int i : {A, B}) {
        if (const std::optional<Measurement> &placed = m_cursors[size_t(i)])
            lines.append((i == A ? QStringLiteral("A: ") : QStringLiteral("B: ")) + reading(*placed));
    }
    if (m_span)
        lines.append(
            chart::spanReadout(m_span->days, unitsPerDay, m_span->lossMillivolts, m_span->rateMillivoltsPerDay));
    return lines;
}
