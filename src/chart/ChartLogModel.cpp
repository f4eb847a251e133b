#include "ChartLogModel.h"

#include "results/ResultsLines.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace chart {

namespace {

// A title the model did not read itself: the unit it names.
double unitsPerDayOf(const QString &title, double otherwise)
{
    for (const double seconds : {1.0, 600.0, 36000.0, 2160000.0}) {
        const TimeUnit unit = timeUnitFor(seconds);
        if (unit.title == title)
            return unit.unitsPerDay;
    }
    return otherwise;
}

} // namespace

std::optional<std::pair<double, double>> ChartLogModel::voltageRange() const
{
    if (m_points.isEmpty())
        return std::nullopt;
    return std::pair{m_lowest, m_highest};
}

ChartContent ChartLogModel::content() const
{
    return {true, m_title, m_scale, m_points};
}

ChartLogModel::Change ChartLogModel::update(const QStringList &lines, bool hasResultsFile)
{
    if (!hasResultsFile)
        return {};
    if (m_linesKnown && lines.size() >= m_lines.size() && sharesPrefixWith(lines)) {
        if (lines.size() == m_lines.size())
            return {};
        Change change{Change::Kind::Appended, m_points.size(), false};
        const double unitBefore = m_unitsPerDay;
        for (qsizetype i = m_lines.size(); i < lines.size(); ++i)
            appendLine(lines.at(i), change.firstInserted);
        takeReference(m_lines.constLast());
        change.unitChanged = m_unitsPerDay != unitBefore && !m_points.isEmpty();
        if (change.unitChanged)
            rescaleTime();
        return change;
    }
    rebuild(lines);
    return {Change::Kind::Rebuilt, 0, false};
}

bool ChartLogModel::sharesPrefixWith(const QStringList &lines)
{
    // Lines the log kept since the last read share their text with ours: comparing
    // where the text lies is enough for them, and the compare stays cheap.
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString &known = m_lines.at(i);
        const QString &given = lines.at(i);
        if (known.constData() == given.constData() && known.size() == given.size())
            continue;
        if (known != given)
            return false;
        m_lines[i] = given; // the same text read again: share it from now on
    }
    return true;
}

void ChartLogModel::setContent(const ChartContent &content)
{
    m_linesKnown = false;
    m_lines.clear();
    m_unread = 0;
    if (!content.timeTitle.isEmpty())
        m_title = content.timeTitle;
    m_unitsPerDay = unitsPerDayOf(m_title, m_unitsPerDay);
    m_scale = content.scale;
    m_points = content.points;
    std::stable_sort(m_points.begin(), m_points.end(), earlierPoint);
    m_days.resize(size_t(m_points.size()));
    for (qsizetype i = 0; i < m_points.size(); ++i)
        m_days[size_t(i)] = m_points[i].x() / m_unitsPerDay;
    m_lowest = std::numeric_limits<double>::infinity();
    m_highest = -m_lowest;
    for (const QPointF &p : m_points) {
        if (std::isfinite(p.y())) {
            m_lowest = std::min(m_lowest, p.y());
            m_highest = std::max(m_highest, p.y());
        }
    }
    if (m_lowest > m_highest)
        m_lowest = m_highest = 0;
}

void ChartLogModel::rebuild(const QStringList &lines)
{
    m_linesKnown = true;
    m_lines = QStringList(lines.cbegin(), lines.cend());
    m_days.clear();
    m_points.clear();
    m_lastDays = 0;
    m_lastVolts = 0;
    m_unread = 0;
    m_title.clear();
    m_scale.reset();
    if (lines.size() < 5)
        return;

    takeReference(lines.constLast());
    // Each line from the fifth gives one point, in the log's order; then in time order,
    // equal times keeping the log's order.
    std::vector<std::pair<double, double>> read(size_t(lines.size() - 4));
    for (qsizetype i = 4; i < lines.size(); ++i) {
        readLine(lines.at(i));
        read[size_t(i - 4)] = {m_lastDays, m_lastVolts};
    }
    std::stable_sort(read.begin(), read.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    m_days.reserve(read.size());
    m_points.reserve(qsizetype(read.size()));
    m_lowest = m_highest = read.front().second;
    for (const auto &[days, volts] : read) {
        m_days.push_back(days);
        m_points.append(QPointF(days * m_unitsPerDay, volts));
        m_lowest = std::min(m_lowest, volts);
        m_highest = std::max(m_highest, volts);
    }
}

void ChartLogModel::readLine(const QString &line)
{
    if (const std::optional<Measurement> measurement = readMeasurementLine(line)) {
        m_lastDays = measurement->days;
        m_lastVolts = measurement->volts;
    } else if (!isInterruptionLine(line)) {
        ++m_unread;
    }
}

void ChartLogModel::appendLine(const QString &line, qsizetype &firstInserted)
{
    m_lines.append(line);
    if (m_lines.size() <= 4)
        return;
    readLine(line);
    // After every equal time: the place a stable sort gives it.
    const auto at = std::upper_bound(m_days.begin(), m_days.end(), m_lastDays);
    const qsizetype index = at - m_days.begin();
    m_days.insert(at, m_lastDays);
    const QPointF point(m_lastDays * m_unitsPerDay, m_lastVolts);
    if (index == m_points.size())
        m_points.append(point);
    else
        m_points.insert(index, point);
    if (m_points.size() == 1) {
        m_lowest = m_highest = m_lastVolts;
    } else {
        m_lowest = std::min(m_lowest, m_lastVolts);
        m_highest = std::max(m_highest, m_lastVolts);
    }
    firstInserted = std::min(firstInserted, index);
}

void ChartLogModel::takeReference(const QString &lastLine)
{
    if (m_lines.size() < 5)
        return;
    // The last line's time; STOP's line or any other that does not read gives 0.
    const std::optional<Measurement> last = readMeasurementLine(lastLine);
    const double reference = last ? last->days * 86400 : 0.0;
    const TimeUnit unit = timeUnitFor(reference);
    m_title = unit.title;
    m_unitsPerDay = unit.unitsPerDay;
    m_scale = scaleTimeAxis(referenceValue(reference / unit.secondsPerUnit));
}

void ChartLogModel::rescaleTime()
{
    for (qsizetype i = 0; i < m_points.size(); ++i)
        m_points[i].setX(m_days[size_t(i)] * m_unitsPerDay);
}

} // namespace chart
