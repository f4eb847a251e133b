#include "chart/ChartReadout.h"

#include <QTest>

#include <optional>

namespace {
const QLocale Russian(QLocale::Russian, QLocale::Russia);
} // namespace

class ChartReadoutTest : public QObject {
    Q_OBJECT

private slots:
    void pointTexts_data()
    {
        QTest::addColumn<double>("days");
        QTest::addColumn<double>("unitsPerDay");
        QTest::addColumn<double>("volts");
        QTest::addColumn<std::optional<double>>("change");
        QTest::addColumn<QString>("text");
        QTest::newRow("hours") << 0.5208333333 << 24.0 << 12.3454 << std::optional<double>()
                               << "12,5 ч (0,520833 сут)  12,345 В";
        QTest::newRow("seconds") << 0.005 << 86400.0 << 3.0 << std::optional<double>() << "432 с (0,005 сут)  3,000 В";
        QTest::newRow("minutes") << 0.25 << 1440.0 << 3.0 << std::optional<double>() << "360 мин (0,25 сут)  3,000 В";
        QTest::newRow("days, no repeat") << 30.0 << 1.0 << 4.1 << std::optional<double>() << "30 сут  4,100 В";
        QTest::newRow("change from the start")
            << 30.0 << 1.0 << 4.1 << std::optional(-12.34) << "30 сут  4,100 В  -12,3 мВ";
    }

    void pointTexts()
    {
        QFETCH(double, days);
        QFETCH(double, unitsPerDay);
        QFETCH(double, volts);
        QFETCH(std::optional<double>, change);
        QFETCH(QString, text);
        QCOMPARE(chart::pointReadout(days, unitsPerDay, volts, change, Russian), text);
    }

    void spanTexts()
    {
        QCOMPARE(chart::spanReadout(2.25, 24, 10.0, 10.0 / 2.25, Russian),
            QStringLiteral("Δt 54 ч (2,25 сут)  ΔU 10,0 мВ  4,44 мВ/сут"));
        QCOMPARE(
            chart::spanReadout(0, 1, -3.0, std::nullopt, Russian), QStringLiteral("Δt 0 сут  ΔU -3,0 мВ  — мВ/сут"));
    }
};

QTEST_GUILESS_MAIN(ChartReadoutTest)
#include "tst_chart_readout.moc"
