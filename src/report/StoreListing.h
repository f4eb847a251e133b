#pragma once

#include "ExportedTest.h"
#include "StationTime.h"

#include "analysis/AnalysisSettings.h"
#include "analysis/SelfDischargeFigures.h"
#include "store/StoreReader.h"

#include <QLocale>
#include <QString>
#include <QTextStream>
#include <QUuid>

#include <optional>

// station-report's view of the store: the tests of every station listed, and one
// test read back as the exporters read a results file.

// The figures beside each listed test: the rate of loss, the verdict and the limits it
// was judged by. The station's own when it stored them (its k with its interval, its
// verdict, final or provisional, under its own limits); for a test stored before
// stations kept figures, the straight line's slope over the analysis window and the
// band it leans to (provisional: k needs the whole test), with the settings given.
FigureSource analysisFigureSource(const AnalysisSettings &settings, const QLocale &locale);

// The listing as a table: one line a test with its id, then how many there are.
void writeTestList(const QList<TestSummary> &tests, const QLocale &locale, QTextStream &out);

// The settings a stored test's figures were computed by: the limits, the minimum test
// time and the settling time its station stored with them; what the store does not
// keep (the window, or everything for a test stored before stations kept figures)
// from `fallback`.
AnalysisSettings storedTestSettings(const TestSummary &test, const AnalysisSettings &fallback);

// The analysis of a stored test as its station computed it: under its settings above,
// with the resolution of its values the station stored (a results file's, coarser,
// where it stored none).
AnalysisFigures analyseStoredTest(const StoredTest &test, const AnalysisSettings &fallback);

// A test as export and report see a results file: the lines its header and
// measurements make (without STOP's line, which no results file holds), read at the
// store's full precision, its instants from the store's UTC times, and its analysis
// (analyseStoredTest's).
ExportedTest exportedStoredTest(
    const StoredTest &test, const AnalysisSettings &fallback, const QLocale &locale, const StationZone &zone);
