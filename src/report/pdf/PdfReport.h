#pragma once

#include "report/ReportContent.h"

#include <QFont>
#include <QLocale>
#include <QString>

#include <optional>

class QPagedPaintDevice;
struct ExportedTest;
class FileWriteError;

// The test report: one A4 page of the test's figures, the chart as vectors, the
// analysis figures when there are any, what the data lacks, and the trace to the
// data (results file name and SHA-256) and the station's version. Needs a
// QGuiApplication (fonts); without a display the offscreen platform does.
namespace pdfreport {

// The face the report is set in: DejaVu Sans, built into the program where the build
// found it, so the report looks the same on every machine and embeds the font.
QString reportFontFamily();
QFont reportFont();

// Draws the report on a paged device (A4 portrait is expected); false when the
// device cannot be painted on.
bool drawReport(QPagedPaintDevice &device, const ReportContent &content, const std::optional<ReportChartData> &chart,
    const QLocale &locale);

// Writes the report as a PDF through AtomicFile: a failed write leaves no partial
// file, and `error` says why. `createdUtc` is when the report is made.
bool writePdfReport(const QString &path, const ExportedTest &record, const QLocale &locale, qint64 createdUtc,
    FileWriteError *error = nullptr);

} // namespace pdfreport
