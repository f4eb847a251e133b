#pragma once

#include "report/ExportedTest.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>

// Results logs as a Russian station writes them, and the records they give.
namespace reportfixture {

QLocale russian();
QTimeZone berlin();

// The four header lines; `start` is "dd.MM.yyyy H:mm:ss" local wall clock.
QStringList header(const QString &objectName, const QString &start);
// "days volts" in the Russian notation, 8 and 3 decimals, as the station writes it.
QString line(double days, double volts);

ExportedTest recordOf(const QStringList &lines, const QTimeZone &zone = berlin());

// Writes a results file (Windows-1251, CR LF) into `folder`; returns its path.
QString writeResults(const QString &folder, const QString &name, const QStringList &lines);

// The program built beside the tests; empty when it is not built.
QString builtProgram(const QString &relativePath);

} // namespace reportfixture
