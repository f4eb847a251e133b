/*
 * Checks that results text is read back into values, one line at a time through
 * parseMeasurementLine and as a whole log through readResultsDocument. The round-trip test builds
 * its log with the same functions that write one, so a change of format on one side alone shows up
 * here. The edited logs are typed by hand, to cover text those functions would not produce. The
 * locale is handed to the reader each time, because the decimal sign and the date format depend on
 * it.
 */
#include "results/ResultsDocument.h"
#include "results/ResultsLines.h"

#include <QTest>

class ResultsDocumentTest : public QObject {
    Q_OBJECT

private slots:
    void readsMeasurementLines_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<double>("days");
        QTest::addColumn<double>("volts");

        QTest::newRow("comma") << "ru_RU"
                               << "1,50000000 12,346" << true << 1.5 << 12.346;
        // The point is accepted beside the locale's own decimal sign, so a log written under
        // another locale still reads.
        QTest::newRow("point where the locale has a comma") << "ru_RU"
                                                            << "1.50000000 12.346" << true << 1.5 << 12.346;
        QTest::newRow("point") << "C"
                               << "10.25000000 1.000" << true << 10.25 << 1.0;
        QTest::newRow("negative volts") << "C"
                                        << "2.00000000 -0.500" << true << 2.0 << -0.5;
        // German grouping would make this 1234.5, but the line is refused rather than read with a
        // group separator.
        QTest::newRow("a group separator is not a decimal") << "de_DE"
                                                            << "1.234,5 1,0" << false << 0.0 << 0.0;
        // Here the point alone decides: the result is 1.5, not the 1500 that German grouping would
        // give.
        QTest::newRow("a point is a decimal even where it groups") << "de_DE"
                                                                   << "1.500 12.346" << true << 1.5 << 12.346;
        QTest::newRow("whole numbers, negative") << "ru_RU"
                                                 << "-2 -12" << true << -2.0 << -12.0;
        QTest::newRow("two separators") << "ru_RU"
                                        << "1,5,0 1,0" << false << 0.0 << 0.0;
        // Exactly one blank separates the two numbers, and blanks are not trimmed, as the next row
        // shows for the end of the line.
        QTest::newRow("two blanks") << "C"
                                    << "1.0  2.0" << false << 0.0 << 0.0;
        QTest::newRow("a trailing blank") << "C"
                                          << "1.0 2.0 " << false << 0.0 << 0.0;
        QTest::newRow("one number") << "C"
                                    << "1.0" << false << 0.0 << 0.0;
        QTest::newRow("not finite") << "C"
                                    << "1.0 inf" << false << 0.0 << 0.0;
        // The size of a number is no reason to refuse it, as long as it is finite.
        QTest::newRow("huge but finite") << "C"
                                         << "1e308 2.0" << true << 1e308 << 2.0;
        QTest::newRow("the column header") << "ru_RU" << columnHeader() << false << 0.0 << 0.0;
        QTest::newRow("empty") << "C"
                               << "" << false << 0.0 << 0.0;
    }

    void readsMeasurementLines()
    {
        QFETCH(QString, locale);
        QFETCH(QString, line);
        QFETCH(bool, reads);
        const auto measurement = parseMeasurementLine(line, QLocale(locale));
        QCOMPARE(measurement.has_value(), reads);
        // In rows that must not read, days and volts are fillers, and the empty optional must not
        // be dereferenced.
        if (reads) {
            QFETCH(double, days);
            QFETCH(double, volts);
            QCOMPARE(measurement->days, days);
            QCOMPARE(measurement->volts, volts);
        }
    }

    // What START writes reads back to the second, whatever the operator's formats.
    void headerReadsBack_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("Russian") << "ru_RU";
        // The short American form would lose information: 26 does not tell the century, and
        // 9:07:05 without its PM is no longer 21:07:05.
        QTest::newRow("American: two-digit year and AM/PM") << "en_US";
        QTest::newRow("German") << "de_DE";
        QTest::newRow("British") << "en_GB";
    }

    void headerReadsBack()
    {
        QFETCH(QString, locale);
        const QLocale formats(locale);
        // Day 30 cannot pass for a month, and the hour lies after noon, so a swapped day and month
        // or a lost half of the day cannot go unnoticed.
        const QDateTime start(QDate(2026, 11, 30), QTime(21, 7, 5));
        // The end voltage goes in as text in the tested locale, for example 10,5 in Russian, and
        // has to come back as the number 10.5.
        QStringList lines = headerLines(QStringLiteral("АКБ 6СТ-60 №117"), formats.toString(10.5), QStringLiteral("30"),
            QStringLiteral("сут"), start, formats);
        lines << measurementLine(0.0L, 12.6, formats) << measurementLine(1.5L, 12.55, formats)
              << interruptionLine(start.addDays(2), formats);

        const ResultsDocument document = readResultsDocument(lines, formats);
        QCOMPARE(document.objectName, QStringLiteral("АКБ 6СТ-60 №117"));
        // The second header line is kept whole as the task text, and the end voltage and end time
        // are also taken out of it.
        QCOMPARE(document.taskText, lines[1]);
        QCOMPARE(document.endVoltage, std::optional(10.5));
        QCOMPARE(document.endTimeText, QStringLiteral("30сут"));
        QCOMPARE(document.started, std::optional(start));
        QCOMPARE(document.measurements, (QList<Measurement>{{0.0, 12.6}, {1.5, 12.55}}));
        QCOMPARE(document.interruptionText, lines.last());
        QCOMPARE(document.interrupted, std::optional(start.addDays(2)));
        // The column header and the interruption line are recognised too, so neither counts as
        // skipped.
        QCOMPARE(document.skippedLines, 0);
    }

    // An edited log: lines that are not measurements are counted and passed over, and a
    // log without its header still yields its measurements.
    void editedLogs()
    {
        const QLocale c = QLocale::c();
        // The header is damaged piece by piece. xВ holds no number, so the end voltage stays
        // unset, yet 1ч from the same line is still read, and the question mark leaves the start
        // unset.
        const ResultsDocument edited =
            readResultsDocument({QStringLiteral("Объект: X"), QStringLiteral("Саморазряд до xВ или 1ч"),
                                    QStringLiteral("Начало тестирования: ?"), columnHeader(), QStringLiteral("0.1 3.0"),
                                    QStringLiteral("contact moved"), QStringLiteral("0.2 2.9")},
                c);
        QCOMPARE(edited.endVoltage, std::nullopt);
        QCOMPARE(edited.endTimeText, QStringLiteral("1ч"));
        QCOMPARE(edited.started, std::nullopt);
        QCOMPARE(edited.measurements.size(), 2);
        // Only "contact moved" counts. Header lines with unreadable values are still taken as
        // header lines.
        QCOMPARE(edited.skippedLines, 1);

        const ResultsDocument bare = readResultsDocument({QStringLiteral("0.1 3.0"), QStringLiteral("0.2 2.9")}, c);
        QVERIFY(bare.objectName.isEmpty());
        QCOMPARE(bare.measurements.size(), 2);
        QCOMPARE(readResultsDocument({}, c).measurements.size(), 0);
    }
};

QTEST_GUILESS_MAIN(ResultsDocumentTest)
#include "tst_results_document.moc"
