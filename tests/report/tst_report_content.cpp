#include "report/report_fixture.h"

#include "report/ExportedTest.h"
#include "report/ReportContent.h"

#include "results/ResultsLines.h"

#include "base/Version.h"

#include <QDateTime>
#include <QTest>

using namespace reportfixture;

namespace {

// Returns the first row with this label. The marker at the end differs from any expected value, so
// a missing or renamed row fails with a readable message.
QString valueOf(const QList<ReportRow> &rows, const QString &label)
{
    for (const ReportRow &row : rows)
        if (row.label == label)
            return row.value;
    return QStringLiteral("<no row>");
}

// Gives milliseconds since the epoch, the form in which reportContent takes its creation time.
qint64 utc(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC).toMSecsSinceEpoch();
}

} // namespace

class ReportContentTest : public QObject {
    Q_OBJECT

private slots:
    void figuresOfATest()
    {
        const QStringList lines = header(QStringLiteral("АКБ 6СТ-60 №117"), QStringLiteral("30.03.2024 22:00:00")) +
            QStringList{line(0.00138889, 12.6), line(1.5, 12.55), line(3.25, 12.477), QStringLiteral("??")};
        const ReportContent content = reportContent(recordOf(lines), russian(), utc(2024, 4, 5, 8, 0));

        QCOMPARE(content.title, QStringLiteral("Отчёт об испытании на саморазряд"));
        QCOMPARE(valueOf(content.test, "Объект"), QStringLiteral("АКБ 6СТ-60 №117"));
        QCOMPARE(valueOf(content.test, "Задание"), QStringLiteral("Саморазряд до 10,5В или 30сут"));
        QCOMPARE(valueOf(content.test, "Начало испытания"), QStringLiteral("30.03.2024 22:00:00 (UTC+01:00)"));
        QCOMPARE(valueOf(content.test, "Последнее измерение"), QStringLiteral("03.04.2024 05:00:00 (UTC+02:00)"));
        QCOMPARE(valueOf(content.test, "Длительность"), QStringLiteral("3 сут 6 ч"));
        QCOMPARE(valueOf(content.test, "Число измерений"), QStringLiteral("3"));
        QCOMPARE(valueOf(content.test, "U₀ (первое измерение)"), QStringLiteral("12,600 В"));
        QCOMPARE(valueOf(content.test, "U (последнее измерение)"), QStringLiteral("12,477 В"));
        // The page's sign and unit: the loss U₀ − U in mV.
        QCOMPARE(valueOf(content.test, "ΔU = U₀ − U"), QStringLiteral("123,0 мВ"));
        QCOMPARE(valueOf(content.test, "Пропущено строк"), QStringLiteral("1"));
        QVERIFY(content.missing.isEmpty());
        QVERIFY(content.analysis.isEmpty());

        QCOMPARE(valueOf(content.trace, "Файл результатов"), QStringLiteral("results.txt"));
        QCOMPARE(valueOf(content.trace, "SHA-256").size(), 64);
        QVERIFY(valueOf(content.trace, "Станция").contains(QString::fromLatin1(StationVersion)));
        QCOMPARE(valueOf(content.trace, "Отчёт создан"), QStringLiteral("05.04.2024 10:00:00 (UTC+02:00)"));
    }

    // The report says what the data lacks instead of inventing it.
    void saysWhatIsMissing_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("missing");
        const QString noMeasurement =
            QStringLiteral("В файле нет ни одного измерения: напряжения, их изменение и график не построены.");
        const QString oneMeasurement =
            QStringLiteral("В файле одно измерение: изменение напряжения и график не построены.");
        const QString noStart =
            QStringLiteral("Нет строки «Начало тестирования» с читаемой датой: время начала и окончания не указано.");
        const QStringList head = header(QStringLiteral("А"), QStringLiteral("30.03.2024 22:00:00"));
        // Both notes apply, and the list comparison fixes their order: measurements first, then
        // the start.
        QTest::newRow("empty file") << QStringList() << QStringList{noMeasurement, noStart};
        QTest::newRow("header only") << head << QStringList{noMeasurement};
        QTest::newRow("one measurement") << head + QStringList{line(0, 12)} << QStringList{oneMeasurement};
        QTest::newRow("no header") << QStringList{line(0, 12), line(1, 11)} << QStringList{noStart};
        // On this night clocks in Europe/Berlin go from 02:00 straight to 03:00, so 02:30 never
        // happens. The line is readable, and the report therefore gives a different reason than
        // for an absent start.
        QTest::newRow("start in the skipped hour")
            << header(QStringLiteral("А"), QStringLiteral("31.03.2024 02:30:00")) +
                QStringList{line(0, 12), line(1, 11)}
            << QStringList{QStringLiteral(
                   "Времени начала нет в часовом поясе станции (перевод часов): время начала и окончания не указано.")};
    }

    void saysWhatIsMissing()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, missing);
        const ReportContent content = reportContent(recordOf(lines), russian(), 0);
        QCOMPARE(content.missing, missing);
        // Facts that are absent keep their rows: the object is named as not given, the voltage
        // becomes a dash.
        if (lines.isEmpty()) {
            QCOMPARE(valueOf(content.test, "Объект"), QStringLiteral("не указан"));
            QCOMPARE(valueOf(content.test, "U₀ (первое измерение)"), QStringLiteral("—"));
        }
    }

    void durations_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        // Units that are zero are left out, so 86400 seconds is just "1 сут"; zero itself still
        // needs a unit and becomes "0 с".
        QTest::newRow("zero") << 0.0 << "0 с";
        QTest::newRow("seconds") << 42.4 << "42 с";
        QTest::newRow("minutes and seconds") << 125.0 << "2 мин 5 с";
        QTest::newRow("a whole day") << 86400.0 << "1 сут";
        QTest::newRow("all units") << 3 * 86400.0 + 4 * 3600 + 5 * 60 + 6 << "3 сут 4 ч 5 мин 6 с";
        // Rounding comes before the split into units: 59.6 becomes 60 and then one minute, where
        // the other order would print "60 с".
        QTest::newRow("rounds to the second") << 59.6 << "1 мин";
        // The sign is set once in front and the size is split as usual: 90 seconds is one minute
        // 30.
        QTest::newRow("before START") << -90.0 << "−1 мин 30 с";
    }

    void durations()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(durationText(seconds), text);
    }

    void analysisRowsAsHandedOver()
    {
        ExportedTest record = recordOf({line(0, 12.6), line(1, 12.5)});
        record.analysis = {{QStringLiteral("verdict"), QStringLiteral("Заключение"), QStringLiteral("Годен"),
            QStringLiteral("Годен")}};
        const ReportContent content = reportContent(record, russian(), 0);
        QCOMPARE(content.analysis.size(), 1);
        QCOMPARE(valueOf(content.analysis, "Заключение"), QStringLiteral("Годен"));
    }

    // The window's rules: the unit by the test's length, the axis from the ladder.
    void chartFollowsTheWindowsRules_data()
    {
        QTest::addColumn<double>("lastDays");
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("lastX");
        // The same length is given in the unit chosen for it: 0.005 days is 432 seconds, 0.5 days
        // is 12 hours. The axis ends somewhat beyond the last point, at 440 and 13.
        QTest::newRow("seconds") << 0.005 << "Время, с" << 440.0 << 432.0;
        QTest::newRow("hours") << 0.5 << "Время, ч" << 13.0 << 12.0;
        QTest::newRow("days") << 30.0 << "Время, сут" << 32.0 << 30.0;
    }

    void chartFollowsTheWindowsRules()
    {
        QFETCH(double, lastDays);
        QFETCH(QString, title);
        QFETCH(double, maximum);
        QFETCH(double, lastX);
        const auto chart = reportChartData(recordOf({line(0, 12.6), line(lastDays, 12.5)}));
        // This must come before the accesses below: QVERIFY leaves the function on failure, so an
        // empty result is not dereferenced.
        QVERIFY(chart);
        QCOMPARE(chart->unit.title, title);
        QCOMPARE(chart->timeScale.maximum, maximum);
        QCOMPARE(chart->points.size(), 2);
        QCOMPARE(chart->points.back(), QPointF(lastX, 12.5));
        // A single measurement gives no chart, in step with the note that the graph was not drawn.
        QVERIFY(!reportChartData(recordOf({line(0, 12.6)})));
    }
};

// Content and chart data are computed without painting, so no GUI application is needed.
QTEST_GUILESS_MAIN(ReportContentTest)
#include "tst_report_content.moc"
