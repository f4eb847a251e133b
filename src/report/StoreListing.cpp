#include "StoreListing.h"

#include "AnalysisReportRows.h"
#include "ResultsSource.h"

#include "analysis/AnalysisTexts.h"
#include "analysis/SelfDischargeFigures.h"
#include "analysis/SelfDischargeSeries.h"
#include "store/StoredTestExport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <cmath>

namespace {

const QString Dash = QStringLiteral("—");

QString voltsText(const std::optional<double> &volts, const QLocale &locale)
{
    return volts ? locale.toString(*volts, 'f', 3) : Dash;
}

// Names may hold line breaks or tabs typed elsewhere: one test, one line.
QString cell(QString text)
{
    for (QChar &c : text) {
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
    }
    return text;
}

// Where the analysis window can begin, in instrument days: earlier measurements never
// count for the rate. Reading from there (with the first measurement, which fixes the
// test's length, and at least the last MinimumWindowPoints) gives the rate and the
// verdict the whole test gives, at a quarter of the reading by default.
double windowFloorDays(const AnalysisWindow &window, double firstDays, double lastDays)
{
    double start = -1.0;
    switch (window.mode) {
    case WindowMode::LastQuarter: start = lastDays - DefaultWindowShare * (lastDays - firstDays); break;
    case WindowMode::LastHours: start = lastDays - window.value / 24.0; break;
    case WindowMode::LastDays: start = lastDays - window.value; break;
    case WindowMode::FromDay: start = window.value; break;
    }
    // A millisecond of room for rounding; a window that is no number reads everything.
    return std::isfinite(start) ? start - 1e-8 : -1.0;
}

QString limitsText(std::optional<double> pass, std::optional<double> warning, const QLocale &locale)
{
    const auto number = [&locale](std::optional<double> value) {
        return value && std::isfinite(*value) ? locale.toString(*value, 'g', 6) : Dash;
    };
    return number(pass) + QStringLiteral(" / ") + number(warning);
}

// The station's own figures, under the limits it judged by.
QList<TestFigure> storedFigureTexts(const TestFigures &stored, const QLocale &locale)
{
    QString rate = Dash;
    if (stored.rate && std::isfinite(*stored.rate)) {
        rate = locale.toString(*stored.rate, 'f', 2);
        if (stored.rateLow && stored.rateHigh)
            rate += QStringLiteral(" (%1…%2)")
                        .arg(locale.toString(*stored.rateLow, 'f', 2), locale.toString(*stored.rateHigh, 'f', 2));
        rate += QStringLiteral(" мВ/сут");
    }
    static const QMap<StoredVerdict, Verdict> verdicts = {{StoredVerdict::None, Verdict::NoData},
        {StoredVerdict::Pass, Verdict::Pass}, {StoredVerdict::Warning, Verdict::Warning},
        {StoredVerdict::Fail, Verdict::Fail}};
    QString verdict = verdictText(verdicts.value(stored.verdict));
    if (stored.verdict != StoredVerdict::None)
        verdict = (stored.final ? QStringLiteral("окончательно: ") : QStringLiteral("предварительно: ")) + verdict;
    return {{QStringLiteral("rate"), rate}, {QStringLiteral("verdict"), verdict},
        {QStringLiteral("limits"), limitsText(stored.passLimit, stored.warningLimit, locale)}};
}

} // namespace

FigureSource analysisFigureSource(const AnalysisSettings &settings, const QLocale &locale)
{
    return [settings, locale](const TestSummary &summary, StoreReader &reader) -> QList<TestFigure> {
        if (summary.storedFigures)
            return storedFigureTexts(*summary.storedFigures, locale);
        // A test stored before its station kept figures: computed here, with this directory's limits.
        const TestFigure limits{
            QStringLiteral("limits"), limitsText(settings.limits.pass, settings.limits.warning, locale)};
        QString error;
        std::optional<QList<Measurement>> measurements;
        if (summary.firstDays && summary.firstVolts && summary.lastDays) {
            const double floor = windowFloorDays(settings.window, *summary.firstDays, *summary.lastDays);
            measurements = reader.readMeasurements(summary.id, floor, &error);
            if (measurements && measurements->size() >= MinimumWindowPoints) {
                if (measurements->constFirst().days > *summary.firstDays)
                    measurements->prepend({*summary.firstDays, *summary.firstVolts});
            } else {
                measurements.reset();
            }
        }
        if (!measurements && error.isEmpty())
            measurements = reader.readMeasurements(summary.id, -1.0, &error);
        if (!measurements)
            return {{QStringLiteral("rate"), Dash}, {QStringLiteral("verdict"), error}, limits};
        SelfDischargeSeries series(settings.window);
        series.setMeasurements(std::move(*measurements));
        // The straight line over the window, cheap for a listing of many tests: its band
        // is at most a provisional verdict (the model's figures are the stored ones).
        const AnalysisFigures figures = computeFigures(series, AnalysisResult{}, TestContext{}, settings);
        if (!figures.windowSlopeMillivoltsPerDay)
            return {{QStringLiteral("rate"), Dash}, {QStringLiteral("verdict"), verdictText(Verdict::NoData)}, limits};
        const Verdict band = judgeRate(*figures.windowSlopeMillivoltsPerDay, settings.limits);
        return {{QStringLiteral("rate"), windowSlopeText(figures, locale)},
            {QStringLiteral("verdict"),
                band == Verdict::NoData
                    ? verdictText(band)
                    : QCoreApplication::translate("AnalysisTexts", "предварительно: %1").arg(verdictText(band))},
            limits};
    };
}

void writeTestList(const QList<TestSummary> &tests, const QLocale &locale, QTextStream &out)
{
    QList<QStringList> rows{{QStringLiteral("Испытание"), QStringLiteral("Объект"), QStringLiteral("Станция"),
        QStringLiteral("Начало"), QStringLiteral("Длительность"), QStringLiteral("Измерений"), QStringLiteral("U₀, В"),
        QStringLiteral("U, В"), QStringLiteral("Скорость потери"), QStringLiteral("Вердикт"),
        QStringLiteral("Пределы, мВ/сут")}};
    for (const TestSummary &test : tests) {
        QString length = test.lastDays ? durationText(*test.lastDays, locale) : Dash;
        if (!test.endedUtc.isValid())
            length += QStringLiteral(" (идёт)");
        QStringList row{test.id.toString(QUuid::WithoutBraces), cell(test.objectName), cell(test.stationName),
            locale.toString(test.startedUtc.toLocalTime(), QStringLiteral("dd.MM.yyyy HH:mm:ss")), length,
            locale.toString(test.measurementCount), voltsText(test.firstVolts, locale),
            voltsText(test.lastVolts, locale)};
        for (const TestFigure &figure : test.figures)
            row.append(cell(figure.text));
        rows.append(row);
    }
    QList<qsizetype> widths;
    for (const QStringList &row : rows) {
        widths.resize(std::max(widths.size(), row.size()));
        for (qsizetype i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    }
    for (const QStringList &row : rows) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i)
            line += i + 1 < row.size() ? row[i].leftJustified(widths[i] + 2) : row[i];
        out << line.trimmed() << '\n';
    }
    out << QStringLiteral("Испытаний: %1").arg(tests.size()) << '\n';
}

AnalysisSettings storedTestSettings(const TestSummary &test, const AnalysisSettings &fallback)
{
    AnalysisSettings settings = fallback;
    if (!test.storedFigures)
        return settings;
    const TestFigures &stored = *test.storedFigures;
    // A limit stored as none was no number at the station: no verdict here either.
    settings.limits.pass = stored.passLimit.value_or(qQNaN());
    settings.limits.warning = stored.warningLimit.value_or(qQNaN());
    if (stored.minimumTestDays)
        settings.minimumTestDays = *stored.minimumTestDays;
    if (stored.settlingDays)
        settings.settlingHours = *stored.settlingDays * 24.0;
    return settings;
}

AnalysisFigures analyseStoredTest(const StoredTest &test, const AnalysisSettings &fallback)
{
    const ResultsDocument document = resultsDocument(test, QLocale(QLocale::Russian, QLocale::Russia));
    TestContext context = testContext(document);
    context.endedByInstrument = test.summary.endReason == EndReason::Instrument;
    if (test.summary.storedFigures && test.summary.storedFigures->resolutionVolts &&
        *test.summary.storedFigures->resolutionVolts > 0.0)
        context.resolutionVolts = *test.summary.storedFigures->resolutionVolts;
    return analyseLog(document, storedTestSettings(test.summary, fallback), context);
}

ExportedTest exportedStoredTest(
    const StoredTest &test, const AnalysisSettings &fallback, const QLocale &locale, const StationZone &zone)
{
    QStringList lines = resultsLogLines(test, locale);
    const ResultsDocument document = resultsDocument(test, locale);
    if (document.interrupted)
        lines.removeLast();
    ExportedTest record = makeExportedTest(resultsSourceFromLog(lines, test.summary.resultsFilePath), locale, zone);
    record.document = document;
    record.startUtc = test.summary.startedUtc.toMSecsSinceEpoch();
    record.interruptedUtc.reset();
    if (document.interrupted)
        record.interruptedUtc = test.summary.endedUtc.toMSecsSinceEpoch();
    const AnalysisSettings settings = storedTestSettings(test.summary, fallback);
    record.analysis = analysisReportRows(analyseStoredTest(test, fallback), settings.limits, locale);
    return record;
}
