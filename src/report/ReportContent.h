#pragma once

#include "chart/ChartModel.h"

#include <QList>
#include <QLocale>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>

struct ExportedTest;

// What the test report says, in the operator's words and number formats, before any
// page layout: the test's figures, the analysis figures, what the data lacks, and the
// trace to the data and the station.
struct ReportRow {
    QString label;
    QString value;
};

struct ReportContent {
    QString title;
    QList<ReportRow> test;
    QList<ReportRow> analysis;
    QStringList missing; // one sentence each; empty when nothing is missing
    QList<ReportRow> trace;
};

// `locale`: the report's number and date formats; `createdUtc`: when the report is made.
ReportContent reportContent(const ExportedTest &record, const QLocale &locale, qint64 createdUtc);

// "3 сут 4 ч 5 мин 6 с", whole seconds, units that are zero left out.
QString durationText(double seconds);

// The local date and time of an instant with its offset: "31.03.2024 3:00:00 (UTC+02:00)".
QString instantText(const ExportedTest &record, qint64 utcMilliseconds, const QLocale &locale);

// The chart of the report, by the window's rules: the time unit chosen by the test's
// length and the axis maximum from the ladder. Empty with fewer than two measurements.
struct ReportChartData {
    chart::TimeUnit unit;
    chart::TimeAxisScale timeScale;
    double timeMinimum = 0; // 0 unless a time lies before START
    QList<QPointF> points; // x in the unit, y in volts, in log order
};
std::optional<ReportChartData> reportChartData(const ExportedTest &record);
