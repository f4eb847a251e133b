#include "ChartModel.h"

#include <algorithm>
#include <array>
#include <charconv>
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

// Reads numbers the way the operator's locale writes them, group separators refused.
// Plain "-123,456" texts, nearly all that a log holds, skip QLocale's general parser;
// from_chars gives the same correctly rounded value.
class NumberReader {
public:
    explicit NumberReader(const QLocale &locale) : m_locale(locale)
    {
        m_locale.setNumberOptions(QLocale::RejectGroupSeparator);
        const QString point = m_locale.decimalPoint();
        m_separator = point.size() == 1 ? point.at(0) : QChar();
        m_plainMinus = m_locale.negativeSign() == QLatin1String("-");
    }

    std::optional<double> read(QStringView text) const
    {
        if (const auto plain = readPlain(text))
            return plain;
        bool ok = false;
        const double value = m_locale.toDouble(text, &ok);
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        return value;
    }

private:
    std::optional<double> readPlain(QStringView text) const
    {
        char plain[40];
        if (text.isEmpty() || text.size() >= qsizetype(sizeof plain) || m_separator.isNull())
            return std::nullopt;
        qsizetype length = 0;
        bool digitSeen = false;
        bool separatorSeen = false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c >= u'0' && c <= u'9') {
                plain[length++] = char(c.unicode());
                digitSeen = true;
            } else if (c == m_separator && !separatorSeen && digitSeen) {
                plain[length++] = '.';
                separatorSeen = true;
            } else if (c == u'-' && i == 0 && m_plainMinus) {
                plain[length++] = '-';
            } else {
                return std::nullopt;
            }
        }
        if (!digitSeen || plain[length - 1] == '.')
            return std::nullopt;
        double value = 0;
        const auto result = std::from_chars(plain, plain + length, value);
        if (result.ec != std::errc() || result.ptr != plain + length)
            return std::nullopt;
        return value;
    }

    QLocale m_locale;
    QChar m_separator;
    bool m_plainMinus = false;
};

// The reference time of the log's last line in seconds: its time text in days, read
// before the first blank; 0 for an interruption line or a text that does not read.
double referenceSecondsOf(QStringView lastLine, const NumberReader &reader)
{
    if (lastLine.startsWith(u"Пр"))
        return 0;
    const qsizetype blank = lastLine.indexOf(u' ');
    const QStringView time = blank >= 0 ? lastLine.left(blank) : lastLine.chopped(qMin<qsizetype>(1, lastLine.size()));
    return reader.read(time).value_or(0) * SecondsPerDay;
}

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

TimeUnit timeUnitFor(double seconds)
{
    if (seconds < 600)
        return {QStringLiteral("Время, с"), 1, SecondsPerDay};
    if (seconds < 36000)
        return {QStringLiteral("Время, м"), 60, 1440};
    if (seconds < 2160000)
        return {QStringLiteral("Время, ч"), 3600, 24};
    return {QStringLiteral("Время, сут"), SecondsPerDay, 1};
}

ChartContent buildChart(const QStringList &logLines, bool hasResultsFile, const QLocale &locale)
{
    ChartContent content;
    if (!hasResultsFile)
        return content;
    content.rebuild = true;
    if (logLines.size() < 5)
        return content;

    const NumberReader reader(locale);
    const double reference = referenceSecondsOf(logLines.last(), reader);
    const TimeUnit unit = timeUnitFor(reference);
    content.timeTitle = unit.title;
    content.scale = scaleTimeAxis(referenceValue(reference / unit.secondsPerUnit));

    // Each line from the fifth gives one point; what does not read keeps the
    // previous line's value, so a foreign line repeats the point before it.
    double days = 0;
    double volts = 0;
    content.points.reserve(logLines.size() - 4);
    for (qsizetype i = 4; i < logLines.size(); ++i) {
        const QStringView line = logLines.at(i);
        days = reader.read(line.left(10)).value_or(days);
        const qsizetype blank = line.size() >= 2 ? line.lastIndexOf(u' ', line.size() - 2) : -1;
        volts = reader.read(blank >= 0 ? line.mid(blank + 1) : line).value_or(volts);
        content.points.append(QPointF(days * unit.unitsPerDay, volts));
    }
    // The curve runs forward in time, also where the log's times go back.
    std::stable_sort(content.points.begin(), content.points.end(), earlierPoint);
    return content;
}

} // namespace chart
