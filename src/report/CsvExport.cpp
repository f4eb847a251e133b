#include "CsvExport.h"

#include "ExportedTest.h"

#include <QSaveFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace csvexport {

namespace {

constexpr double SecondsPerDay = 86400;
// Beyond this many seconds microseconds no longer fit a double exactly.
constexpr double ExactSecondsBelow = 1e9;

} // namespace

void appendNumber(QByteArray &out, double value)
{
    // A value that is no number leaves its field empty: "inf" or "nan" is no number to
    // the programs that read the file.
    if (!std::isfinite(value))
        return;
    // The fixed notation of the largest and smallest doubles runs to some 330 characters.
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (result.ec == std::errc())
        out.append(text, result.ptr - text);
}

void appendSeconds(QByteArray &out, double seconds)
{
    if (!(std::abs(seconds) < ExactSecondsBelow)) {
        appendNumber(out, seconds);
        return;
    }
    qint64 micro = std::llround(seconds * 1e6);
    if (micro < 0) {
        out += '-';
        micro = -micro;
    }
    char text[24];
    auto result = std::to_chars(text, text + sizeof text, micro / 1000000);
    out.append(text, result.ptr - text);
    qint64 fraction = micro % 1000000;
    if (fraction == 0)
        return;
    int digits = 6;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --digits;
    }
    out += '.';
    char decimals[6];
    for (int i = digits - 1; i >= 0; --i) {
        decimals[i] = char('0' + fraction % 10);
        fraction /= 10;
    }
    out.append(decimals, digits);
}

namespace {

// Hands the rows over in chunks of about `chunk` bytes; false as soon as `take` refuses one.
template<typename Take> bool produceCsv(const ExportedTest &record, const CsvLayout &layout, qsizetype chunk, Take take)
{
    const QList<Measurement> &measurements = record.document.measurements;
    QByteArray out;
    // A row is some 65 bytes: seconds, days, volts and a 29-character stamp.
    out.reserve(std::min<qsizetype>(chunk, 96 + measurements.size() * 80) + 256);
    out += QByteArray(HeaderRow).replace(',', layout.delimiter);
    out += "\r\n";
    StampWriter stamps(record.zone);
    // Seconds from the first measurement in time, as the JSON counts.
    const std::optional<Measurement> first = testEnds(measurements).first;
    const double firstDays = first ? first->days : 0.0;
    // The numbers' points only: the stamp keeps its own.
    const auto decimals = [&](qsizetype from) {
        if (layout.decimal != '.')
            std::replace(out.begin() + from, out.end(), '.', layout.decimal);
    };
    for (const Measurement &m : measurements) {
        const qsizetype row = out.size();
        appendSeconds(out, (m.days - firstDays) * SecondsPerDay);
        out += layout.delimiter;
        appendNumber(out, m.days);
        out += layout.delimiter;
        appendNumber(out, m.volts);
        decimals(row);
        out += layout.delimiter;
        if (const auto instant = record.instantAt(m.days))
            stamps.append(out, *instant);
        out += "\r\n";
        if (out.size() >= chunk) {
            if (!take(out))
                return false;
            out.resize(0);
        }
    }
    return take(out);
}

constexpr qsizetype WriteChunk = 1 << 20;

} // namespace

CsvLayout CsvLayout::forLocale(const QLocale &locale)
{
    if (locale.decimalPoint() == QLatin1String(","))
        return {';', ','};
    return {};
}

QByteArray csvText(const ExportedTest &record, const CsvLayout &layout)
{
    QByteArray text;
    produceCsv(record, layout, std::numeric_limits<qsizetype>::max(), [&text](const QByteArray &rows) {
        text = rows;
        return true;
    });
    return text;
}

bool writeCsv(const QString &path, const ExportedTest &record, const CsvLayout &layout)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const bool written = produceCsv(
        record, layout, WriteChunk, [&file](const QByteArray &rows) { return file.write(rows) == rows.size(); });
    // commit() does not notice a buffered write that failed: the flush must.
    if (!written || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace csvexport
