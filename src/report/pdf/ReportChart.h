#pragma once

#include "chart/plot/PlotFrame.h"
#include "report/ReportContent.h"

#include <QLocale>
#include <QRectF>

#include <optional>

class QPainter;

// The report's chart drawn as vectors on the painter's device (a PDF at print
// resolution): frame, grid, labelled axes and the curve, reduced to what the device's
// pixel columns can show so 100,000 points stay cheap and the line stays exact.
// `area` is in device pixels; `dotsPerMillimetre` sizes pens and margins.
void drawReportChart(QPainter &painter, const QRectF &area, const std::optional<ReportChartData> &data,
    const QLocale &locale, double dotsPerMillimetre);

// An axis label: "#,##0.#" (time) and "#,##0.##" (voltage), the locale's separators.
using plot::axisLabel;
