#include "window/ChartComparison.h"
#include "window/ChartPicture.h"
#include "window/SelfDischargeChart.h"

#include "analysis/LossBetween.h"
#include "base/TextFile.h"
#include "chart/ChartReadout.h"
#include "link/StationState.h"
#include "results/ResultsFile.h"
#include "support/FakePrompts.h"
#include "support/Fifo.h"

#include "window/ChartReferences.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>

#include <sys/stat.h>

using chart::AxisRange;
using chart::ChartContent;
using chart::TimeAxisScale;

Q_DECLARE_METATYPE(AxisRange)

namespace {

const QLocale Russian(QLocale::Russian, QLocale::Russia);

const QStringList Header{
    "Объект: АКБ-12", "Саморазряд до 3,6В или 30сут", "Начало тестирования: 05.03.2024 09:07:05", "Время,сут.   U,В"};

// One measurement every `step` days from day `step`, relaxing from 4.15 V.
QStringList measurementLines(int count, double step, int first = 1)
{
    QStringList lines;
    for (int i = first; i < first + count; ++i) {
        const double days = i * step;
        lines.append(Russian.toString(days, 'f', 8) + u' ' +
            Russian.toString(4.15 - 0.05 * (1 - std::exp(-days / 2)) - 0.002 * days, 'f', 3));
    }
    return lines;
}

bool near(double a, double b, double span)
{
    return std::abs(a - b) <= 1e-6 * span;
}

QString rangeText(const AxisRange &r)
{
    return QString("[%1, %2]").arg(r.min, 0, 'g', 12).arg(r.max, 0, 'g', 12);
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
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

// The operator's view of the chart: zoom, pan, the automatic axes, the readout, the
// cursors and the comparison curves, driven as the operator does.
class ChartNavigationTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SelfDischargeChart> m_view;

    SelfDischargeChart &view() { return *m_view; }
    AxisRange time() const { return m_view->timeAxis().range; }
    AxisRange volts() const { return m_view->voltageAxis().range; }
    QRectF plot() const { return m_view->plotArea(); }
    // The widget's pixel of a value pair (time in the axis unit, voltage as drawn).
    QPoint pixelOf(double t, double u) const { return m_view->positionOf({t, u}).toPoint(); }
    QPoint plotPoint(double xShare, double yShare) const
    {
        return QPointF(plot().left() + xShare * plot().width(), plot().top() + yShare * plot().height()).toPoint();
    }
    // The operator's own view of what is shown: both ranges fixed.
    void holdView() { m_view->showRanges(time(), volts()); }

    void wheel(const QPoint &at, int angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWheelEvent event(
            at, m_view->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_view.get(), &event);
    }
    void mouse(QEvent::Type type, const QPoint &at, Qt::MouseButton button, Qt::MouseButtons buttons,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, at, m_view->mapToGlobal(at), button, buttons, modifiers);
        QCoreApplication::sendEvent(m_view.get(), &event);
    }
    void drag(Qt::MouseButton button, const QPoint &from, const QPoint &to)
    {
        mouse(QEvent::MouseButtonPress, from, button, button);
        for (int step = 1; step <= 4; ++step)
            mouse(QEvent::MouseMove, from + (to - from) * step / 4, Qt::NoButton, button);
        mouse(QEvent::MouseButtonRelease, to, button, Qt::NoButton);
    }

private slots:
    void initTestCase() { QLocale::setDefault(Russian); }

    // 100 hours of a measurement every 6 minutes: the axis runs 0 to 110 h.
    void init()
    {
        m_view = std::make_unique<SelfDischargeChart>();
        m_view->resize(600, 420);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_view->showLog(Header + measurementLines(1000, 0.1 / 24), true);
        settle();
        QCOMPARE(time(), (AxisRange{0, 110}));
        QVERIFY(m_view->followsTest());
    }
    void cleanup() { m_view.reset(); }

    void wheelZoomsAboutThePointer_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("angle");
        QTest::addColumn<double>("factor");
        QTest::newRow("time in") << int(Qt::NoModifier) << 120 << 0.8;
        QTest::newRow("time in by two notches") << int(Qt::NoModifier) << 240 << 0.64;
        QTest::newRow("time out") << int(Qt::NoModifier) << -120 << 1.25;
        QTest::newRow("voltage in") << int(Qt::ControlModifier) << 120 << 0.8;
    }

    void wheelZoomsAboutThePointer()
    {
        QFETCH(int, modifiers);
        QFETCH(int, angle);
        QFETCH(double, factor);
        holdView();
        const AxisRange timeBefore = time();
        const AxisRange voltsBefore = volts();
        const QPoint at = plotPoint(0.25, 0.75);
        const QPointF scene = at;
        const double t = timeBefore.min + (scene.x() - plot().left()) / plot().width() * timeBefore.span();
        const double u = voltsBefore.max - (scene.y() - plot().top()) / plot().height() * voltsBefore.span();
        wheel(at, angle, Qt::KeyboardModifiers(modifiers));

        const bool onVoltage = modifiers & Qt::ControlModifier;
        const AxisRange expectedTime =
            onVoltage ? timeBefore : AxisRange{t - (t - timeBefore.min) * factor, t + (timeBefore.max - t) * factor};
        const AxisRange expectedVolts = !onVoltage
            ? voltsBefore
            : AxisRange{u - (u - voltsBefore.min) * factor, u + (voltsBefore.max - u) * factor};
        QVERIFY2(near(time().min, expectedTime.min, timeBefore.span()) &&
                near(time().max, expectedTime.max, timeBefore.span()),
            qPrintable(rangeText(time())));
        QVERIFY2(near(volts().min, expectedVolts.min, voltsBefore.span()) &&
                near(volts().max, expectedVolts.max, voltsBefore.span()),
            qPrintable(rangeText(volts())));
        QVERIFY(!view().followsTest());
        QVERIFY(!view().followButton()->isChecked());
    }

    // From the automatic axes, zooming time fits the voltage axis to the measurements in
    // view; once the operator set the voltage range himself it stays.
    void zoomingTimeFitsTheVoltageToWhatIsInView()
    {
        const AxisRange wholeVolts = volts();
        QVERIFY(view().voltageFitsView());
        for (int notch = 0; notch < 6; ++notch)
            wheel(plotPoint(0.8, 0.5), 120);
        QVERIFY(!view().followsTest());
        QVERIFY(view().voltageFitsView());
        const AxisRange t = time();
        double lowest = 1e9;
        double highest = -1e9;
        for (const QPointF &p : view().modelPoints()) {
            if (p.x() >= t.min && p.x() <= t.max) {
                lowest = std::min(lowest, p.y());
                highest = std::max(highest, p.y());
            }
        }
        QVERIFY2(volts().min <= lowest && volts().max >= highest, qPrintable(rangeText(volts())));
        QVERIFY2(volts().span() < wholeVolts.span() / 2, qPrintable(rangeText(volts())));

        // Moved along the time axis, it fits again.
        QTest::keyClick(&view(), Qt::Key_Left);
        QTest::keyClick(&view(), Qt::Key_Left);
        QVERIFY(view().voltageFitsView());
        const AxisRange moved = volts();
        QVERIFY(moved != AxisRange{});

        // A voltage zoom of the operator's holds the voltage range.
        wheel(plotPoint(0.5, 0.5), 120, Qt::ControlModifier);
        QVERIFY(!view().voltageFitsView());
        const AxisRange held = volts();
        wheel(plotPoint(0.5, 0.5), -120);
        QCOMPARE(volts(), held);
        QTest::keyClick(&view(), Qt::Key_Home);
        QVERIFY(view().voltageFitsView());
    }

    // Zoomed in and back out to the whole test, the view follows the test again as it grows.
    void zoomedBackOutTheViewFollowsAgain()
    {
        QSignalSpy following(&view(), &SelfDischargeChart::followingChanged);
        wheel(plotPoint(0.3, 0.5), 240);
        QVERIFY(!view().followsTest());
        wheel(plotPoint(0.3, 0.5), -240);
        QVERIFY(view().followsTest());
        QVERIFY(view().followButton()->isChecked());
        QCOMPARE(following.size(), 2);
        QCOMPARE(time(), (AxisRange{0, 110}));
        view().showLog(Header + measurementLines(1000, 0.1 / 24) + measurementLines(30, 1, 5), true);
        QCOMPARE(time(), (AxisRange{0, 36}));
    }

    // However far the time axis is zoomed, it keeps a readable number of labels.
    void zoomedTimeAxisKeepsFourToEightLabels()
    {
        for (int notch = 0; notch < 40; ++notch) {
            wheel(plotPoint(0.37, 0.5), 120);
            const AxisRange t = time();
            const double step = view().timeAxis().interval;
            const double labels = std::floor(t.max / step) - std::ceil(t.min / step) + 1;
            QVERIFY2(labels >= 4 && labels <= SelfDischargeChart::MostZoomedTimeLabels,
                qPrintable(QString("%1 labels on %2").arg(labels).arg(rangeText(t))));
        }
    }

    void dragPansBothAxes()
    {
        const AxisRange timeBefore = time();
        const AxisRange voltsBefore = volts();
        const QPoint from = plotPoint(0.5, 0.5);
        drag(Qt::LeftButton, from, from + QPoint(-60, 40));
        const double dt = 60 * timeBefore.span() / plot().width();
        const double du = 40 * voltsBefore.span() / plot().height();
        QVERIFY2(near(time().min, timeBefore.min + dt, timeBefore.span()), qPrintable(rangeText(time())));
        QVERIFY(near(time().span(), timeBefore.span(), timeBefore.span()));
        QVERIFY2(near(volts().min, voltsBefore.min + du, voltsBefore.span()), qPrintable(rangeText(volts())));
        QVERIFY(!view().followsTest());
    }

    void rightButtonBoxZoomsToIt()
    {
        const AxisRange timeBefore = time();
        const AxisRange voltsBefore = volts();
        drag(Qt::RightButton, plotPoint(0.2, 0.3), plotPoint(0.6, 0.7));
        // Whole pixels: a pixel's worth of tolerance.
        const double pixel = timeBefore.span() / plot().width();
        QVERIFY2(std::abs(time().min - (timeBefore.min + 0.2 * timeBefore.span())) <= pixel &&
                std::abs(time().max - (timeBefore.min + 0.6 * timeBefore.span())) <= pixel,
            qPrintable(rangeText(time())));
        const double voltPixel = voltsBefore.span() / plot().height();
        QVERIFY2(std::abs(volts().max - (voltsBefore.max - 0.3 * voltsBefore.span())) <= voltPixel &&
                std::abs(volts().min - (voltsBefore.max - 0.7 * voltsBefore.span())) <= voltPixel,
            qPrintable(rangeText(volts())));

        // A right click without a box changes nothing.
        const AxisRange zoomed = time();
        drag(Qt::RightButton, plotPoint(0.5, 0.5), plotPoint(0.5, 0.5) + QPoint(2, 1));
        QCOMPARE(time(), zoomed);
    }

    void keysPanAndZoom_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<AxisRange>("timeShare"); // of the span before, from its start
        QTest::addColumn<AxisRange>("voltShare");
        QTest::newRow("right") << int(Qt::Key_Right) << int(Qt::NoModifier) << AxisRange{0.1, 1.1} << AxisRange{0, 1};
        QTest::newRow("left") << int(Qt::Key_Left) << int(Qt::NoModifier) << AxisRange{-0.1, 0.9} << AxisRange{0, 1};
        QTest::newRow("up") << int(Qt::Key_Up) << int(Qt::NoModifier) << AxisRange{0, 1} << AxisRange{0.1, 1.1};
        QTest::newRow("down") << int(Qt::Key_Down) << int(Qt::NoModifier) << AxisRange{0, 1} << AxisRange{-0.1, 0.9};
        QTest::newRow("plus") << int(Qt::Key_Plus) << int(Qt::NoModifier) << AxisRange{0.1, 0.9} << AxisRange{0, 1};
        QTest::newRow("minus") << int(Qt::Key_Minus) << int(Qt::NoModifier) << AxisRange{-0.125, 1.125}
                               << AxisRange{0, 1};
        QTest::newRow("ctrl plus") << int(Qt::Key_Plus) << int(Qt::ControlModifier) << AxisRange{0, 1}
                                   << AxisRange{0.1, 0.9};
    }

    void keysPanAndZoom()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(AxisRange, timeShare);
        QFETCH(AxisRange, voltShare);
        holdView();
        const AxisRange t = time();
        const AxisRange u = volts();
        QTest::keyClick(&view(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY2(near(time().min, t.min + timeShare.min * t.span(), t.span()) &&
                near(time().max, t.min + timeShare.max * t.span(), t.span()),
            qPrintable(rangeText(time())));
        QVERIFY2(near(volts().min, u.min + voltShare.min * u.span(), u.span()) &&
                near(volts().max, u.min + voltShare.max * u.span(), u.span()),
            qPrintable(rangeText(volts())));
    }

    void doubleClickOrHomeFollowsTheTestAgain_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("double-click") << true;
        QTest::newRow("Home") << false;
    }

    void doubleClickOrHomeFollowsTheTestAgain()
    {
        QFETCH(bool, doubleClick);
        const AxisRange automaticVolts = volts();
        const double automaticStep = view().voltageAxis().interval;
        wheel(plotPoint(0.5, 0.5), 360);
        wheel(plotPoint(0.5, 0.5), 240, Qt::ControlModifier);
        QVERIFY(time().span() < 60);
        QVERIFY(view().voltageAxis().interval != automaticStep);
        QSignalSpy following(&view(), &SelfDischargeChart::followingChanged);
        if (doubleClick)
            QTest::mouseDClick(&view(), Qt::LeftButton, Qt::NoModifier, plotPoint(0.5, 0.5));
        else
            QTest::keyClick(&view(), Qt::Key_Home);
        QCOMPARE(time(), (AxisRange{0, 110}));
        QCOMPARE(volts(), automaticVolts);
        QCOMPARE(view().voltageAxis().interval, automaticStep);
        QCOMPARE(view().desiredTimeIncrement(), 10.0);
        QVERIFY(view().followsTest());
        QVERIFY(view().followButton()->isChecked());
        QCOMPARE(following.size(), 1);
    }

    void followButtonReturnsToTheAutomaticAxes()
    {
        wheel(plotPoint(0.5, 0.5), 120);
        QVERIFY(!view().followButton()->isChecked());
        QTest::mouseClick(view().followButton(), Qt::LeftButton);
        QVERIFY(view().followsTest());
        QVERIFY(view().followButton()->isChecked());
        QCOMPARE(time(), (AxisRange{0, 110}));
    }

    // While the operator looks at a part of the test, new measurements do not move the view.
    void newMeasurementsLeaveTheZoomedViewAlone()
    {
        drag(Qt::RightButton, plotPoint(0.1, 0.1), plotPoint(0.3, 0.9));
        const AxisRange t = time();
        const AxisRange u = volts();
        // Into the next unit and down: the automatic axes would move.
        view().showLog(Header + measurementLines(1000, 0.1 / 24) + measurementLines(30, 1, 5), true);
        QCOMPARE(view().timeAxis().title, QStringLiteral("Время, сут"));
        // Hours became days: the same part of the test stays in view.
        QVERIFY2(near(time().min, t.min / 24, t.span()) && near(time().max, t.max / 24, t.span()),
            qPrintable(rangeText(time())));
        QCOMPARE(volts(), u);
        QVERIFY(!view().followsTest());
        QTest::keyClick(&view(), Qt::Key_Home);
        QCOMPARE(time(), (AxisRange{0, 36}));
    }

    // Zoomed in, every measurement in view is drawn; zoomed out, a few per pixel column.
    void zoomedInEveryMeasurementInViewIsDrawn()
    {
        view().showLog(Header + measurementLines(60000, 0.1 / 24 / 60), true);
        QVERIFY(view().shownPoints().size() < 4 * int(plot().width() + 2));
        view().showRanges({50, 51}, volts());
        const QList<QPointF> &all = view().modelPoints();
        qsizetype inView = 0;
        for (const QPointF &p : all)
            inView += p.x() >= 50 && p.x() <= 51;
        QCOMPARE(view().shownPoints().size(), inView + 2); // and one either side, to the plot's edges
        QCOMPARE(view().shownPoints().at(1),
            *std::lower_bound(all.cbegin(), all.cend(), QPointF(50, 0),
                [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); }));
    }

    // The log grown line by line draws the series a rebuild draws.
    void measurementsOneByOneDrawWhatARebuildDraws()
    {
        QStringList log = Header + measurementLines(3000, 0.01 / 24);
        view().showLog(log, true);
        settle();
        for (const QString &line : measurementLines(500, 0.01 / 24, 3001)) {
            log.append(line);
            view().showLog(log, true);
        }
        const QList<QPointF> grown = view().shownPoints();
        QVERIFY(grown.size() < 3500 / 2);
        view().apply(chart::buildChart(log, true));
        QCOMPARE(grown, view().shownPoints());
    }

    void hoverMarksTheNearestMeasurement()
    {
        const QList<QPointF> &points = view().modelPoints();
        const QPointF target = points[400];
        mouse(QEvent::MouseMove, pixelOf(target.x(), target.y()), Qt::NoButton, Qt::NoButton);
        QCOMPARE(view().readout().size(), 1);
        // The nearest on the screen: this one or a neighbour within a pixel of it.
        QStringList candidates;
        const double pixel = time().span() / plot().width();
        for (const QPointF &p : points) {
            if (std::abs(p.x() - target.x()) <= pixel)
                candidates.append(chart::pointReadout(p.x() / 24, 24, p.y(), std::nullopt));
        }
        QVERIFY2(candidates.contains(view().readout().constFirst()), qPrintable(view().readout().constFirst()));
        QVERIFY(view().readout().constFirst().contains(QStringLiteral(" ч (")));

        // Beside the plot nothing is under the pointer.
        mouse(QEvent::MouseMove, QPointF(plot().left() - 5, plot().center().y()).toPoint(), Qt::NoButton, Qt::NoButton);
        QVERIFY(view().readout().isEmpty());
        mouse(QEvent::MouseMove, pixelOf(target.x(), target.y()), Qt::NoButton, Qt::NoButton);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&view(), &leave);
        QVERIFY(view().readout().isEmpty());
    }

    void cursorsReadTheLossBetweenThem()
    {
        const QList<QPointF> &points = view().modelPoints();
        const QPointF a = points[100];
        const QPointF b = points[700];
        mouse(QEvent::MouseButtonPress, pixelOf(a.x(), a.y()), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
        mouse(QEvent::MouseButtonRelease, pixelOf(a.x(), a.y()), Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
        mouse(QEvent::MouseButtonPress, pixelOf(b.x(), b.y()), Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
        mouse(QEvent::MouseButtonRelease, pixelOf(b.x(), b.y()), Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
        QVERIFY(view().followsTest()); // a click with a modifier is no pan
        const auto cursorA = view().cursor(0);
        const auto cursorB = view().cursor(1);
        QVERIFY(cursorA && cursorB);
        // Within a pixel of what was clicked.
        QVERIFY(std::abs(cursorA->days * 24 - a.x()) <= time().span() / plot().width());
        QVERIFY(std::abs(cursorB->days * 24 - b.x()) <= time().span() / plot().width());

        // The rate is fitted through every measurement from A to B, as the analysis fits its window.
        const qsizetype first = std::find_if(points.cbegin(), points.cend(), [&](const QPointF &p) {
            return p.x() / 24 >= cursorA->days - 1e-12;
        }) - points.cbegin();
        const qsizetype last = std::find_if(points.cbegin(), points.cend(), [&](const QPointF &p) {
            return p.x() / 24 > cursorB->days + 1e-12;
        }) - points.cbegin();
        RunningLineSums sums;
        sums.rebase(cursorA->days, cursorA->volts);
        for (qsizetype i = first; i < last; ++i)
            sums.add(points[i].x() / 24, points[i].y());
        const LossBetween expected = lossBetween(*cursorA, *cursorB, sums);
        const auto span = view().cursorSpan();
        QVERIFY(span && span->rateMillivoltsPerDay && expected.rateMillivoltsPerDay);
        QVERIFY(span->lossMillivolts > 0);
        QCOMPARE(span->fittedPoints, last - first);
        QVERIFY(span->fittedPoints > 500);
        QVERIFY(std::abs(*span->rateMillivoltsPerDay - *expected.rateMillivoltsPerDay) <
            1e-6 * std::abs(*expected.rateMillivoltsPerDay));
        const QStringList readout = view().readout();
        QCOMPARE(readout.size(), 3);
        QVERIFY(readout[0].startsWith(QStringLiteral("A: ")));
        QVERIFY(readout[1].startsWith(QStringLiteral("B: ")));
        QCOMPARE(readout[2], chart::spanReadout(span->days, 24, span->lossMillivolts, span->rateMillivoltsPerDay));

        // They stay on their measurements through a zoom, and go with Delete.
        wheel(plotPoint(0.5, 0.5), 120);
        QCOMPARE(view().cursor(0), cursorA);
        QTest::keyClick(&view(), Qt::Key_Delete);
        QVERIFY(!view().cursor(0) && !view().cursor(1));
        QVERIFY(view().readout().isEmpty());
    }

    // Other tests' results files: each in a colour of its own and named in the legend,
    // from their own start, never in this test's log.
    void comparedFilesAreLaidOverFromTheirStart()
    {
        QTemporaryDir folder;
        const QString other = folder.filePath("akb7.txt");
        QStringList otherLines = Header;
        otherLines[0] = QStringLiteral("Объект: АКБ-7");
        otherLines += measurementLines(500, 0.2 / 24, 5); // starts 4 measurements in
        QVERIFY(textfile::writeLines(other, otherLines));
        FakePrompts prompts;
        prompts.openAnswers.append({other, folder.filePath("missing.txt")});
        ChartComparison comparison(view(), prompts);
        const QList<QPointF> before = view().modelPoints();

        comparison.chooseFiles();
        QCOMPARE(prompts.openDialogs.size(), 1);
        QCOMPARE(prompts.openDialogs[0].filter, ResultsFile::DialogFilter);
        QTRY_VERIFY(!comparison.reading());
        QCOMPARE(view().referenceCount(), 1);
        QCOMPARE(prompts.messages, QStringList{ResultsFile::LoadFailedMessage});
        QCOMPARE(view().modelPoints(), before);
        QCOMPARE(view().referenceCaptions(), QStringList{"АКБ-7 (akb7.txt)"});
        QCOMPARE(view().legend(), (QStringList{"АКБ-7 (akb7.txt)", "Этот тест"}));

        const auto reference = [&] { return view().referencePoints().constFirst(); };
        QCOMPARE(view().referenceColour(0), ChartReferences::colourFor(0));
        QVERIFY(reference().size() > 100);
        QCOMPARE(reference().at(0).x(), 0.0);
        QVERIFY(std::abs(reference().at(1).x() - 0.2) < 1e-5); // 0.2 h, in the file's 8 decimals of a day

        // Cursors beside the comparison; STATION_SHOTS names a folder for the picture.
        const QPointF a = before[100];
        const QPointF b = before[700];
        for (const auto &[at, modifier] : {std::pair{a, Qt::ShiftModifier}, std::pair{b, Qt::ControlModifier}}) {
            mouse(QEvent::MouseButtonPress, pixelOf(at.x(), at.y()), Qt::LeftButton, Qt::LeftButton, modifier);
            mouse(QEvent::MouseButtonRelease, pixelOf(at.x(), at.y()), Qt::LeftButton, Qt::NoButton, modifier);
        }
        QVERIFY(view().cursor(0) && view().cursor(1));
        QVERIFY(view().legend().contains(QStringLiteral("АКБ-7 (akb7.txt)")));
        if (const QString shots = qEnvironmentVariable("STATION_SHOTS"); !shots.isEmpty())
            view().grab().save(QDir(shots).filePath(QStringLiteral("chart-cursors.png")));

        // Every curve as its change from its own start.
        view().setVoltageView(chart::VoltageView::ChangeFromStart);
        QCOMPARE(view().voltageAxis().title, QStringLiteral("U − U₀, мВ"));
        QCOMPARE(view().shownPoints().at(0).y(), 0.0);
        QCOMPARE(reference().at(0).y(), 0.0);
        QVERIFY(view().shownPoints().constLast().y() < -10);
        QVERIFY(volts().min < -10 && volts().max >= 0);

        view().clearReferences();
        QVERIFY(view().referencePoints().isEmpty());
        QCOMPARE(view().referenceCount(), 0);
        QVERIFY(view().legend().isEmpty());
    }

    // Several comparison files: a colour each, all named in the legend.
    void comparedCurvesTakeDistinctColours()
    {
        QList<chart::ReferenceCurve> others;
        for (int i = 0; i < 3; ++i) {
            chart::ReferenceCurve other{QStringLiteral("АКБ-%1 (%1.txt)").arg(i), {}};
            for (int k = 0; k < 50; ++k)
                other.measurements.append({k * 0.01, 4.1 - 0.001 * k - 0.01 * i});
            others.append(other);
        }
        view().addReferences(others);
        QCOMPARE(view().referenceCount(), 3);
        QSet<QRgb> colours;
        for (int i = 0; i < 3; ++i)
            colours.insert(view().referenceColour(i).rgb());
        colours.insert(QColor(Qt::green).rgb()); // the test's own curve
        QCOMPARE(colours.size(), 4);
        QCOMPARE(view().legend(), (QStringList{"АКБ-0 (0.txt)", "АКБ-1 (1.txt)", "АКБ-2 (2.txt)", "Этот тест"}));
    }

    // A comparison path that names a FIFO (or anything but a regular file) or a file
    // above the results file's cap is refused at once with the usual message, and a
    // large file keeps what the chart can draw.
    void comparisonReadsRegularFilesAndKeepsWhatTheChartDraws()
    {
        QTemporaryDir folder;
        const QString large = folder.filePath("large.txt");
        QStringList lines = Header;
        lines += measurementLines(200000, 0.001 / 24);
        QVERIFY(textfile::writeLines(large, lines));

        FakePrompts prompts;
        ChartComparison comparison(view(), prompts);
        if (fifoUnavailableReason().isEmpty()) { // Windows has none
            const QString fifo = folder.filePath("fifo");
            QVERIFY(makeFifo(fifo));
            comparison.read({fifo});
            QTRY_VERIFY_WITH_TIMEOUT(!comparison.reading(), 5000);
            QCOMPARE(prompts.messages, QStringList{ResultsFile::LoadFailedMessage});
            QCOMPARE(view().referenceCount(), 0);
        }

        // Above the results file's cap: refused unread, as the results file would be.
        const QString huge = folder.filePath("huge.txt");
        {
            QFile file(huge);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(ResultsFile::MaxFileBytes + 1)); // sparse
        }
        comparison.read({huge});
        QTRY_VERIFY_WITH_TIMEOUT(!comparison.reading(), 5000);
        QCOMPARE(
            prompts.messages, QStringList(fifoUnavailableReason().isEmpty() ? 2 : 1, ResultsFile::LoadFailedMessage));
        QCOMPARE(view().referenceCount(), 0);

        comparison.read({large});
        QTRY_VERIFY_WITH_TIMEOUT(!comparison.reading(), 20000);
        QCOMPARE(view().referenceCount(), 1);
        const auto &kept = view().references().curves().front()->aligned;
        QVERIFY2(kept.size() <= chart::MostReferencePoints, qPrintable(QString::number(kept.size())));
        QVERIFY(kept.size() > 1000);
        // From its first measurement to its last, in the file's 8 decimals of a day.
        QVERIFY(std::abs(kept.constLast().x() - 199999 * 0.001 / 24) < 2e-8);
    }

    void cancelledComparisonChangesNothing()
    {
        FakePrompts prompts;
        ChartComparison comparison(view(), prompts);
        comparison.chooseFiles();
        QVERIFY(!comparison.reading());
        QCOMPARE(view().referenceCount(), 0);
        QVERIFY(prompts.messages.isEmpty());
    }

    void fitCurveAndItsProjection()
    {
        FitCurve fit;
        fit.fitted = {{0.1, 4.15}, {2.0, 4.12}, {4.1, 4.10}};
        fit.projection = {{4.1, 4.10}, {4.5, 4.09}};
        view().setFitCurve(fit);
        QCOMPARE(view().fitPoints(), (QList<QPointF>{{2.4, 4.15}, {48, 4.12}, {98.4, 4.10}}));
        QCOMPARE(view().projectionPoints().size(), 2);
        const plot::Frame frame = view().frame();
        QCOMPARE(frame.curves.size(), size_t(3));
        QCOMPARE(frame.curves[1].points, view().fitPoints());
        QCOMPARE(frame.curves[1].style, Qt::SolidLine);
        QCOMPARE(frame.curves[2].points, view().projectionPoints());
        QCOMPARE(frame.curves[2].style, Qt::DashLine);
        QCOMPARE(view().legend(), (QStringList{"Этот тест", "Аппроксимация", "Прогноз"}));
        QCOMPARE(view().timeAxisEndDays(), 110.0 / 24);
        view().setFitCurve({});
        QVERIFY(view().fitPoints().isEmpty());
        QVERIFY(view().projectionPoints().isEmpty());
        QVERIFY(view().legend().isEmpty());
    }

    // The picture holds what the screen shows: the zoom, the cursors, the comparison.
    void pictureHoldsWhatIsOnScreen()
    {
        StationState white;
        white.chartBackColour = 0xFFFFFF;
        view().applyAppearance(chart::chartAppearance(white, false));
        chart::ReferenceCurve other{"АКБ-7", {}};
        for (int i = 0; i < 300; ++i)
            other.measurements.append({i * 0.01, 4.14 - 0.0001 * i});
        view().addReference(other);
        drag(Qt::RightButton, plotPoint(0.05, 0.05), plotPoint(0.7, 0.95));
        const QList<QPointF> &points = view().modelPoints();
        view().placeCursor(0, {points[100].x() / 24, points[100].y()});
        view().placeCursor(1, {points[300].x() / 24, points[300].y()});
        settle();

        const QImage picture = chartpicture::drawChart(view());
        const QImage screen = view().grab().toImage().convertToFormat(picture.format());
        QCOMPARE(picture.size(), screen.size());
        // The same pixels, but for the "авто" button, which the picture leaves out.
        const QRect button = view().followButton()->geometry();
        int differing = 0;
        int differingOnButton = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                if (picture.pixel(x, y) == screen.pixel(x, y))
                    continue;
                ++(button.contains(x, y) ? differingOnButton : differing);
            }
        QCOMPARE(differing, 0);
        QVERIFY(differingOnButton > 20);
        for (int y = button.top(); y <= button.bottom(); ++y)
            for (int x = button.left(); x <= button.right(); ++x)
                QCOMPARE(picture.pixelColor(x, y), QColor(Qt::white));
        QVERIFY(pixelsOf(picture, ChartReferences::colourFor(0)) > 50); // the comparison curve
        QVERIFY(pixelsOf(picture, QColor(255, 64, 64)) > 50); // cursor A
        QVERIFY(pixelsOf(picture, QColor(64, 160, 255)) > 50); // cursor B
    }
};

QTEST_MAIN(ChartNavigationTest)
#include "tst_chart_navigation.moc"
