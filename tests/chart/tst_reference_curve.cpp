#include "chart/ReferenceCurve.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

using chart::VoltageView;

namespace {
const QLocale Russian(QLocale::Russian, QLocale::Russia);
} // namespace

class ReferenceCurveTest : public QObject {
    Q_OBJECT

private slots:
    void alignedAtItsOwnFirstMeasurement_data()
    {
        QTest::addColumn<QList<Measurement>>("measurements");
        QTest::addColumn<QList<QPointF>>("aligned");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("from its first measurement")
            << QList<Measurement>{{0.5, 4.1}, {1.5, 4.05}, {2.5, 4.0}} << QList<QPointF>{{0, 4.1}, {1, 4.05}, {2, 4.0}};
        QTest::newRow("times going back: in time order")
            << QList<Measurement>{{2.0, 4.0}, {1.0, 4.1}, {3.0, 3.9}, {1.0, 4.2}}
            << QList<QPointF>{{0, 4.1}, {0, 4.2}, {1, 4.0}, {2, 3.9}};
        QTest::newRow("not a number left out")
            << QList<Measurement>{{nan, 4.0}, {1.0, nan}, {2.0, 3.0}} << QList<QPointF>{{0, 3.0}};
        QTest::newRow("none") << QList<Measurement>{} << QList<QPointF>{};
    }

    void alignedAtItsOwnFirstMeasurement()
    {
        QFETCH(QList<Measurement>, measurements);
        QFETCH(QList<QPointF>, aligned);
        QCOMPARE(chart::alignedAtStart(measurements), aligned);
    }

    void voltagesAsDrawn_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("volts");
        QTest::addColumn<double>("drawn");
        QTest::newRow("volts as they are") << int(VoltageView::Volts) << 4.1 << 4.05 << 4.05;
        QTest::newRow("change from the start, mV") << int(VoltageView::ChangeFromStart) << 4.1 << 4.05 << -50.0;
        QTest::newRow("the start itself is 0") << int(VoltageView::ChangeFromStart) << 12.6 << 12.6 << 0.0;
        QTest::newRow("rising") << int(VoltageView::ChangeFromStart) << 3.0 << 3.002 << 2.0;
    }

    void voltagesAsDrawn()
    {
        QFETCH(int, view);
        QFETCH(double, start);
        QFETCH(double, volts);
        QFETCH(double, drawn);
        const chart::Affine t = chart::drawnVoltage(VoltageView(view), start);
        QVERIFY2(std::abs(t(volts) - drawn) < 1e-9, qPrintable(QString::number(t(volts))));
        QVERIFY(std::abs(t.inverse(t(volts)) - volts) < 1e-12);
    }

    void readFromAResultsLog_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("measurements");
        const QStringList header{"Объект: АКБ-7", "Саморазряд до 1,2В или 3сут",
            "Начало тестирования: 05.03.2024 09:07:05", "Время,сут.   U,В"};
        QTest::newRow("a results file") << header +
                QStringList{
                    "0,00100000 4,100", "заметка", "0,00200000 4,090", "Прервано пользователем: 05.03.2024 09:27:05"}
                                        << true << "АКБ-7 (akb7.txt)" << 2;
        QTest::newRow("no Object named") << QStringList{"0,00100000 4,100"} << true << "akb7.txt" << 1;
        QTest::newRow("header only") << header << false << QString() << 0;
        QTest::newRow("not a results file") << QStringList{"\x7f"
                                                           "ELF",
                                                   "binary"}
                                            << false << QString() << 0;
    }

    void readFromAResultsLog()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, usable);
        QFETCH(QString, caption);
        QFETCH(int, measurements);
        const auto reference = chart::referenceFromLog(lines, "akb7.txt", Russian);
        QCOMPARE(bool(reference), usable);
        if (reference) {
            QCOMPARE(reference->caption, caption);
            QCOMPARE(reference->measurements.size(), measurements);
        }
    }

    // A long test keeps what the chart can draw: per column of time its first, lowest,
    // highest and last measurement, the whole test's ends and extremes among them.
    void aLongCurveIsThinnedForTheChart()
    {
        chart::ReferenceCurve curve{QStringLiteral("АКБ"), {}};
        const int count = 1000000;
        curve.measurements.reserve(count);
        for (int i = count - 1; i >= 0; --i) // in any order
            curve.measurements.append({i / 1440.0, 12.6 - 1e-6 * i + 0.01 * std::sin(i * 0.37)});
        curve.measurements[123456].volts = 20; // a spike
        const chart::ReferenceCurve thinned = chart::thinnedForChart(curve);
        QCOMPARE(thinned.caption, curve.caption);
        QVERIFY(thinned.measurements.size() <= chart::MostReferencePoints);
        QVERIFY(thinned.measurements.size() > chart::MostReferencePoints / 2);
        QCOMPARE(thinned.measurements.constFirst().days, 0.0);
        QCOMPARE(thinned.measurements.constLast().days, (count - 1) / 1440.0);
        const auto highest = std::max_element(thinned.measurements.cbegin(), thinned.measurements.cend(),
            [](const Measurement &a, const Measurement &b) { return a.volts < b.volts; });
        QCOMPARE(highest->volts, 20.0);
        QVERIFY(std::is_sorted(thinned.measurements.cbegin(), thinned.measurements.cend(),
            [](const Measurement &a, const Measurement &b) { return a.days < b.days; }));
        // A short one stays whole.
        chart::ReferenceCurve shortOne{QStringLiteral("А"), {{0, 1}, {1, 2}}};
        QCOMPARE(chart::thinnedForChart(shortOne).measurements, shortOne.measurements);
    }
};

QTEST_GUILESS_MAIN(ReferenceCurveTest)
#include "tst_reference_curve.moc"
