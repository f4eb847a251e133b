#pragma once

#include "LabAnswer.h"
#include "LabData.h"

#include "analysis/AnalysisSettings.h"

#include <QString>
#include <QUuid>

// What a page asks that may take long (a million measurements, a PDF): each runs on a
// worker thread with a connection of its own, opened and closed by the call.
namespace labqueries {

enum class ExportKind { Csv, Json, Pdf };

LabAnswer testList(const QString &location, const LabTestFilter &filter);
// The test, its figures (the station's, and those computed here), its events.
LabAnswer testDetail(const QString &location, const QUuid &id, const AnalysisSettings &settings);
// The points after the cursor; the answer's X-Points-Next header is where the next
// read goes on ("segment.ticks").
LabAnswer points(const QString &location, const QUuid &id, PointCursor after);
// Made by the project's export code, as station-report --test makes them.
LabAnswer exported(const QString &location, const QUuid &id, ExportKind kind, const AnalysisSettings &settings);

// The name a download is saved under: the Object and the start's day, e.g.
// "АКБ 117 2026-11-30.csv", with characters no file system takes replaced.
QString downloadName(const TestSummary &test, ExportKind kind);
// Content-Disposition for it: an ASCII fallback and the UTF-8 name (RFC 6266).
QByteArray contentDisposition(const QString &name);

} // namespace labqueries
