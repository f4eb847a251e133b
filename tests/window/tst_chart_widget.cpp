#include "chart/ChartAppearance.h"
#include "chart/plot/PlotFrame.h"
#include "link/StationState.h"
#include "window/ChartPicture.h"
#include "window/SelfDischargeChart.h"

#include <QPainter>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <map>
#include <set>

using chart::ChartContent;
using chart::TimeAxisScale;
using chart::VoltageScale;

Q_DECLARE_METATYPE(TimeAxisScale)
Q_DECLARE_METATYPE(std::optional<TimeAxisScale>)
Q_DECLARE_METATYPE(VoltageScale)
Q_DECLARE_METATYPE(QList<TimeAxisScale>)

namespace {

// A slow discharge with measurement noise: many points share a pixel column.
QList<QPointF> noisyDischarge(int count, double xMax)
{
    QList<QPointF> points;
    points.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double x = xMax * i / count;
        points.append({x, 12.0 - 0.5 * x / xMax + 0.01 * std::sin(i * 0.7) + 0.004 * ((i * 7919) % 13)});
    }
    return points;
}

ChartContent contentWith(const QList<QPointF> &points, double maximum = 100)
{
    return {true, QStringLiteral("Время, ч"), TimeAxisScale{maximum, 5, 3}, points};
}

// The texts the chart draws, read back from its SVG picture.
QStringList drawnTexts(const SelfDischargeChart &view)
{
    const QString svg = QString::fromUtf8(chartpicture::drawChartSvg(view));
    QStringList texts;
    static const QRegularExpression text(QStringLiteral("<text[^>]*>([^<]*)</text>"));
    for (auto match = text.globalMatch(svg); match.hasNext();) {
        QString found = match.next().captured(1);
        found.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        texts.append(found);
    }
    return texts;
}

const plot::Curve &testCurve(const plot::Frame &frame)
{
    for (const plot::Curve &curve : frame.curves) {
        if (curve.name == SelfDischargeChart::CurveName)
            return curve;
    }
    qFatal("no test curve");
}

// Lets the chart finish the layouts its last change asked for.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

QImage rendered(SelfDischargeChart &view)
{
    settle();
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int pixelsOf(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour;
    return count;
}

} // namespace

class ChartWidgetTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void startsEmptyWithTheFirstLadderRow()
    {
        SelfDischargeChart view;
        QCOMPARE(view.objectName(), QStringLiteral("ChartCHDCH"));
        const plot::Frame frame = view.frame();
        QCOMPARE(testCurve(frame).name, QStringLiteral("LineSeriesCHDCHU"));
        QVERIFY(!frame.legend);
        QVERIFY(view.legend().isEmpty());
        QVERIFY(view.shownPoints().isEmpty());

        QCOMPARE(view.timeAxis().range, (chart::AxisRange{0, 10}));
        QCOMPARE(view.timeAxis().interval, 0.5);
        QCOMPARE(view.timeAxis().minorTicks, 3);
        QCOMPARE(view.timeAxis().title, QStringLiteral("Время, с"));
        QCOMPARE(view.voltageAxis().title, QStringLiteral("Напряжение, В"));
        QCOMPARE(view.voltageAxis().minorTicks, 1);
        // The voltage axis on both sides, one scale.
        QVERIFY(frame.rightAxis);
    }

    void rebuildSetsWhatTheModelGives_data()
    {
        QTest::addColumn<bool>("rebuild");
        QTest::addColumn<QString>("title");
        QTest::addColumn<std::optional<TimeAxisScale>>("scale");
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("expectedTitle");
        QTest::addColumn<TimeAxisScale>("expectedScale");
        QTest::addColumn<int>("expectedPoints");

        const TimeAxisScale earlier{26, 2, 4};
        QTest::newRow("seconds, 440") << true << "Время, с" << std::optional(TimeAxisScale{440, 20, 3}) << 3
                                      << "Время, с" << TimeAxisScale{440, 20, 3} << 3;
        QTest::newRow("hours, 13") << true << "Время, ч" << std::optional(TimeAxisScale{13, 1, 4}) << 2 << "Время, ч"
                                   << TimeAxisScale{13, 1, 4} << 2;
        QTest::newRow("short log empties, keeps the axis")
            << true << QString() << std::optional<TimeAxisScale>() << 0 << "Время, сут" << earlier << 0;
        QTest::newRow("past the ladder keeps the scale")
            << true << "Время, сут" << std::optional<TimeAxisScale>() << 4 << "Время, сут" << earlier << 4;
        QTest::newRow("no results file keeps everything")
            << false << "Время, с" << std::optional(TimeAxisScale{10, 0.5, 3}) << 0 << "Время, сут" << earlier << 5;
    }

    void rebuildSetsWhatTheModelGives()
    {
        QFETCH(bool, rebuild);
        QFETCH(QString, title);
        QFETCH(std::optional<TimeAxisScale>, scale);
        QFETCH(int, points);
        QFETCH(QString, expectedTitle);
        QFETCH(TimeAxisScale, expectedScale);
        QFETCH(int, expectedPoints);

        SelfDischargeChart view;
        view.apply({true, QStringLiteral("Время, сут"), TimeAxisScale{26, 2, 4}, noisyDischarge(5, 26)});

        QList<QPointF> given;
        for (int i = 0; i < points; ++i)
            given.append({i * 1.5, 4.0 - i * 0.01});
        view.apply({rebuild, title, scale, given});

        QCOMPARE(view.timeAxis().title, expectedTitle);
        QCOMPARE(view.timeAxis().range.min, 0.0);
        QCOMPARE(view.timeAxis().range.max, expectedScale.maximum);
        QCOMPARE(view.desiredTimeIncrement(), expectedScale.desiredIncrement);
        QCOMPARE(view.timeAxis().minorTicks, expectedScale.minorTickCount);
        QCOMPARE(view.shownPoints().size(), expectedPoints);
        if (rebuild)
            QCOMPARE(view.shownPoints(), given);
    }

    void bothVoltageAxesShowOneAutomaticScale()
    {
        SelfDischargeChart view;
        view.resize(600, 400);
        view.apply(contentWith({{0, 3.912}, {10, 4.187}, {20, 4.05}}));
        const chart::AxisRange volts = view.voltageAxis().range;
        QVERIFY(volts.min < 3.912 && volts.max > 4.187);
        const double stepInHundredths = view.voltageAxis().interval * 100;
        QCOMPARE(stepInHundredths, std::round(stepInHundredths));
        // The scale ends on labelled ticks, and each label stands on both sides.
        const double intervals = volts.span() / view.voltageAxis().interval;
        QVERIFY(std::abs(intervals - std::round(intervals)) < 1e-6);
        const QStringList texts = drawnTexts(view);
        const QString top = plot::axisLabel(volts.max, view.voltageAxis().decimals, QLocale());
        QCOMPARE(texts.count(top), 2);
    }

    void automaticVoltageScale_data()
    {
        QTest::addColumn<QList<double>>("volts");
        QTest::addColumn<int>("maxIntervals");
        QTest::addColumn<VoltageScale>("expected");
        QTest::newRow("no points") << QList<double>{} << 10 << VoltageScale{0, 1, 0.1, 10};
        QTest::newRow("one level: a step of 0.01 each side")
            << QList<double>{12, 12} << 10 << VoltageScale{11.99, 12.01, 0.01, 2};
        QTest::newRow("twentieths") << QList<double>{3.9, 4.2} << 10 << VoltageScale{3.85, 4.25, 0.05, 8};
        QTest::newRow("from zero stays above zero") << QList<double>{0, 4.2} << 10 << VoltageScale{0, 4.5, 0.5, 9};
        QTest::newRow("little room, wider step") << QList<double>{0, 4.2} << 3 << VoltageScale{0, 6, 2, 3};
        QTest::newRow("negative values") << QList<double>{-1, 1} << 10 << VoltageScale{-1.5, 1.5, 0.5, 6};
    }

    void automaticVoltageScale()
    {
        QFETCH(QList<double>, volts);
        QFETCH(int, maxIntervals);
        QFETCH(VoltageScale, expected);
        QList<QPointF> points;
        for (double v : volts)
            points.append({double(points.size()), v});
        const VoltageScale scale = chart::automaticVoltageScale(points, maxIntervals);
        QCOMPARE(scale.intervals, expected.intervals);
        QVERIFY(qFuzzyCompare(scale.step, expected.step));
        QVERIFY(qFuzzyCompare(scale.minimum + 1000, expected.minimum + 1000));
        QVERIFY(qFuzzyCompare(scale.maximum + 1000, expected.maximum + 1000));
    }

    void labelsUseTheLocalesSeparatorWithoutTrailingZeros_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("half");
        QTest::addColumn<QString>("whole");
        QTest::newRow("russian") << QLocale(QLocale::Russian, QLocale::Russia) << "9,5"
                                 << "4";
        QTest::newRow("english") << QLocale(QLocale::English, QLocale::UnitedStates) << "9.5"
                                 << "4";
    }

    void labelsUseTheLocalesSeparatorWithoutTrailingZeros()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, half);
        QFETCH(QString, whole);
        QLocale::setDefault(locale);
        SelfDischargeChart view;
        view.resize(900, 500);
        view.show();
        view.apply({true, QStringLiteral("Время, с"), TimeAxisScale{10, 0.5, 3}, {{0, 3.5}, {9, 4.5}}});
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(drawnTexts(view).contains(half));
        const QStringList texts = drawnTexts(view);
        QVERIFY(texts.contains(whole));
        QVERIFY(!texts.contains(whole + locale.decimalPoint() + u'0'));
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }

    void appearanceReachesWallGridsCurveAndMarkers()
    {
        SelfDischargeChart view;
        view.resize(400, 300);
        StationState state;
        state.chartBackColour = 0x0000FF; // red
        state.chartGridColour = 0x00FFFF; // yellow
        state.chartLineColour = 0xFF0000; // blue
        view.applyAppearance(chart::chartAppearance(state, true));
        view.apply(contentWith({{10, 4}, {50, 3.5}, {90, 3}}));

        const plot::Frame frame = view.frame();
        QCOMPARE(frame.background, QColor(Qt::red));
        QCOMPARE(frame.grid, QColor(Qt::yellow));
        QCOMPARE(view.style().text, QColor(Qt::black));
        const plot::Curve &curve = testCurve(frame);
        QCOMPARE(curve.colour, QColor(Qt::blue));
        QVERIFY(curve.markers);
        QCOMPARE(curve.markerFill, QColor(Qt::red));

        // A circle outlined in the curve's colour, filled with the back wall's.
        const QImage image = rendered(view);
        const QPoint marker = view.positionOf({50, 3.5}).toPoint();
        QCOMPARE(image.pixelColor(marker), QColor(Qt::red));
        bool outlined = false;
        for (int dx = 1; dx <= 3; ++dx)
            outlined = outlined || image.pixelColor(marker + QPoint(dx, -3)) == QColor(Qt::blue) ||
                image.pixelColor(marker + QPoint(0, -dx)) == QColor(Qt::blue);
        QVERIFY(outlined);

        view.applyAppearance(chart::chartAppearance(state, false));
        QVERIFY(!testCurve(view.frame()).markers);
    }

    void drawnChartShowsTheChosenColours()
    {
        SelfDischargeChart view;
        view.resize(600, 400);
        StationState state;
        state.chartBackColour = 0x00FFFF; // yellow
        state.chartLineColour = 0xFF0000; // blue
        state.chartGridColour = 0x0000FF; // red
        view.applyAppearance(chart::chartAppearance(state, false));
        view.show();
        view.apply(contentWith({{0, 4}, {50, 3.5}, {99, 3}}));
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(pixelsOf(rendered(view), Qt::blue) > 100);
        const QImage image = rendered(view);
        QVERIFY(pixelsOf(image, Qt::yellow) > 10000);
        QVERIFY(pixelsOf(image, Qt::red) > 200);
    }

    void columnReductionKeepsEveryColumnsExtremesInOrder()
    {
        const QList<QPointF> all = noisyDischarge(20000, 100);
        const int columns = 150;
        const QList<QPointF> kept = chart::reduceToColumns(all, {0, columns / 100.0, 0, columns});
        QVERIFY(kept.size() <= 4 * columns);
        QCOMPARE(kept.constFirst(), all.constFirst());
        QCOMPARE(kept.constLast(), all.constLast());

        std::map<int, std::pair<double, double>> fullRange, keptRange;
        auto collect = [](const QList<QPointF> &points, auto &ranges) {
            for (const QPointF &p : points) {
                auto [it, fresh] = ranges.try_emplace(int(p.x() * 1.5), p.y(), p.y());
                it->second = {std::min(it->second.first, p.y()), std::max(it->second.second, p.y())};
            }
        };
        collect(all, fullRange);
        collect(kept, keptRange);
        QVERIFY(fullRange == keptRange);
        QVERIFY(std::is_sorted(kept.begin(), kept.end(), [](auto a, auto b) { return a.x() < b.x(); }));
        // Few points: nothing to drop.
        const QList<QPointF> few = noisyDischarge(100, 100);
        QCOMPARE(chart::reduceToColumns(few, {0, columns / 100.0, 0, columns}), few);
    }

    void cellReductionKeepsEveryPaintedCell()
    {
        const QList<QPointF> all = noisyDischarge(20000, 100);
        // 150 columns from x = 0, 100 rows downwards from 12.5 V, plot edges mid-pixel.
        const chart::PixelAxis x{0, 1.5, 0.25, 151};
        const chart::PixelAxis y{12.5, -100 / 1.5, 0.5, 101};
        const QList<QPointF> kept = chart::reduceToCells(all, x, y);
        QVERIFY(kept.size() < all.size() / 4);
        auto cells = [&](const QList<QPointF> &points) {
            std::set<std::pair<int, int>> result;
            for (const QPointF &p : points)
                result.insert({x.slotOf(p.x()), y.slotOf(p.y())});
            return result;
        };
        QVERIFY(cells(all) == cells(kept));
        QCOMPARE(kept.constFirst(), all.constFirst());
        QCOMPARE(kept.constLast(), all.constLast());
    }

    void timeLabelsWidenTheirStepRatherThanShorten()
    {
        SelfDischargeChart view;
        view.resize(300, 250);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.apply(contentWith({{0, 4}, {99, 3}}, 100));
        settle();
        QCOMPARE(view.desiredTimeIncrement(), 5.0);
        QVERIFY(view.timeAxis().interval > 5.0);
        for (const QString &text : drawnTexts(view))
            QVERIFY2(!text.endsWith(QStringLiteral("...")) && !text.endsWith(QChar(0x2026)), qPrintable(text));

        view.resize(1600, 250);
        QTRY_COMPARE(view.timeAxis().interval, 5.0);
    }

    void manyPointsDrawTheSameCurveReduced_data()
    {
        QTest::addColumn<bool>("markers");
        QTest::addColumn<int>("pointsKeptBelow");
        QTest::addColumn<int>("differingPercent");
        QTest::newRow("line: pixel for pixel") << false << 4 * 520 << 0;
        // Markers land a fraction of a pixel apart; only the band's edge may differ.
        QTest::newRow("line and markers") << true << 20000 << 5;
    }

    void manyPointsDrawTheSameCurveReduced()
    {
        QFETCH(bool, markers);
        QFETCH(int, pointsKeptBelow);
        QFETCH(int, differingPercent);
        SelfDischargeChart view;
        view.resize(500, 300);
        view.applyAppearance(chart::chartAppearance(StationState(), markers));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QList<QPointF> all = noisyDischarge(60000, 100);
        view.apply(contentWith(all));
        QTRY_VERIFY(view.shownPoints().size() < pointsKeptBelow);
        QCOMPARE(view.modelPoints().size(), all.size());
        settle();
        const auto drawn = [&view](const plot::Frame &frame) {
            QImage image(view.size(), QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            plot::drawPlot(painter, view.plotArea(), frame, view.style());
            return image;
        };
        const QImage reduced = drawn(view.frame());
        // What the widget paints, above its "авто" button.
        const QRect above(0, 0, view.width(), view.followButton()->y());
        QCOMPARE(rendered(view).copy(above), reduced.copy(above));

        // The same drawing with every point.
        plot::Frame frame = view.frame();
        for (plot::Curve &curve : frame.curves) {
            if (curve.name == SelfDischargeChart::CurveName)
                curve.points = all;
        }
        const QImage full = drawn(frame);
        const int curve = pixelsOf(full, Qt::green);
        QVERIFY(curve > 500);
        int differing = 0;
        for (int y = 0; y < full.height(); ++y)
            for (int x = 0; x < full.width(); ++x)
                differing += full.pixel(x, y) != reduced.pixel(x, y);
        QVERIFY2(differing <= curve * differingPercent / 100, qPrintable(QString::number(differing)));
    }

    // The time axis never holds more than a bounded number of steps, whatever the range.
    void timeAxisStepsStayBoundedAtEveryChange_data()
    {
        QTest::addColumn<QList<TimeAxisScale>>("scales");
        const TimeAxisScale farRecord{420000, 20000, 3}; // 2^48 - 1 ticks, in days
        QTest::newRow("start to 2^48-1 ticks") << QList<TimeAxisScale>{farRecord};
        QTest::newRow("start to 20,000 days") << QList<TimeAxisScale>{{22000, 1000, 3}};
        QTest::newRow("far and back to the start") << QList<TimeAxisScale>{farRecord, {10, 0.5, 3}};
        QTest::newRow("up the ladder") << QList<TimeAxisScale>{{26, 2, 4}, {650, 50, 4}, {6500, 500, 4}, farRecord};
    }

    void timeAxisStepsStayBoundedAtEveryChange()
    {
        QFETCH(QList<TimeAxisScale>, scales);
        SelfDischargeChart view;
        view.resize(600, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        double mostSteps = 0;
        for (const TimeAxisScale &scale : scales) {
            view.apply(contentWith({{0, 3.0}, {scale.maximum * 0.9, 2.9}}, scale.maximum));
            settle();
            QCOMPARE(view.timeAxis().range.max, scale.maximum);
            mostSteps = std::max(mostSteps, view.timeAxis().range.span() / view.timeAxis().interval);
        }
        QVERIFY2(mostSteps <= SelfDischargeChart::MaxTimeTicks, qPrintable(QString::number(mostSteps)));
        QVERIFY(!rendered(view).isNull());
    }

    void widerPlotGetsMorePointsBack()
    {
        SelfDischargeChart view;
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.apply(contentWith(noisyDischarge(60000, 100)));
        QTRY_VERIFY(view.shownPoints().size() < 4 * 420);
        const qsizetype narrow = view.shownPoints().size();
        view.resize(1200, 300);
        QTRY_VERIFY(view.shownPoints().size() > 2 * narrow);
    }
};

QTEST_MAIN(ChartWidgetTest)
#include "tst_chart_widget.moc"
