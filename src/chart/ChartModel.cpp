#include "ChartModel.h"

#include "ChartLogModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace chart {

namespace {

struct LadderRow {
    double bound;
    double increment;
    int minorTicks;
};

// clang-format off
constexpr std::array<LadderRow, 63> Ladder{{
    {10, 0.5, 3},
    {11, 1, 4}, {12, 1, 4}, {13, 1, 4}, {14, 1, 4}, {15, 1, 4}, {16, 1, 4},
    {17, 1, 3}, {18, 1, 3}, {19, 1, 3}, {20, 1, 3}, {22, 1, 3}, {24, 1, 3},
    {26, 2, 4}, {28, 2, 4}, {30, 2, 4}, {32, 2, 4}, {34, 2, 4}, {36, 2, 4},
    {38, 2, 3}, {40, 2, 3}, {42, 2, 3}, {44, 2, 3}, {46, 2, 3}, {48, 2, 3},
    {50, 5, 4}, {55, 5, 4}, {60, 5, 4}, {65, 5, 4}, {70, 5, 4},
    {75, 5, 3}, {80, 5, 3}, {85, 5, 3}, {90, 5, 3}, {95, 5, 3}, {100, 5, 3},
    {110, 10, 4}, {120, 10, 4}, {130, 10, 4}, {140, 10, 4}, {150, 10, 4}, {160, 10, 4},
    {170, 10, 3}, {180, 10, 3}, {190, 10, 3}, {200, 10, 3}, {220, 10, 3}, {240, 10, 3},
    {260, 20, 4}, {280, 20, 4}, {300, 20, 4}, {320, 20, 4}, {340, 20, 4}, {360, 20, 4},
    {380, 20, 3}, {400, 20, 3}, {420, 20, 3}, {440, 20, 3}, {460, 20, 3}, {480, 20, 3},
    {500, 50, 4}, {550, 50, 4}, {600, 50, 4},
}};
// clang-format on

// Past 600 the rows above 60 repeat by decades (650, 700, 750 ... 6000, then 6500 ...),
// so a test longer than 600 days still gets an axis that holds its curve.
constexpr double DecadeRepeatFrom = 60;

constexpr double SecondsPerDay = 86400;

} // namespace

float referenceValue(double value)
{
    // Beyond float's range the value is no ladder's: infinite, so the axis stays.
    if (std::isnan(value) || std::abs(value) > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    return float(value);
}

std::optional<TimeAxisScale> scaleTimeAxis(float value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    for (const LadderRow &row : Ladder)
        if (value < row.bound)
            return TimeAxisScale{row.bound, row.increment, row.minorTicks};
    for (double decade = 10; std::isfinite(decade * Ladder.back().bound); decade *= 10) {
        for (const LadderRow &row : Ladder) {
            if (row.bound <= DecadeRepeatFrom)
                continue;
            if (value < row.bound * decade)
                return TimeAxisScale{row.bound * decade, row.increment * decade, row.minorTicks};
        }
    }
    return std::nullopt;
}

// The titles stay Russian here: the report writes them into its file, and the chart
// translates them where it shows them.
TimeUnit timeUnitFor(double seconds)
{
    if (seconds < 600)
        return {QString::fromUtf8(QT_TRANSLATE_NOOP("SelfDischargeChart", "Время, с")), 1, SecondsPerDay};
    if (seconds < 36000)
        return {QString::fromUtf8(QT_TRANSLATE_NOOP("SelfDischargeChart", "Время, мин")), 60, 1440};
    if (seconds < 2160000)
        return {QString::fromUtf8(QT_TRANSLATE_NOOP("SelfDischargeChart", "Время, ч")), 3600, 24};
    return {QString::fromUtf8(QT_TRANSLATE_NOOP("SelfDischargeChart", "Время, сут")), SecondsPerDay, 1};
}

ChartContent buildChart(const QStringList &logLines, bool hasResultsFile)
{
    if (!hasResultsFile)
        return {};
    ChartLogModel model;
    model.update(logLines, true);
    return model.content();
}

} // namespace chart
