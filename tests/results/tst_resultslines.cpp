/*
 * Checks the exact text of the lines that make up a results log: measurements, the header and the
 * interruption note. The functions under test get their values, times and locale as arguments, so
 * the expected strings do not depend on the clock or the machine.
 */
#include "results/ResultsLines.h"

#include <QTest>

class ResultsLinesTest : public QObject {
    Q_OBJECT

private slots:
    void measurementLine_data()
    {
        QTest::addColumn<long double>("days");
        QTest::addColumn<double>("volts");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("line");

        QTest::newRow("comma") << 1.5L << 12.3456 << "ru_RU"
                               << "1,50000000 12,346";
        QTest::newRow("point") << 1.5L << 12.3456 << "C"
                               << "1.50000000 12.346";
        QTest::newRow("half a day is 10 characters") << 0.5L << 3.0 << "ru_RU"
                                                     << "0,50000000 3,000";
        // The columns are not padded to a fixed width, so the volts start one character further on
        // from day 10.
        QTest::newRow("from 10 days 11 characters") << 10.25L << 1.0 << "ru_RU"
                                                    << "10,25000000 1,000";
        QTest::newRow("zero") << 0.0L << 0.0 << "C"
                              << "0.00000000 0.000";
        // Rounded to 15 and 10 significant digits before the decimals are cut.
        QTest::newRow("days round twice") << 0.1234567849999999999L << 1.0 << "C"
                                          << "0.12345679 1.000";
        // Ten significant digits make this 1.234500000, which gives 1.235. Rounded straight to
        // three decimals it would be 1.234.
        QTest::newRow("volts round twice") << 1.0L << 1.2344999999 << "C"
                                           << "1.00000000 1.235";
        QTest::newRow("negative volts") << 2.0L << -0.5 << "ru_RU"
                                        << "2,00000000 -0,500";
        QTest::newRow("a long test") << 1234.56789012345L << 370.0 << "C"
                                     << "1234.56789012 370.000";
    }

    void measurementLine()
    {
        QFETCH(long double, days);
        QFETCH(double, volts);
        QFETCH(QString, locale);
        QFETCH(QString, line);
        // The leading :: is needed because this slot has the same name and hides the free function
        // inside the class.
        QCOMPARE(::measurementLine(days, volts, QLocale(locale)), line);
    }

    void headerAndInterruptionLines()
    {
        const QLocale russian(QLocale::Russian, QLocale::Russia);
        // Day, month, hour, minute and second are all below 10, so a missing leading zero would
        // show.
        const QDateTime now(QDate(2024, 3, 5), QTime(9, 7, 5));
        // The unit is appended to the end time as given, so the blank in "30 сут." comes from the
        // argument.
        QCOMPARE(headerLines(QStringLiteral("АКБ 6СТ-60"), QStringLiteral("10,5"), QStringLiteral("30"),
                     QStringLiteral(" сут."), now, russian),
            (QStringList{
                QStringLiteral("Объект: АКБ 6СТ-60"),
                QStringLiteral("Саморазряд до 10,5В или 30 сут."),
                QStringLiteral("Начало тестирования: 05.03.2024 09:07:05"),
                QStringLiteral("Время,сут.   U,В"),
            }));
        QCOMPARE(interruptionLine(now, russian), QStringLiteral("Прервано пользователем: 05.03.2024 09:07:05"));
    }
};

QTEST_GUILESS_MAIN(ResultsLinesTest)
#include "tst_resultslines.moc"
