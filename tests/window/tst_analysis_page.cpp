#include "window/AnalysisPage.h"

#include "analysis/AnalysisTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

Q_DECLARE_METATYPE(AnalysisSettings)

namespace {

template<class Widget> Widget *child(const QWidget &page, const char *name)
{
    auto *widget = page.findChild<Widget *>(QLatin1String(name));
    if (!widget)
        qFatal("no %s", name);
    return widget;
}

QString text(const QWidget &page, const char *name)
{
    return child<QLabel>(page, name)->text();
}

QColor textColour(const QWidget *widget, QPalette::ColorRole role)
{
    return widget->palette().color(QPalette::Active, role);
}

// Nine days of a cell losing 3 mV/day after a relaxation, with an end voltage.
AnalysisFigures someFigures(const RateLimits &limits)
{
    ResultsDocument document;
    for (int hour = 1; hour <= 9 * 24; ++hour)
        document.measurements.append(
            {hour / 24.0, 4.1 - 0.003 * hour / 24.0 + 0.02 * std::exp(-hour / 24.0) + 0.0003 * std::sin(hour)});
    document.endVoltage = 4.0;
    document.started = QDateTime(QDate(2025, 3, 1), QTime(9, 0));
    AnalysisSettings settings;
    settings.limits = limits;
    return analyseLog(document, settings);
}

AnalysisSettings emitted(const QSignalSpy &spy)
{
    return spy.last().at(0).value<AnalysisSettings>();
}

} // namespace

class AnalysisPageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian)); }

    // The page shows each figure as the shared texts put it, the verdict in its colour.
    void showsTheFigures()
    {
        AnalysisPage page;
        // Fits a page of the window; group boxes start a pixel above it, as on the other pages.
        QVERIFY(QRect(0, -1, 609, 511).contains(page.childrenRect()));
        QCOMPARE(text(page, "LabelAnalysisVerdict"), QStringLiteral("нет данных"));
        QCOMPARE(text(page, "LabelAnalysisRate"), QStringLiteral("недостаточно данных"));

        const AnalysisFigures figures = someFigures({2.0, 5.0});
        page.showFigures(figures);
        QCOMPARE(text(page, "LabelAnalysisElapsed"), QStringLiteral("8 сут 23 ч"));
        QCOMPARE(text(page, "LabelAnalysisCount"), QStringLiteral("216"));
        QCOMPARE(text(page, "LabelAnalysisStartVolts"), startVoltsText(figures));
        QCOMPARE(text(page, "LabelAnalysisPresentVolts"), presentVoltsText(figures));
        QCOMPARE(text(page, "LabelAnalysisLoss"), lossText(figures));
        QCOMPARE(text(page, "LabelAnalysisRate"), rateText(figures));
        QVERIFY(text(page, "LabelAnalysisRate").endsWith(QStringLiteral(" мВ/сут")));
        QCOMPARE(text(page, "LabelAnalysisRatePercent"), ratePercentText(figures));
        QCOMPARE(text(page, "LabelAnalysisRateInterval"), rateIntervalText(figures));
        QCOMPARE(text(page, "LabelAnalysisWindowSlope"), windowSlopeText(figures));
        QCOMPARE(text(page, "LabelAnalysisGaps"), QStringLiteral("нет"));
        QCOMPARE(text(page, "LabelAnalysisBadValues"), QStringLiteral("нет"));
        QCOMPARE(text(page, "LabelAnalysisEndVolts"), QStringLiteral("4,000 В"));
        QCOMPARE(text(page, "LabelAnalysisProjection"), projectionText(figures));
        QCOMPARE(text(page, "LabelAnalysisProjectionInterval"), projectionIntervalText(figures));
        QCOMPARE(text(page, "LabelAnalysisProjectionDate"), projectionDateText(figures));
        QCOMPARE(text(page, "LabelAnalysisModel"), QStringLiteral("с релаксацией"));
        QCOMPARE(text(page, "LabelAnalysisTimeConstant"), timeConstantText(figures));
        QVERIFY(text(page, "LabelAnalysisTimeConstant").contains(u'±'));
        QCOMPARE(text(page, "LabelAnalysisAmplitude"), amplitudeText(figures));
        QCOMPARE(text(page, "LabelAnalysisDownWeighted"), downWeightedText(figures));
        QCOMPARE(text(page, "LabelAnalysisVerdict"), QStringLiteral("ВНИМАНИЕ"));
        QVERIFY(figures.verdictFinal);
        QCOMPARE(text(page, "LabelAnalysisVerdictState"), verdictStateText(figures));
        QVERIFY(text(page, "LabelAnalysisVerdictState").startsWith(QStringLiteral("окончательно с ")));
        QVERIFY(text(page, "LabelAnalysisVerdictExpected").isEmpty());
        QCOMPARE(textColour(child<QLabel>(page, "LabelAnalysisVerdict"), QPalette::WindowText), QColor(128, 128, 0));
        QVERIFY(text(page, "LabelAnalysisVerdictProblem").isEmpty());
        QVERIFY(child<QLabel>(page, "LabelAnalysisRate")->font().bold());

        page.showFigures(someFigures({5.0, 8.0}));
        QCOMPARE(text(page, "LabelAnalysisVerdict"), QStringLiteral("ГОДЕН"));
        QCOMPARE(textColour(child<QLabel>(page, "LabelAnalysisVerdict"), QPalette::WindowText), QColor(0, 128, 0));
        page.showFigures(someFigures({1.0, 2.0}));
        QCOMPARE(text(page, "LabelAnalysisVerdict"), QStringLiteral("БРАК"));
        QCOMPARE(textColour(child<QLabel>(page, "LabelAnalysisVerdict"), QPalette::WindowText), QColor(255, 0, 0));
        page.showFigures(someFigures({8.0, 1.0}));
        QCOMPARE(text(page, "LabelAnalysisVerdict"), QStringLiteral("нет данных"));
        QCOMPARE(textColour(child<QLabel>(page, "LabelAnalysisVerdict"), QPalette::WindowText), QColor(0, 0, 0));
        QCOMPARE(text(page, "LabelAnalysisVerdictProblem"), QStringLiteral("Предел ГОДЕН больше предела ВНИМАНИЕ"));
    }

    // Settings shown are not echoed back; each edit is forwarded once, with what the
    // fields hold, and what is unusable turns red with the reason beside it.
    void forwardsEdits()
    {
        AnalysisPage page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QSignalSpy changed(&page, &AnalysisPage::settingsChanged);
        AnalysisSettings settings;
        settings.window = {WindowMode::LastHours, 12};
        settings.limits = {1.5, 4};
        page.showSettings(settings);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(page.settings(), settings);
        auto *pass = child<QLineEdit>(page, "EditAnalysisPassLimit");
        auto *warning = child<QLineEdit>(page, "EditAnalysisWarningLimit");
        auto *value = child<QLineEdit>(page, "EditAnalysisWindowValue");
        QCOMPARE(pass->text(), QStringLiteral("1,5"));
        QVERIFY(value->isEnabled());
        QCOMPARE(text(page, "LabelAnalysisWindowUnit"), QStringLiteral("ч"));

        pass->selectAll();
        QTest::keyClicks(pass, QStringLiteral("2,5"));
        QCOMPARE(emitted(changed).limits, (RateLimits{2.5, 4}));
        const int afterPass = changed.count();
        QCOMPARE(textColour(pass, QPalette::Text), QColor(Qt::black));

        // Above the warning limit: both red, the reason shown, still forwarded.
        pass->selectAll();
        QTest::keyClicks(pass, QStringLiteral("5"));
        QVERIFY(changed.count() > afterPass);
        QCOMPARE(emitted(changed).limits, (RateLimits{5, 4}));
        QCOMPARE(textColour(pass, QPalette::Text), QColor(Qt::red));
        QCOMPARE(textColour(warning, QPalette::Text), QColor(Qt::red));
        QCOMPARE(text(page, "LabelAnalysisLimitsProblem"), QStringLiteral("Предел ГОДЕН больше предела ВНИМАНИЕ"));

        // Not a number: forwarded as NaN, that field alone red.
        warning->selectAll();
        QTest::keyClicks(warning, QStringLiteral("abc"));
        QVERIFY(std::isnan(emitted(changed).limits.warning));
        QCOMPARE(textColour(pass, QPalette::Text), QColor(Qt::black));
        QCOMPARE(textColour(warning, QPalette::Text), QColor(Qt::red));
        warning->selectAll();
        QTest::keyClicks(warning, QStringLiteral("6"));
        QCOMPARE(emitted(changed).limits, (RateLimits{5, 6}));
        QVERIFY(text(page, "LabelAnalysisLimitsProblem").isEmpty());

        // The minimum test time and the settling time, with what is wrong with them.
        auto *minimum = child<QLineEdit>(page, "EditAnalysisMinimumTest");
        auto *settling = child<QLineEdit>(page, "EditAnalysisSettling");
        QCOMPARE(minimum->text(), QStringLiteral("1"));
        QCOMPARE(settling->text(), QStringLiteral("0"));
        minimum->selectAll();
        QTest::keyClicks(minimum, QStringLiteral("2,5"));
        QCOMPARE(emitted(changed).minimumTestDays, 2.5);
        minimum->selectAll();
        QTest::keyClicks(minimum, QStringLiteral("-1"));
        QCOMPARE(emitted(changed).minimumTestDays, -1.0);
        QCOMPARE(textColour(minimum, QPalette::Text), QColor(Qt::red));
        QCOMPARE(text(page, "LabelAnalysisLimitsProblem"), timesProblem(emitted(changed)));
        QVERIFY(!text(page, "LabelAnalysisLimitsProblem").isEmpty());
        minimum->selectAll();
        QTest::keyClicks(minimum, QStringLiteral("2"));
        settling->selectAll();
        QTest::keyClicks(settling, QStringLiteral("6"));
        QCOMPARE(emitted(changed).settlingHours, 6.0);
        QCOMPARE(emitted(changed).minimumTestDays, 2.0);
        QCOMPARE(textColour(minimum, QPalette::Text), QColor(Qt::black));
        QVERIFY(text(page, "LabelAnalysisLimitsProblem").isEmpty());

        value->selectAll();
        QTest::keyClick(value, Qt::Key_Delete);
        QVERIFY(std::isnan(emitted(changed).window.value));
        QCOMPARE(textColour(value, QPalette::Text), QColor(Qt::red));
        QCOMPARE(text(page, "LabelAnalysisWindowProblem"), windowProblem({WindowMode::LastHours, NAN}));
        QTest::keyClicks(value, QStringLiteral("3"));
        QCOMPARE(emitted(changed).window, (AnalysisWindow{WindowMode::LastHours, 3}));

        auto *mode = child<QComboBox>(page, "ComboBoxAnalysisWindow");
        mode->setFocus();
        QTest::keyClick(mode, Qt::Key_Down);
        QCOMPARE(emitted(changed).window, (AnalysisWindow{WindowMode::LastDays, 3}));
        QCOMPARE(text(page, "LabelAnalysisWindowUnit"), QStringLiteral("сут"));
        QTest::keyClick(mode, Qt::Key_Home);
        QCOMPARE(emitted(changed).window.mode, WindowMode::LastQuarter);
        QVERIFY(!value->isEnabled());

        const int beforeClick = changed.count();
        QTest::mouseClick(child<QCheckBox>(page, "CheckBoxAnalysisShowFit"), Qt::LeftButton);
        QCOMPARE(changed.count(), beforeClick + 1);
        QVERIFY(emitted(changed).showFitOnChart);
        QCOMPARE(page.settings(), emitted(changed));
    }
};

QTEST_MAIN(AnalysisPageTest)
#include "tst_analysis_page.moc"
