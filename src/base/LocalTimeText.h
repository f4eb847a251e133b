#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

// Date and time texts in the operator's formats: the locale's short date, and its
// long time format (hours, minutes and seconds) without the time zone, which a
// lab record does not want.
QString shortDateText(const QDate &date, const QLocale &locale = QLocale());
QString longTimeText(const QTime &time, const QLocale &locale = QLocale());
