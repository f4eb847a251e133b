// Cost of one new stored measurement with the window's pieces in place: the line
// appended to the log control, the results file saved, the chart brought up to
// date with the grown log (its model and its series), and the chart painted once. Then one
// zoom or pan step of the operator's: the new ranges, the series reduced for them,
// and the chart painted once; the same steps as wheel notches from the automatic axes,
// where the voltage axis fits what is in view.
// Options: --smoke (a short run for the test suite).
#include "base/OperatorPrompts.h"
#include "chart/ChartAppearance.h"
#include "chart/ChartModel.h"
#include "link/StationState.h"
#include "results/ResultsFile.h"
#include "results/ResultsLines.h"
#include "window/ResultsLogView.h"
#include "window/SelfDischargeChart.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

class SilentPrompts : public OperatorPrompts {
public:
    void showMessage(const QString &) override { }
    void showError(const QString &) override { }
    SaveChoice chooseSaveFile(const SaveDialog &) override { return {}; }
    bool ask(const QString &) override { return false; }
    std::optional<quint32> chooseColour(quint32) override { return std::nullopt; }
};

// Sorts its own copy, so the caller's samples keep their order. Needs at least one value. With 15
// samples it returns the eighth smallest; with an even count it returns the upper of the middle
// two, the eleventh of 20.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Reads the timer and restarts it, so a row of calls on one timer splits a round into adjoining
// stages. Whatever runs between two calls, a push_back included, counts towards the later stage.
double millisecondsOf(QElapsedTimer &timer)
{
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    return ms;
}

// A measurement every `period` days with a slowly falling voltage.
QString lineAt(int index, double periodDays)
{
    // The voltage drops by 0.00001 V a line: index 100,000 gives 12.6 - 1.0 = 11.6 V.
    return measurementLine(index * periodDays, 12.6 - 0.00001 * index);
}

void measureAt(int lines, bool markers, const QString &folder)
{
    QPlainTextEdit memo;
    memo.resize(400, 600);
    ResultsLogView log(memo);
    SelfDischargeChart chart;
    chart.resize(900, 500);
    chart.applyAppearance(chart::chartAppearance(StationState(), markers));
    memo.show();
    chart.show();

    StationState state;
    state.resultsFileName = folder + QStringLiteral("/results.txt");
    SilentPrompts prompts;
    ResultsFile file(state, log, prompts);

    // 100,000 measurements at one a minute span about 70 days.
    const double period = 1.0 / 1440;
    QStringList start = headerLines(QStringLiteral("АКБ"), QStringLiteral("10,5"), QStringLiteral("100"),
        QStringLiteral("сут"), QDateTime::currentDateTime());
    for (int i = 0; i < lines - 4; ++i)
        start.append(lineAt(i, period));
    log.setLines(start);
    file.save();
    chart.showLog(log.lines(), true);
    QCoreApplication::processEvents();

    QImage canvas(chart.size(), QImage::Format_RGB32);
    std::vector<double> append, save, update, paint, total;
    for (int round = 0; round < 15; ++round) {
        QElapsedTimer timer;
        timer.start();
        log.append(lineAt(lines - 4 + round, period));
        append.push_back(millisecondsOf(timer));
        file.save();
        save.push_back(millisecondsOf(timer));
        chart.showLog(log.lines(), true);
        update.push_back(millisecondsOf(timer));
        QCoreApplication::processEvents();
        QPainter painter(&canvas);
        chart.render(&painter);
        paint.push_back(millisecondsOf(timer));
        total.push_back(append.back() + save.back() + update.back() + paint.back());
    }
    std::printf("%7d lines%s  append %6.2f  save %6.2f  chart %6.2f  paint %6.2f  total %6.2f ms"
                "  (series %lld of %lld points)\n",
        lines, markers ? " + points" : "         ", median(append), median(save), median(update), median(paint),
        median(total), static_cast<long long>(chart.shownPoints().size()),
        static_cast<long long>(chart.modelPoints().size()));
}

// One step as the wheel, a drag or a key makes it, the chart painted after each.
void navigateAt(int lines, int rounds)
{
    SelfDischargeChart chart;
    chart.resize(900, 500);
    chart.applyAppearance(chart::chartAppearance(StationState(), false));
    chart.show();
    const double period = 70.0 / lines; // about 70 days whatever the count
    QStringList log = headerLines(QStringLiteral("АКБ"), QStringLiteral("10,5"), QStringLiteral("100"),
        QStringLiteral("сут"), QDateTime::currentDateTime());
    for (int i = 0; i < lines; ++i)
        log.append(lineAt(i, period));
    chart.showLog(log, true);
    QCoreApplication::processEvents();

    QImage canvas(chart.size(), QImage::Format_RGB32);
    const auto step = [&](const chart::AxisRange &time, std::vector<double> &into) {
        QElapsedTimer timer;
        timer.start();
        chart.showRanges(time, chart.voltageAxis().range);
        QCoreApplication::processEvents();
        QPainter painter(&canvas);
        chart.render(&painter);
        into.push_back(millisecondsOf(timer));
    };
    std::vector<double> zoomIn, pan, zoomOut;
    qsizetype deepest = 0;
    for (int round = 0; round < rounds; ++round) {
        const chart::AxisRange time = chart.timeAxis().range;
        const double middle = (time.min + time.max) / 2;
        step({middle - 0.4 * time.span(), middle + 0.4 * time.span()}, zoomIn);
    }
    deepest = chart.shownPoints().size();
    for (int round = 0; round < rounds; ++round) {
        const chart::AxisRange time = chart.timeAxis().range;
        step({time.min + 0.1 * time.span(), time.max + 0.1 * time.span()}, pan);
    }
    for (int round = 0; round < rounds; ++round) {
        const chart::AxisRange time = chart.timeAxis().range;
        const double middle = (time.min + time.max) / 2;
        step({middle - 0.625 * time.span(), middle + 0.625 * time.span()}, zoomOut);
    }
    const auto worst = [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); };
    std::printf("%8d lines  zoom in %6.2f (max %6.2f)  pan %6.2f (max %6.2f)  zoom out %6.2f (max %6.2f) ms"
                "  (series %lld points zoomed in)\n",
        lines, median(zoomIn), worst(zoomIn), median(pan), worst(pan), median(zoomOut), worst(zoomOut),
        static_cast<long long>(deepest));

    // Wheel notches about the plot's middle from the automatic axes, the voltage axis
    // fitting the measurements in view at each.
    chart.followTest();
    QCoreApplication::processEvents();
    const auto notch = [&](int angle, std::vector<double> &into) {
        const QPointF at = chart.plotArea().center();
        QElapsedTimer timer;
        timer.start();
        QWheelEvent event(at, chart.mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&chart, &event);
        QCoreApplication::processEvents();
        QPainter painter(&canvas);
        chart.render(&painter);
        into.push_back(millisecondsOf(timer));
    };
    std::vector<double> wheelIn, wheelOut;
    for (int round = 0; round < rounds; ++round)
        notch(120, wheelIn);
    for (int round = 0; round < rounds; ++round)
        notch(-120, wheelOut);
    std::printf(
        "%8d lines  wheel in %6.2f (max %6.2f)  wheel out %6.2f (max %6.2f) ms, the voltage axis fitting the view"
        "  (back to following: %s)\n",
        lines, median(wheelIn), worst(wheelIn), median(wheelOut), worst(wheelOut), chart.followsTest() ? "yes" : "no");
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, whose constructor picks the platform plugin. The run then
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    // Shortens the zoom and pan rounds only; the log sizes and the 15 rounds of measureAt() stay
    // the same.
    const bool smoke = app.arguments().contains(QStringLiteral("--smoke"));
    std::printf("one stored measurement, medians of 15 (milliseconds)\n");
    for (int lines : {1000, 10000, 100000})
        measureAt(lines, false, folder.path());
    measureAt(100000, true, folder.path());
    const int rounds = smoke ? 3 : 20;
    std::printf("one zoom or pan step with its paint, medians of %d (each zoom step x0.8, pan 10 %%)\n", rounds);
    for (int lines : {100000, 1000000})
        navigateAt(lines, rounds);
    return 0;
}
