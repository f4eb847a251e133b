#pragma once

#include "LabData.h"

#include "analysis/AnalysisSettings.h"
#include "analysis/SelfDischargeFigures.h"

// The figures of a test where the store keeps none of its own (a store of the first
// schema): the rate over the analysis window and the verdict as the analysis page
// computes them, with the lab's settings. Never final: only a station's own
// sequential verdict becomes final.

// The earliest instrument day the analysis window can begin at; earlier measurements
// never count for the rate (with the first one, which fixes the test's length).
double analysisFloorDays(const AnalysisWindow &window, const TestSummary &summary);

// From the test's measurements from analysisFloorDays() on (and its first).
AnalysisFigures analysisFigures(
    QList<Measurement> measurements, const TestSummary &summary, const AnalysisSettings &settings);
LabTestFigures labFigures(const AnalysisFigures &figures, const AnalysisSettings &settings);
