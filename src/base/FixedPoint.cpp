#include "FixedPoint.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// Adds one unit in the last place of a digit string; may grow it by a leading 1.
void incrementDigits(std::string &digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

} // namespace

QString formatFixed(double value, int decimals, int significantDigits, const QLocale &locale)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");

    const QString separator = locale.decimalPoint();
    const bool negative = std::signbit(value);

    // Correctly rounded significant digits and decimal exponent, locale-free.
    char buffer[64];
    const auto result = std::to_chars(
        buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, significantDigits - 1);
    const std::string scientific(buffer, result.ptr);
    const auto e = scientific.find('e');
    std::string digits;
    for (char c : scientific.substr(0, e))
        if (c != '.')
            digits += c;
    const int exponent = std::atoi(scientific.c_str() + e + 1);

    if (value != 0.0 && exponent + 1 > significantDigits) {
        QString mantissa = QString::fromLatin1(digits.substr(0, 1));
        if (digits.size() > 1)
            mantissa += separator + QString::fromLatin1(digits.substr(1));
        return (negative ? QStringLiteral("-") : QString()) + mantissa + QStringLiteral("E+") +
            QString::number(exponent);
    }

    // Lay the digits out around the separator, then round half up to `decimals`.
    int integerDigits = value == 0.0 ? 1 : exponent + 1;
    if (integerDigits <= 0) {
        digits.insert(0, std::size_t(1 - integerDigits), '0');
        integerDigits = 1;
    }
    const int fractionDigits = int(digits.size()) - integerDigits;
    if (fractionDigits < decimals) {
        digits.append(std::size_t(decimals - fractionDigits), '0');
    } else if (fractionDigits > decimals) {
        const bool roundUp = digits[std::size_t(integerDigits + decimals)] >= '5';
        digits.resize(std::size_t(integerDigits + decimals));
        if (roundUp) {
            const auto before = digits.size();
            incrementDigits(digits);
            integerDigits += int(digits.size() - before);
        }
    }

    std::string integerPart = digits.substr(0, std::size_t(integerDigits));
    const std::string fractionPart = digits.substr(std::size_t(integerDigits));
    integerPart.erase(0, std::min(integerPart.find_first_not_of('0'), integerPart.size() - 1));

    const bool allZero = digits.find_first_not_of('0') == std::string::npos;
    QString text = (negative && !allZero) ? QStringLiteral("-") : QString();
    text += QString::fromLatin1(integerPart);
    if (decimals > 0)
        text += separator + QString::fromLatin1(fractionPart);
    return text;
}

QLocale journalLocale()
{
    QLocale locale(QLocale::Russian, QLocale::Russia);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}
