#pragma once

#include "CsvExport.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

struct ExportedTest;

// The test's facts beside the CSV, so the CSV stays plain rows: the Object, the task,
// the instants, the counts, where the data came from, and the analysis figures.
namespace metadatajson {

// What a spreadsheet must be told to read the CSV's numbers in any locale: LibreOffice's
// CSV filter options (field separator ",", text delimiter """, UTF-8, from row 1,
// standard columns, language English (USA), whose decimal is ".").
inline constexpr const char *LibreOfficeImportOptions = "44,34,76,1,,1033";
// The same for the operator's own layout (";", decimal ","): the spreadsheet's own
// language reads the numbers.
inline constexpr const char *LibreOfficeLocaleImportOptions = "59,34,76,1";

// `csvFileName`: the CSV written beside it, the name alone; empty when there is none.
// `layout`: its separators, which the JSON names.
QJsonObject metadata(
    const ExportedTest &record, const QString &csvFileName = QString(), const csvexport::CsvLayout &layout = {});
QByteArray metadataText(
    const ExportedTest &record, const QString &csvFileName = QString(), const csvexport::CsvLayout &layout = {});

} // namespace metadatajson
