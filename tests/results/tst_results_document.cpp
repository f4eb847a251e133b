#include "results/ResultsDocument.h"
#include "results/ResultsLines.h"

#include <QTest>

class ResultsDocumentTest : public QObject {
    Q_OBJECT

private slots:
    // The one reading of a line, byte for byte, whatever the locale: a results file
    // travels between PCs.
    void readsMeasurementLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<double>("days");
        QTest::addColumn<double>("volts");

        QTest::newRow("comma") << "1,50000000 12,346" << true << 1.5 << 12.346;
        QTest::newRow("point") << "10.25000000 1.000" << true << 10.25 << 1.0;
        QTest::newRow("one of each") << "1,5 12.346" << true << 1.5 << 12.346;
        QTest::newRow("negative volts") << "2.00000000 -0.500" << true << 2.0 << -0.5;
        QTest::newRow("before the start") << "-5,00000000 3,000" << true << -5.0 << 3.0;
        QTest::newRow("a point is a decimal even where it groups") << "1.500 12.346" << true << 1.5 << 12.346;
        QTest::newRow("whole numbers, negative") << "-2 -12" << true << -2.0 << -12.0;
        QTest::newRow("leading zeros") << "007 0,5" << true << 7.0 << 0.5;
        QTest::newRow("the writer's exponent") << "1,234567890E+10 3,000" << true << 12345678900.0 << 3.0;
        QTest::newRow("huge but finite") << "1e308 2.0" << true << 1e308 << 2.0;
        QTest::newRow("correctly rounded") << "0,1000000000000000055511151231257827 1" << true << 0.1 << 1.0;
        QTest::newRow("a group separator is not a decimal") << "1.234,5 1,0" << false << 0.0 << 0.0;
        QTest::newRow("a blank groups") << "1 234,5 1,0" << false << 0.0 << 0.0;
        QTest::newRow("a no-break space groups") << "1\u00A0234,5 1,0" << false << 0.0 << 0.0;
        QTest::newRow("two separators") << "1,5,0 1,0" << false << 0.0 << 0.0;
        QTest::newRow("no digit after the separator") << "1, 2,0" << false << 0.0 << 0.0;
        QTest::newRow("no digit before the separator") << ",5 2,0" << false << 0.0 << 0.0;
        QTest::newRow("a plus") << "+1,0 2,0" << false << 0.0 << 0.0;
        QTest::newRow("a minus alone") << "- 2,0" << false << 0.0 << 0.0;
        QTest::newRow("two minuses") << "--1 2,0" << false << 0.0 << 0.0;
        QTest::newRow("a typographic minus") << "1,0 \u22122,0" << false << 0.0 << 0.0;
        QTest::newRow("an exponent without digits") << "1e 2,0" << false << 0.0 << 0.0;
        QTest::newRow("other digits") << "\u0661,0 2,0" << false << 0.0 << 0.0;
        QTest::newRow("two blanks") << "1.0  2.0" << false << 0.0 << 0.0;
        QTest::newRow("a leading blank") << " 1.0 2.0" << false << 0.0 << 0.0;
        QTest::newRow("a trailing blank") << "1.0 2.0 " << false << 0.0 << 0.0;
        QTest::newRow("a tab") << "1.0\t2.0" << false << 0.0 << 0.0;
        QTest::newRow("a unit") << "1.0 2.0V" << false << 0.0 << 0.0;
        QTest::newRow("one number") << "1.0" << false << 0.0 << 0.0;
        QTest::newRow("three numbers") << "1.0 2.0 3.0" << false << 0.0 << 0.0;
        QTest::newRow("not finite, as the writer writes it") << "1.0 INF" << false << 0.0 << 0.0;
        QTest::newRow("not a number") << "NAN 1.0" << false << 0.0 << 0.0;
        QTest::newRow("inf") << "1.0 inf" << false << 0.0 << 0.0;
        QTest::newRow("beyond a double") << "1e309 2.0" << false << 0.0 << 0.0;
        QTest::newRow("the column header") << columnHeader() << false << 0.0 << 0.0;
        QTest::newRow("STOP's line") << "Прервано пользователем: 05.03.2024 09:27:05" << false << 0.0 << 0.0;
        QTest::newRow("empty") << "" << false << 0.0 << 0.0;
    }

    void readsMeasurementLines()
    {
        QFETCH(QString, line);
        QFETCH(bool, reads);
        const QLocale saved;
        for (const char *name : {"C", "ru_RU", "en_US", "de_DE"}) {
            QLocale::setDefault(QLocale(QString::fromLatin1(name)));
            const auto measurement = readMeasurementLine(line);
            QLocale::setDefault(saved);
            QVERIFY2(measurement.has_value() == reads, name);
            if (reads) {
                QFETCH(double, days);
                QFETCH(double, volts);
                QCOMPARE(measurement->days, days);
                QCOMPARE(measurement->volts, volts);
            }
        }
    }

    // Every line the writer makes, in any locale, reads back to exactly what a line
    // written in any other locale reads back to.
    void whatTheWriterWritesReadsAlike()
    {
        const std::pair<long double, double> values[] = {{0.0L, 0.0}, {0.5L, 3.0}, {1.5L, 12.3456},
            {0.1234567849999999999L, 1.2344999999}, {1234.56789012345L, 370.0}, {2.0L, -0.5}};
        for (const auto &[days, volts] : values) {
            const auto expected = readMeasurementLine(measurementLine(days, volts, QLocale::c()));
            QVERIFY(expected);
            for (const char *name : {"ru_RU", "en_US", "de_DE", "fr_FR"}) {
                const QString line = measurementLine(days, volts, QLocale(QString::fromLatin1(name)));
                QCOMPARE(readMeasurementLine(line), expected);
            }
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
