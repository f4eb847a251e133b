#pragma once

#include "ExportedTest.h"
#include "analysis/AnalysisSettings.h"
#include "analysis/SelfDischargeFigures.h"

#include <QList>
#include <QLocale>

// The figures of the page "Анализ" as the export's JSON and the PDF report carry
// them: the page's texts for the report, numbers in volts, days and mV/day (or null
// where the page shows none) for the JSON.
QList<AnalysisFigure> analysisReportRows(
    const AnalysisFigures &figures, const RateLimits &limits, const QLocale &locale = QLocale());
