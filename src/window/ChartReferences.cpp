#include "ChartReferences.h"

#include "results/MeasurementGaps.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

double gaps::longestLine(const std::vector<double> &ascendingTimes)
{
    const double period = typicalStep(ascendingTimes, [](double time) { return time; });
    return period > 0 ? GapPeriods * period : std::numeric_limits<double>::infinity();
}

QColor ChartReferences::colourFor(int index)
{
    static const std::array<QColor, Most> colours{QColor(150, 150, 150), QColor(230, 80, 230), QColor(0, 200, 220),
        QColor(230, 200, 0), QColor(160, 110, 255), QColor(255, 120, 150), QColor(180, 120, 60), QColor(100, 220, 140)};
    return colours[size_t(index) % colours.size()];
}

bool ChartReferences::add(const QList<chart::ReferenceCurve> &references)
{
    bool added = false;
    for (const chart::ReferenceCurve &reference : references) {
        auto curve = std::make_unique<Curve>();
        curve->caption = reference.caption;
        curve->aligned = chart::alignedAtStart(reference.measurements);
        if (curve->aligned.isEmpty())
            continue;
        curve->colour = colourFor(m_added++);
        curve->startVolts = curve->aligned.constFirst().y();
        const auto [lowest, highest] = std::minmax_element(curve->aligned.cbegin(), curve->aligned.cend(),
            [](const QPointF &a, const QPointF &b) { return a.y() < b.y(); });
        curve->lowest = lowest->y();
        curve->highest = highest->y();
        std::vector<double> days;
        days.reserve(size_t(curve->aligned.size()));
        for (const QPointF &p : curve->aligned)
            days.push_back(p.x());
        curve->longestStep = gaps::longestLine(days);
        if (int(m_curves.size()) == Most)
            m_curves.erase(m_curves.begin());
        m_curves.push_back(std::move(curve));
        added = true;
    }
    return added;
}

bool ChartReferences::clear()
{
    if (m_curves.empty())
        return false;
    m_curves.clear();
    m_added = 0;
    return true;
}

QStringList ChartReferences::captions() const
{
    QStringList result;
    for (const auto &curve : m_curves)
        result.append(curve->caption);
    return result;
}

std::optional<chart::AxisRange> ChartReferences::voltageRange(chart::VoltageView view) const
{
    std::optional<chart::AxisRange> range;
    for (const auto &curve : m_curves) {
        const chart::Affine drawn = chart::drawnVoltage(view, curve->startVolts);
        const chart::AxisRange own{drawn(curve->lowest), drawn(curve->highest)};
        range = range ? chart::AxisRange{std::min(range->min, own.min), std::max(range->max, own.max)} : own;
    }
    return range;
}

std::optional<chart::AxisRange> ChartReferences::voltageRange(
    chart::VoltageView view, double fromDays, double toDays) const
{
    std::optional<chart::AxisRange> range;
    for (const auto &curve : m_curves) {
        const chart::Affine drawn = chart::drawnVoltage(view, curve->startVolts);
        const auto before = [](const QPointF &p, double x) { return p.x() < x; };
        auto from = std::lower_bound(curve->aligned.cbegin(), curve->aligned.cend(), fromDays, before);
        for (; from != curve->aligned.cend() && from->x() <= toDays; ++from) {
            const double v = drawn(from->y());
            range = range ? chart::AxisRange{std::min(range->min, v), std::max(range->max, v)} : chart::AxisRange{v, v};
        }
    }
    return range;
}
