#pragma once

#include <QLocale>
#include <QString>

// Fixed-point text as the instrument's operators read it: the value rounded to
// `significantDigits` first, then shown with exactly `decimals` digits after the
// locale's decimal separator, no group separators, "-" only for a negative result.
// Exponent form only when more than `significantDigits` digits stand before the
// separator. Never goes through C stdio, whose separator follows the C locale.
QString formatFixed(double value, int decimals, int significantDigits = 10, const QLocale &locale = QLocale());

// The one number format of the journal and of what it shares (standard output, the
// alarm command's events): the station's own language with its decimal comma and no
// grouping, whatever the PC's locale, so that 1728 never reads "1,728" or "1 728".
QLocale journalLocale();
