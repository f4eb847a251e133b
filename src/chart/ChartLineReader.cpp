#include "ChartLineReader.h"

#include <charconv>
#include <cmath>

namespace chart {

ChartLineReader::ChartLineReader(const QLocale &locale) : m_madeWith(locale), m_locale(locale)
{
    m_locale.setNumberOptions(QLocale::RejectGroupSeparator);
    const QString point = m_locale.decimalPoint();
    m_separator = point.size() == 1 ? point.at(0) : QChar();
    m_plainMinus = m_locale.negativeSign() == QLatin1String("-");
}

std::optional<double> ChartLineReader::number(QStringView text) const
{
    if (const auto plain = readPlain(text))
        return plain;
    bool ok = false;
    const double value = m_locale.toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Plain "-123,456" texts, nearly all that a log holds, skip QLocale's general parser;
// from_chars gives the same correctly rounded value.
std::optional<double> ChartLineReader::readPlain(QStringView text) const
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

double ChartLineReader::referenceSeconds(QStringView lastLine) const
{
    if (lastLine.startsWith(u"Пр"))
        return 0;
    const qsizetype blank = lastLine.indexOf(u' ');
    const QStringView time = blank >= 0 ? lastLine.left(blank) : lastLine.chopped(qMin<qsizetype>(1, lastLine.size()));
    return number(time).value_or(0) * 86400;
}

void ChartLineReader::readPoint(QStringView line, double &days, double &volts) const
{
    days = number(line.left(10)).value_or(days);
    const qsizetype blank = line.size() >= 2 ? line.lastIndexOf(u' ', line.size() - 2) : -1;
    volts = number(blank >= 0 ? line.mid(blank + 1) : line).value_or(volts);
}

} // namespace chart
