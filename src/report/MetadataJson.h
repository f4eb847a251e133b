#pragma once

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

// `csvFileName`: the CSV written beside it, the name alone; empty when there is none.
QJsonObject metadata(const ExportedTest &record, const QString &csvFileName = QString());
QByteArray metadataText(const ExportedTest &record, const QString &csvFileName = QString());

} // namespace metadatajson
