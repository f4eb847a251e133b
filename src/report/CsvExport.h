#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QLocale>
#include <QString>

struct ExportedTest;

// The measurements as CSV for any program on any machine: one header row, then one
// row a measurement, "," between fields, "." before decimals, no grouping, CR LF.
// Every byte is ASCII, so the file reads the same as UTF-8 or any code page.
namespace csvexport {

// Column names after the Battery Data Format's "Quantity / unit" convention.
// Test Time: seconds since the first measurement; Elapsed Time: days since START as
// the results file holds them; Date Time: ISO 8601 with the UTC offset, empty when
// the header has no readable start.
inline constexpr const char *HeaderRow = "Test Time / s,Elapsed Time / d,Voltage / V,Date Time";

// Between fields and before decimals. The default reads the same everywhere; the
// operator's own (";" and "," where the locale writes a decimal comma) opens as
// numbers in a spreadsheet of that language without being told anything.
struct CsvLayout {
    char delimiter = ',';
    char decimal = '.';
    // The locale's: ";" and "," where it writes a decimal comma, else the default.
    static CsvLayout forLocale(const QLocale &locale);
    bool isDefault() const { return delimiter == ',' && decimal == '.'; }
    friend bool operator==(const CsvLayout &, const CsvLayout &) = default;
};

// The shortest text that reads back as exactly this value, in plain decimals
// (no exponent): "12.346", "0.5", "-0.001"; nothing for a value that is no number
// (inf, nan), so a field is empty rather than unreadable.
void appendNumber(QByteArray &out, double value);
// Seconds rounded to the microsecond: a day of the results file has 8 decimals,
// 0.000864 s, so the seconds it gives are exact to six decimals.
void appendSeconds(QByteArray &out, double seconds);

QByteArray csvText(const ExportedTest &record, const CsvLayout &layout = {});

// Writes the CSV through a temporary file and a rename, a megabyte at a time (a long
// test's CSV runs to tens of megabytes): a failed write leaves no partial file.
bool writeCsv(const QString &path, const ExportedTest &record, const CsvLayout &layout = {});

} // namespace csvexport
