#include "chart/ChartScale.h"
#include "chart/ChartViewport.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <random>

using chart::AxisRange;
using chart::RangeLimits;

Q_DECLARE_METATYPE(AxisRange)

namespace {

bool near(double a, double b)
{
    return std::abs(a - b) <= 1e-9 * std::max({1.0, std::abs(a), std::abs(b)});
}

bool near(const AxisRange &a, const AxisRange &b)
{
    return near(a.min, b.min) && near(a.max, b.max);
}

QList<QPointF> noisyDischarge(int count, double xMax, int seed)
{
    std::mt19937 random(seed);
    QList<QPointF> points;
    for (int i = 0; i < count; ++i)
        points.append({xMax * i / count, 12.0 - 0.5 * i / count + 0.001 * (random() % 100)});
    return points;
}

chart::ScreenFrame frameFor(AxisRange x, AxisRange y, int columns, int rows, bool markers, chart::Affine toY = {})
{
    return {{x.min, columns / x.span(), 0.25, columns + 1}, {y.max, -rows / y.span(), 0.5, rows + 1}, {}, toY, markers,
        x.min, x.max};
}

} // namespace

class ChartViewportTest : public QObject {
    Q_OBJECT

private slots:
    void zoomKeepsTheAnchorInPlace_data()
    {
        QTest::addColumn<AxisRange>("range");
        QTest::addColumn<double>("anchor");
        QTest::addColumn<double>("factor");
        QTest::addColumn<AxisRange>("zoomed");
        QTest::newRow("in about the middle") << AxisRange{0, 100} << 50.0 << 0.5 << AxisRange{25, 75};
        QTest::newRow("in about a quarter") << AxisRange{0, 100} << 25.0 << 0.8 << AxisRange{5, 85};
        QTest::newRow("out about the left edge") << AxisRange{10, 20} << 10.0 << 2.0 << AxisRange{10, 30};
        QTest::newRow("anchor outside") << AxisRange{0, 10} << 20.0 << 0.5 << AxisRange{10, 15};
        QTest::newRow("no closer than a billionth")
            << AxisRange{1e6, 1e6 + 1e-3} << 1e6 << 1e-6 << AxisRange{1e6 + 5e-4 - 5e-4, 1e6 + 5e-4 + 5e-4};
        QTest::newRow("no farther than the limit") << AxisRange{-1e14, 1e14} << 0.0 << 100.0 << AxisRange{-1e15, 1e15};
        QTest::newRow("anchor not a number") << AxisRange{0, 10} << std::nan("") << 0.5 << AxisRange{0, 10};
    }

    void zoomKeepsTheAnchorInPlace()
    {
        QFETCH(AxisRange, range);
        QFETCH(double, anchor);
        QFETCH(double, factor);
        QFETCH(AxisRange, zoomed);
        const AxisRange result = chart::zoomedAbout(range, anchor, factor, RangeLimits{});
        QVERIFY2(
            near(result, zoomed), qPrintable(QString("%1 %2").arg(result.min, 0, 'g', 17).arg(result.max, 0, 'g', 17)));
    }

    void panMovesTheWholeRange_data()
    {
        QTest::addColumn<AxisRange>("range");
        QTest::addColumn<double>("delta");
        QTest::addColumn<AxisRange>("panned");
        QTest::newRow("right") << AxisRange{0, 10} << 2.5 << AxisRange{2.5, 12.5};
        QTest::newRow("left past zero") << AxisRange{0, 10} << -20.0 << AxisRange{-20, -10};
        QTest::newRow("stops at the limit") << AxisRange{1e15 - 1e7, 1e15} << 1e8 << AxisRange{1e15 - 1e7, 1e15};
        QTest::newRow("infinite delta") << AxisRange{0, 10} << std::numeric_limits<double>::infinity()
                                        << AxisRange{0, 10};
    }

    void panMovesTheWholeRange()
    {
        QFETCH(AxisRange, range);
        QFETCH(double, delta);
        QFETCH(AxisRange, panned);
        QVERIFY(near(chart::pannedBy(range, delta, RangeLimits{}), panned));
    }

    void rangesStayFinite()
    {
        const double inf = std::numeric_limits<double>::infinity();
        for (const AxisRange &range : {AxisRange{-inf, inf}, AxisRange{std::nan(""), 1}, AxisRange{5, 5},
                 AxisRange{7, 3}, AxisRange{-1e300, 1e300}}) {
            const AxisRange kept = chart::withinLimits(range, RangeLimits{});
            QVERIFY(std::isfinite(kept.min) && std::isfinite(kept.max) && kept.min < kept.max);
            QVERIFY(std::isfinite(kept.span()));
        }
    }

    void niceSteps_data()
    {
        QTest::addColumn<double>("span");
        QTest::addColumn<int>("maxSteps");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("minorTicks");
        QTest::newRow("10 in 10") << 10.0 << 10 << 1.0 << 4;
        QTest::newRow("10 in 6") << 10.0 << 6 << 2.0 << 3;
        QTest::newRow("10 in 3") << 10.0 << 3 << 5.0 << 4;
        QTest::newRow("millivolts") << 0.0123 << 10 << 0.002 << 3;
        QTest::newRow("far days") << 420000.0 << 8 << 100000.0 << 4;
        QTest::newRow("nothing") << 0.0 << 10 << 1.0 << 4;
    }

    void niceSteps()
    {
        QFETCH(double, span);
        QFETCH(int, maxSteps);
        QFETCH(double, step);
        QFETCH(int, minorTicks);
        const double found = chart::niceStep(span, maxSteps);
        QVERIFY2(near(found, step), qPrintable(QString::number(found)));
        QVERIFY(span / found <= maxSteps);
        QCOMPARE(chart::minorTicksForStep(found), minorTicks);
    }

    // Nearest as the screen shows them: a point close in pixels beats one close in value.
    void nearestPointOnTheScreen_data()
    {
        QTest::addColumn<QPointF>("target");
        QTest::addColumn<double>("xScale");
        QTest::addColumn<double>("yScale");
        QTest::addColumn<qsizetype>("nearest");
        // x 0..4, y as a steep fall at 2.
        QTest::newRow("on a point") << QPointF(1, 4) << 10.0 << 10.0 << qsizetype(1);
        QTest::newRow("between, nearer the right") << QPointF(2.6, 2) << 10.0 << 10.0 << qsizetype(3);
        QTest::newRow("tall plot: height decides") << QPointF(2.1, 3.9) << 10.0 << 1000.0 << qsizetype(1);
        QTest::newRow("wide plot: time decides") << QPointF(2.1, 3.9) << 1000.0 << 1.0 << qsizetype(2);
        QTest::newRow("before the first") << QPointF(-5, 0) << 10.0 << 10.0 << qsizetype(0);
        QTest::newRow("after the last") << QPointF(50, 0) << 10.0 << 10.0 << qsizetype(4);
    }

    void nearestPointOnTheScreen()
    {
        QFETCH(QPointF, target);
        QFETCH(double, xScale);
        QFETCH(double, yScale);
        QFETCH(qsizetype, nearest);
        const QList<QPointF> points{{0, 4}, {1, 4}, {2, 2}, {3, 2}, {4, 2}};
        QCOMPARE(chart::nearestPoint(points, 0, points.size(), target, xScale, yScale), std::optional(nearest));
        QCOMPARE(chart::nearestPoint(points, 2, 2, target, xScale, yScale), std::nullopt);
    }

    // Points added one by one at the end cost only the last column, and end up as
    // showing all of them at once does.
    void growingEqualsShowingAnew_data()
    {
        QTest::addColumn<bool>("markers");
        QTest::addColumn<double>("visibleTo");
        QTest::addColumn<bool>("millivolts");
        QTest::newRow("line, whole test in view") << false << 100.0 << false;
        QTest::newRow("markers") << true << 100.0 << false;
        QTest::newRow("zoomed into the start") << false << 20.0 << false;
        QTest::newRow("change from the start") << false << 100.0 << true;
    }

    void growingEqualsShowingAnew()
    {
        QFETCH(bool, markers);
        QFETCH(double, visibleTo);
        QFETCH(bool, millivolts);
        const QList<QPointF> all = noisyDischarge(6000, 99, 3);
        const chart::Affine toY = millivolts ? chart::Affine{-12000, 1000} : chart::Affine{};
        const AxisRange volts = millivolts ? AxisRange{-600, 100} : AxisRange{11.4, 12.2};
        const chart::ScreenFrame frame = frameFor({0, visibleTo}, volts, 150, 100, markers, toY);
        chart::ScreenPoints grown;
        QList<QPointF> points = all.mid(0, 10);
        grown.show(points, frame);
        for (qsizetype i = 10; i < all.size(); ++i) {
            points.append(all[i]);
            grown.grow(points, frame, i);
        }
        chart::ScreenPoints whole;
        whole.show(all, frame);
        QCOMPARE(grown.shown(), whole.shown());
        QVERIFY(whole.shown().size() < all.size() / (markers ? 2 : 4));
        if (millivolts)
            QVERIFY(whole.shown().constFirst().y() > -100);
    }

    // Zoomed in, every point in view is drawn, with one neighbour each side.
    void zoomedInEveryPointInViewIsDrawn()
    {
        const QList<QPointF> all = noisyDischarge(100000, 1000, 5);
        chart::ScreenPoints screen;
        screen.show(all, frameFor({500, 501}, {11, 13}, 400, 300, false));
        QCOMPARE(screen.sliceBegin(), qsizetype(49999));
        QCOMPARE(screen.sliceEnd(), qsizetype(50102));
        QCOMPARE(screen.shown(), all.mid(49999, 50102 - 49999));
        // An insertion before the slice shifts it: shown anew.
        QList<QPointF> more = all;
        more.insert(10, QPointF(0.05, 12));
        screen.grow(more, frameFor({500, 501}, {11, 13}, 400, 300, false), 10);
        QCOMPARE(screen.shown(), more.mid(50000, 50103 - 50000));
    }
};

QTEST_GUILESS_MAIN(ChartViewportTest)
#include "tst_chart_viewport.moc"
