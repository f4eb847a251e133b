#pragma once

#include "StoreReader.h"

#include "results/ResultsDocument.h"

#include <QLocale>
#include <QStringList>

// A test from the store in the results log's words, so the exporters read it as
// they read a results file.

// The header START wrote, one line per measurement, and STOP's line when the test
// was stopped (the on-screen log's last line, which the file itself never holds).
QStringList resultsLogLines(const StoredTest &test, const QLocale &locale = QLocale());

// What readResultsDocument gives for those lines, with the measurements at the
// store's full precision and the times to the millisecond.
ResultsDocument resultsDocument(const StoredTest &test, const QLocale &locale = QLocale());
