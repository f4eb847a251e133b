// Any text as a results log: the chart model must read every line without harm.
#include "base/TextFile.h"
#include "chart/ChartModel.h"

#include <QByteArray>
#include <QLocale>

extern "C" int LLVMFuzzerTestOneInput(const quint8 *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = textfile::decodeLines(bytes);
    QLocale::setDefault(size % 2 ? QLocale(QLocale::Russian) : QLocale::c());
    (void)chart::buildChart(lines, true);
    return 0;
}
