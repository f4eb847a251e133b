#include "chart/ChartModel.h"
#include "results/ResultsLines.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <random>

namespace {

const QStringList Header{
    QStringLiteral("Объект: АКБ-1"),
    QStringLiteral("Саморазряд до 1,2В или 3сут"),
    QStringLiteral("Начало тестирования: 05.03.2024 09:07:05"),
    QStringLiteral("Время,сут.   U,В"),
};

const QLocale Russian(QLocale::Russian, QLocale::Russia);

} // namespace

class ChartModelTest : public QObject {
    Q_OBJECT

private slots:
    void ladder_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("increment");
        QTest::addColumn<int>("minorTicks");

        QTest::newRow("0") << 0.0f << 10.0 << 0.5 << 3;
        QTest::newRow("exactly 10 gives 11") << 10.0f << 11.0 << 1.0 << 4;
        QTest::newRow("16") << 16.0f << 17.0 << 1.0 << 3;
        QTest::newRow("24") << 24.0f << 26.0 << 2.0 << 4;
        QTest::newRow("25") << 25.0f << 26.0 << 2.0 << 4;
        QTest::newRow("47.9") << 47.9f << 48.0 << 2.0 << 3;
        QTest::newRow("60") << 60.0f << 65.0 << 5.0 << 4;
        QTest::newRow("432") << 432.0f << 440.0 << 20.0 << 3;
        QTest::newRow("599.9") << 599.9f << 600.0 << 50.0 << 4;
        // Past 600 the rows above 60 repeat by decades.
        QTest::newRow("600") << 600.0f << 650.0 << 50.0 << 4;
        QTest::newRow("700") << 700.0f << 750.0 << 50.0 << 3;
        QTest::newRow("5999") << 5999.0f << 6000.0 << 500.0 << 4;
        QTest::newRow("6000") << 6000.0f << 6500.0 << 500.0 << 4;
        QTest::newRow("a million") << 1e6f << 1.1e6 << 1e5 << 4;
    }

    void ladder()
    {
        QFETCH(float, value);
        QFETCH(double, maximum);
        QFETCH(double, increment);
        QFETCH(int, minorTicks);
        const auto scale = chart::scaleTimeAxis(value);
        QVERIFY(scale);
        QCOMPARE(*scale, (chart::TimeAxisScale{maximum, increment, minorTicks}));
        QVERIFY(scale->maximum > value);
    }

    void ladderLeavesTheAxisForNonFiniteValues()
    {
        QVERIFY(!chart::scaleTimeAxis(std::numeric_limits<float>::infinity()));
        QVERIFY(!chart::scaleTimeAxis(std::numeric_limits<float>::quiet_NaN()));
    }

    void timeUnit_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("unitsPerDay");
        QTest::newRow("599.99 s") << 599.99 << "Время, с" << 86400.0;
        QTest::newRow("exactly 600 s") << 600.0 << "Время, мин" << 1440.0;
        QTest::newRow("35999 s") << 35999.0 << "Время, мин" << 1440.0;
        QTest::newRow("exactly 10 h") << 36000.0 << "Время, ч" << 24.0;
        QTest::newRow("exactly 25 days") << 2160000.0 << "Время, сут" << 1.0;
    }

    void timeUnit()
    {
        QFETCH(double, seconds);
        QFETCH(QString, title);
        QFETCH(double, unitsPerDay);
        const chart::TimeUnit unit = chart::timeUnitFor(seconds);
        QCOMPARE(unit.title, title);
        QCOMPARE(unit.unitsPerDay, unitsPerDay);
        QCOMPARE(unit.secondsPerUnit * unitsPerDay, 86400.0);
    }

    void axisFromTheLastLine_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("increment");
        QTest::addColumn<int>("minorTicks");
        QTest::addColumn<double>("lastX");

        QTest::newRow("432 s") << QStringList{"0,00500000 3,000"} << "Время, с" << 440.0 << 20.0 << 3 << 432.0;
        QTest::newRow("half a day") << QStringList{"0,50000000 3,000"} << "Время, ч" << 13.0 << 1.0 << 4 << 12.0;
        QTest::newRow("25 days") << QStringList{"25,00000000 3,000"} << "Время, сут" << 26.0 << 2.0 << 4 << 25.0;
        QTest::newRow("30 days") << QStringList{"30,00000000 3,000"} << "Время, сут" << 32.0 << 2.0 << 4 << 30.0;
        QTest::newRow("700 days") << QStringList{"700,00000000 3,000"} << "Время, сут" << 750.0 << 50.0 << 3 << 700.0;
        QTest::newRow("interruption last")
            << QStringList{"0,50000000 3,000", "Прервано пользователем: 05.03.2024 09:27:05"} << "Время, с" << 10.0
            << 0.5 << 3 << 43200.0;
        QTest::newRow("a last line that does not read gives no time")
            << QStringList{"0,0050000x"} << "Время, с" << 10.0 << 0.5 << 3 << 0.0;
        QTest::newRow("a point file where the locale has a comma")
            << QStringList{"0.00500000 3.000"} << "Время, с" << 440.0 << 20.0 << 3 << 432.0;
        QTest::newRow("unreadable last line")
            << QStringList{"0,50000000 3,000", "abc def"} << "Время, с" << 10.0 << 0.5 << 3 << 43200.0;
    }

    void axisFromTheLastLine()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, title);
        QFETCH(double, maximum);
        QFETCH(double, increment);
        QFETCH(int, minorTicks);
        QFETCH(double, lastX);
        const chart::ChartContent content = chart::buildChart(Header + lines, true);
        QVERIFY(content.rebuild);
        QCOMPARE(content.timeTitle, title);
        QCOMPARE(content.scale, std::optional(chart::TimeAxisScale{maximum, increment, minorTicks}));
        QCOMPARE(content.points.size(), lines.size());
        QCOMPARE(content.points.last().x(), lastX);
    }

    void pointsFromEachLine_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<QPointF>>("points");

        // The last line of each row is under 600 s, so x = days * 86400.
        QTest::newRow("measurements") << QStringList{"0,00100000 12,346", "0,00200000 12,300"}
                                      << QList<QPointF>{{86.4, 12.346}, {172.8, 12.3}};
        QTest::newRow("a point file") << QStringList{"0.00100000 1.500"} << QList<QPointF>{{86.4, 1.5}};
        QTest::newRow("both separators") << QStringList{"0.00100000 1.500", "0,00200000 2,000"}
                                         << QList<QPointF>{{86.4, 1.5}, {172.8, 2.0}};
        QTest::newRow("foreign line repeats the point before")
            << QStringList{"0,00100000 12,346", "комментарий", "", "0,00200000 12,300"}
            << QList<QPointF>{{86.4, 12.346}, {86.4, 12.346}, {86.4, 12.346}, {172.8, 12.3}};
        QTest::newRow("nothing readable yet")
            << QStringList{"x y", "0,00100000 2,000"} << QList<QPointF>{{0, 0}, {86.4, 2}};
        QTest::newRow("a time without a voltage repeats the point before")
            << QStringList{"0,00100000 12,346", "0,00200000 abc"} << QList<QPointF>{{86.4, 12.346}, {86.4, 12.346}};
        QTest::newRow("a trailing blank does not read")
            << QStringList{"0,00100000 3,000", "0,00200000 3,500 "} << QList<QPointF>{{86.4, 3.0}, {86.4, 3.0}};
        QTest::newRow("one number alone does not read") << QStringList{"0,003"} << QList<QPointF>{{0, 0}};
    }

    void pointsFromEachLine()
    {
        QFETCH(QStringList, lines);
        QFETCH(QList<QPointF>, points);
        const chart::ChartContent content = chart::buildChart(Header + lines, true);
        QCOMPARE(content.points.size(), points.size());
        for (qsizetype i = 0; i < points.size(); ++i) {
            QCOMPARE(content.points[i].x(), points[i].x());
            QCOMPARE(content.points[i].y(), points[i].y());
        }
    }

    // The whole time text, also past 10 days.
    void theWholeTimeTextGivesTheTime()
    {
        const auto content = chart::buildChart(Header + QStringList{"12,34567891 3,000"}, true);
        QCOMPARE(content.points.first().x(), 12.34567891 * 24);
        QCOMPARE(content.timeTitle, QStringLiteral("Время, ч"));
        QCOMPARE(content.scale->maximum, 300.0); // 296.3 h
    }

    void withoutFileOrMeasurementsTheAxisStays_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("hasFile");
        QTest::addColumn<bool>("rebuild");
        QTest::newRow("no results file") << Header + QStringList{"0,50000000 3,000"} << false << false;
        QTest::newRow("header only") << Header << true << true;
        QTest::newRow("empty log") << QStringList{} << true << true;
    }

    void withoutFileOrMeasurementsTheAxisStays()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, hasFile);
        QFETCH(bool, rebuild);
        const chart::ChartContent content = chart::buildChart(lines, hasFile);
        QCOMPARE(content.rebuild, rebuild);
        QVERIFY(content.timeTitle.isEmpty());
        QVERIFY(!content.scale);
        QVERIFY(content.points.isEmpty());
    }

    void readsNumbersAsTheLogsReaderDoes()
    {
        // Each text as a voltage after a readable one: it reads as every reader of a
        // log reads it, or leaves the previous value.
        QStringList texts{"0,1", "12,346", "-0,500", "007", "1,", ",5", "1,5e3", "+3", "1\u00A0000,5", "1.5", "--1",
            "-", "nan", "inf", "0,1000000000000000055511151231257827", "12345678901234567890,5"};
        std::mt19937 random(7);
        for (int i = 0; i < 500; ++i)
            texts.append(
                QString::number(random() % 100000) + (i % 2 ? u',' : u'.') + QString::number(random() % 100000000));
        for (const QString &text : texts) {
            const double expected = readLogNumber(text).value_or(1.0);
            const auto content =
                chart::buildChart(Header + QStringList{"0,00100000 1,0", QStringLiteral("0,00100000 ") + text}, true);
            QVERIFY2(content.points.last().y() == expected, qPrintable(text));
        }
    }

    // A log whose times go back draws forward in time; equal times keep the log's order.
    void pointsRunForwardInTime()
    {
        const auto content = chart::buildChart(Header +
                QStringList{"0,00100000 3,000", "0,00300000 2,900", "0,00200000 2,950", "комментарий",
                    "0,00400000 2,800", "0,00050000 3,100"},
            true);
        QCOMPARE(content.points,
            (QList<QPointF>{{43.2, 3.1}, {86.4, 3.0}, {172.8, 2.95}, {172.8, 2.95}, {259.2, 2.9}, {345.6, 2.8}}));
        QCOMPARE(content.scale->maximum, 44.0); // from the last line's time, 43.2 s
    }

    // Times no test reaches: the axis still has a bounded number of steps, or keeps its scale.
    void farTimes_data()
    {
        QTest::addColumn<QString>("timeText");
        QTest::addColumn<bool>("scaled");
        QTest::addColumn<double>("maximum");
        // 2^48 - 1 ticks of 1/7812.5 s: a record memory reading all ones.
        QTest::newRow("2^48-1 ticks") << measurementLine((std::pow(2.0L, 48) - 1) / 7812.5L / 86400, 3.0, Russian)
                                      << true << 420000.0;
        QTest::newRow("20,000 days") << QStringLiteral("20000,00000000 3,000") << true << 22000.0;
        QTest::newRow("beyond single precision")
            << QStringLiteral("1") + QString(300, u'0') + QStringLiteral(",0 3,000") << false << 0.0;
        QTest::newRow("before the start") << QStringLiteral("-5,00000000 3,000") << true << 10.0;
    }

    void farTimes()
    {
        QFETCH(QString, timeText);
        QFETCH(bool, scaled);
        QFETCH(double, maximum);
        const auto content = chart::buildChart(Header + QStringList{timeText}, true);
        QCOMPARE(content.points.size(), 1);
        QCOMPARE(bool(content.scale), scaled);
        if (scaled) {
            QCOMPARE(content.scale->maximum, maximum);
            QVERIFY(content.scale->maximum / content.scale->desiredIncrement <= 24);
        }
    }

    // The same points whatever the default locale, for a file of either separator.
    void readsAlikeInEveryLocale()
    {
        const QLocale saved;
        for (const char *name : {"C", "ru_RU", "en_US", "de_DE"}) {
            QLocale::setDefault(QLocale(QString::fromLatin1(name)));
            const auto comma = chart::buildChart(Header + QStringList{"0,00100000 12,346"}, true);
            const auto point = chart::buildChart(Header + QStringList{"0.00100000 12.346"}, true);
            QLocale::setDefault(saved);
            QCOMPARE(comma.points, (QList<QPointF>{{86.4, 12.346}}));
            QCOMPARE(point.points, comma.points);
        }
    }
};

QTEST_GUILESS_MAIN(ChartModelTest)
#include "tst_chartmodel.moc"
