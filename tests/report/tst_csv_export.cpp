#include "report/report_fixture.h"
#include "support/SystemZone.h"

#include "report/CsvExport.h"
#include "report/ExportedTest.h"

#include "results/ResultsLines.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

#include <charconv>
#include <optional>

using namespace reportfixture;

namespace {

// Splits at line feeds, drops the empty piece after the last one and removes one CR per row. An
// empty last field is kept: "0,0,12.5," gives four fields. Quoted fields are not handled.
QList<QByteArrayList> rowsOf(const QByteArray &csv)
{
    QList<QByteArrayList> rows;
    for (const QByteArray &row : csv.split('\n'))
        if (!row.isEmpty())
            rows.append(row.chopped(row.endsWith('\r') ? 1 : 0).split(','));
    return rows;
}

// std::from_chars ignores the locale, and the text must be used up to its end, so "12.5x" is no
// number. Failure gives NaN, which differs from everything, itself included, so an unreadable
// field can never pass as equal.
double plainNumber(QByteArrayView text)
{
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() ? value : qQNaN();
}

// The number a measurement line's text holds, read without the station's reader.
double numberInLine(QString text)
{
    return plainNumber(text.replace(u',', u'.').toLatin1());
}

} // namespace

class CsvExportTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each data row, also after a failed one, so a default locale set by one row does
    // not reach the next.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // Whatever the locale of the machine that exports, the bytes are the same.
    void headerAndRowsAreExact_data()
    {
        QTest::addColumn<QString>("defaultLocale");
        QTest::newRow("German machine") << "de_DE";
        QTest::newRow("Russian machine") << "ru_RU";
        QTest::newRow("C") << "C";
    }

    void headerAndRowsAreExact()
    {
        QFETCH(QString, defaultLocale);
        QLocale::setDefault(QLocale(defaultLocale));
        // The log mixes three measurements with a line edited by hand and an interruption line;
        // the last two must give no row.
        const QStringList lines = header(QStringLiteral("АКБ №1"), QStringLiteral("30.03.2024 22:00:00")) +
            QStringList{line(0.00138889, 12.6), line(0.5, 12.3456), QStringLiteral("строка, правленная вручную"),
                line(10.00069444, -0.5), interruptionLine(QDateTime(QDate(2024, 4, 10), QTime(8, 0)), russian())};
        // Test time counts from the first measurement, not from the start: (0.5 - 0.00138889) *
        // 86400 = 43079.999904. The stamp counts from the start and is rounded to milliseconds:
        // 0.00138889 days is 120.000096 s, so 22:02:00.000. Twelve hours after 22:00 the clock
        // shows 11:00, because the hour from 2 to 3 was skipped that night. The voltage 12.3456
        // was already rounded to 12.346 in the log line.
        QCOMPARE(csvexport::csvText(recordOf(lines)),
            QByteArray("Test Time / s,Elapsed Time / d,Voltage / V,Date Time\r\n"
                       "0,0.00138889,12.6,2024-03-30T22:02:00.000+01:00\r\n"
                       "43079.999904,0.5,12.346,2024-03-31T11:00:00.000+02:00\r\n"
                       "863939.99952,10.00069444,-0.5,2024-04-09T23:01:00.000+02:00\r\n"));
    }

    // The operator's own layout: ";" between fields, "," in the numbers, the stamp's
    // point untouched; a locale with a decimal point has no layout of its own.
    void operatorsOwnLayout()
    {
        const QStringList lines = header(QStringLiteral("АКБ №1"), QStringLiteral("30.03.2024 22:00:00")) +
            QStringList{line(0.00138889, 12.6), line(0.5, 12.3456)};
        const csvexport::CsvLayout own = csvexport::CsvLayout::forLocale(russian());
        QCOMPARE(own, (csvexport::CsvLayout{';', ','}));
        QVERIFY(csvexport::CsvLayout::forLocale(QLocale(QLocale::English, QLocale::UnitedStates)).isDefault());
        QCOMPARE(csvexport::csvText(recordOf(lines), own),
            QByteArray("Test Time / s;Elapsed Time / d;Voltage / V;Date Time\r\n"
                       "0;0,00138889;12,6;2024-03-30T22:02:00.000+01:00\r\n"
                       "43079,999904;0,5;12,346;2024-03-31T11:00:00.000+02:00\r\n"));
    }

    // A damaged time of 1e308 days: its row keeps the file's numbers, its seconds stay
    // empty; the seconds count from the first measurement in time.
    void impossibleTimeWritesNoInfinity()
    {
        const QStringList lines{line(1, 12.5), line(0.5, 12.6), QStringLiteral("1e308 12.4")};
        const QByteArray csv = csvexport::csvText(recordOf(lines));
        QVERIFY(!csv.contains("inf") && !csv.contains("nan"));
        const QList<QByteArrayList> rows = rowsOf(csv);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[1][0], QByteArray("43200"));
        QCOMPARE(rows[2][0], QByteArray("0"));
        QCOMPARE(rows[3][0], QByteArray());
        QCOMPARE(rows[3][2], QByteArray("12.4"));
    }

    void withoutMeasurementsOnlyTheHeader()
    {
        const QByteArray csv =
            csvexport::csvText(recordOf(header(QStringLiteral("А"), QStringLiteral("30.03.2024 22:00:00"))));
        QCOMPARE(csv, QByteArray("Test Time / s,Elapsed Time / d,Voltage / V,Date Time\r\n"));
    }

    // No readable start: the rows keep their times and volts, the stamp stays empty.
    void withoutStartTheStampIsEmpty()
    {
        // There are no header lines here, so no start time can be found.
        const QStringList lines{line(0, 12.5), line(1, 12.25)};
        QCOMPARE(csvexport::csvText(recordOf(lines)),
            QByteArray("Test Time / s,Elapsed Time / d,Voltage / V,Date Time\r\n"
                       "0,0,12.5,\r\n"
                       "86400,1,12.25,\r\n"));
    }

    void numbersAreShortestAndPlain_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("three decimals") << 12.346 << QByteArray("12.346");
        QTest::newRow("half") << 0.5 << QByteArray("0.5");
        QTest::newRow("negative") << -0.001 << QByteArray("-0.001");
        QTest::newRow("zero") << 0.0 << QByteArray("0");
        QTest::newRow("small, no exponent") << 1e-9 << QByteArray("0.000000001");
        QTest::newRow("large, no exponent, no grouping") << 123456789012.0 << QByteArray("123456789012");
        QTest::newRow("eight decimals of days") << 10.00069444 << QByteArray("10.00069444");
        QTest::newRow("every digit a double needs") << 0.1 + 0.2 << QByteArray("0.30000000000000004");
        // No program reads "inf" or "nan" as a number: the field stays empty.
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << QByteArray();
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << QByteArray();
    }

    void numbersAreShortestAndPlain()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, text);
        QByteArray out;
        csvexport::appendNumber(out, value);
        QCOMPARE(out, text);
    }

    void secondsKeepMicroseconds_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("whole") << 43200.0 << QByteArray("43200");
        // The log holds days with eight decimals, so its smallest step is 0.00000001 * 86400 =
        // 0.000864 s. Six decimals of a second are enough to keep it.
        QTest::newRow("one step of the file's days") << 1e-8 * 86400 << QByteArray("0.000864");
        QTest::newRow("product noise rounded away") << 0.00069444 * 86400 << QByteArray("59.999616");
        QTest::newRow("negative") << -1.5 << QByteArray("-1.5");
        // At this size the value is written in its shortest form, still without an exponent.
        QTest::newRow("beyond microseconds: shortest") << 1e12 << QByteArray("1000000000000");
    }

    void secondsKeepMicroseconds()
    {
        QFETCH(double, seconds);
        QFETCH(QByteArray, text);
        QByteArray out;
        // The products in the rows carry binary rounding noise, which appendNumber would write out
        // in full; appendSeconds has to remove it.
        csvexport::appendSeconds(out, seconds);
        QCOMPARE(out, text);
    }

    // Every voltage and days value of the CSV reads back equal to the number the
    // results file's text holds, in any locale the station wrote it.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("fileLocale");
        QTest::newRow("Russian") << "ru_RU";
        QTest::newRow("German") << "de_DE";
        QTest::newRow("English") << "en_US";
    }

    void roundTrip()
    {
        QFETCH(QString, fileLocale);
        const QLocale locale(fileLocale);
        QStringList lines;
        for (int i = 0; i < 20000; ++i) {
            // Minutes for two weeks, then sparse to 700 days; volts over several ranges.
            const long double days = i < 20000 - 50 ? i / 1440.0L : 14 + (i - 19950) * 13.7L;
            const double volts = (i % 7 == 0 ? -1 : 1) * (i % 5 == 0 ? 600.0 : 3.0) * (1 - i / 40000.0);
            lines.append(measurementLine(days, volts, locale));
        }
        const ExportedTest record =
            makeExportedTest(resultsSourceFromLog(lines, QStringLiteral("r.txt")), locale, StationZone(berlin()));
        QCOMPARE(record.document.measurements.size(), lines.size());

        const QList<QByteArrayList> rows = rowsOf(csvexport::csvText(record));
        QCOMPARE(rows.size(), lines.size() + 1);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QStringList texts = lines[i].split(u' ');
            const QByteArrayList &row = rows[i + 1];
            QCOMPARE(row.size(), 4);
            if (plainNumber(row[1]) != numberInLine(texts[0]) || plainNumber(row[2]) != numberInLine(texts[1]))
                QFAIL(qPrintable(QStringLiteral("line %1 \"%2\" became %3,%4")
                                     .arg(i)
                                     .arg(lines[i], QString::fromLatin1(row[1]), QString::fromLatin1(row[2]))));
        }
    }

    // The clocks go forward and back inside a test: the stamps follow the offset,
    // the instants keep the elapsed time.
    void stampsAcrossDaylightSaving_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("stamps");
        QTest::newRow("clocks forward") << "31.03.2024 01:30:00"
                                        << QStringList{"2024-03-31T01:30:00.000+01:00", "2024-03-31T01:45:00.000+01:00",
                                               "2024-03-31T03:00:00.000+02:00", "2024-03-31T03:15:00.000+02:00",
                                               "2024-03-31T03:30:00.000+02:00"};
        // All five stamps lie before the change at 3:00 summer time, so the offset stays +02:00.
        QTest::newRow("clocks back") << "27.10.2024 01:30:00"
                                     << QStringList{"2024-10-27T01:30:00.000+02:00", "2024-10-27T01:45:00.000+02:00",
                                            "2024-10-27T02:00:00.000+02:00", "2024-10-27T02:15:00.000+02:00",
                                            "2024-10-27T02:30:00.000+02:00"};
        // 02:30 occurs twice that night. A start given as such a time is taken as the second one,
        // in winter time, hence +01:00 from the first stamp on.
        QTest::newRow("clocks back, the hour twice")
            << "27.10.2024 02:30:00"
            << QStringList{"2024-10-27T02:30:00.000+01:00", "2024-10-27T02:45:00.000+01:00",
                   "2024-10-27T03:00:00.000+01:00", "2024-10-27T03:15:00.000+01:00", "2024-10-27T03:30:00.000+01:00"};
    }

    void stampsAcrossDaylightSaving()
    {
        QFETCH(QString, start);
        QFETCH(QStringList, stamps);
        QStringList lines = header(QStringLiteral("А"), start);
        // A quarter of an hour is 1/96 day. Eight decimals of a day are off by at most 0.432 ms,
        // so the stamps still round to whole quarters.
        for (int quarter = 0; quarter < 5; ++quarter)
            lines.append(line(quarter / 96.0, 12.0));
        const QList<QByteArrayList> rows = rowsOf(csvexport::csvText(recordOf(lines)));
        QStringList got;
        for (qsizetype i = 1; i < rows.size(); ++i)
            got.append(QString::fromLatin1(rows[i][3]));
        QCOMPARE(got, stamps);
    }

    // An hour that crosses the change back, minute by minute: the stamps read back
    // as instants a minute apart, though the local times repeat.
    void stampsStayInOrderWhenTheClocksGoBack()
    {
        QStringList lines = header(QStringLiteral("А"), QStringLiteral("27.10.2024 01:30:00"));
        // Two hours from 01:30 summer time end at 02:30 winter time, so the local times from 02:00
        // to 02:30 appear twice and only the offset tells them apart.
        for (int minute = 0; minute <= 120; ++minute)
            lines.append(line(minute / 1440.0, 12.0));
        const QList<QByteArrayList> rows = rowsOf(csvexport::csvText(recordOf(lines)));
        QDateTime previous;
        for (qsizetype i = 1; i < rows.size(); ++i) {
            const QDateTime at = QDateTime::fromString(QString::fromLatin1(rows[i][3]), Qt::ISODateWithMs);
            QVERIFY2(at.isValid(), rows[i][3].constData());
            // The first stamp has none before it to compare with.
            if (previous.isValid())
                QCOMPARE(previous.msecsTo(at), 60000);
            previous = at;
        }
        // 121 measurements and the header. Without this count the loop would also pass on a CSV
        // that has no rows.
        QCOMPARE(rows.size(), 122);
    }

    // The station's own zone comes from the system (TZ included where the system
    // takes it from there), or is the one named; either way its summer time shows.
    void theStationsZone_data()
    {
        QTest::addColumn<bool>("system");
        QTest::newRow("the system's") << true;
        QTest::newRow("named (--time-zone)") << false;
    }
    void theStationsZone()
    {
        QFETCH(bool, system);
        std::optional<StationZone> zone;
        {
            const SystemZoneOverride berlin("Europe/Berlin");
            if (system && !berlin.took()) {
                QCOMPARE(StationZone::system().id(), QString::fromUtf8(QTimeZone::systemTimeZoneId()));
                QSKIP("the system's zone is Windows' own setting, not TZ: only its name is checked");
            }
            zone = system ? StationZone::system() : StationZone(QTimeZone("Europe/Berlin"));
        }
        const ExportedTest record =
            makeExportedTest(resultsSourceFromLog(header(QStringLiteral("А"), QStringLiteral("31.03.2024 01:30:00")) +
                                     QStringList{line(0, 12), line(1 / 24.0, 12)},
                                 QStringLiteral("r.txt")),
                russian(), *zone);
        QCOMPARE(zone->id(), QStringLiteral("Europe/Berlin"));
        const QList<QByteArrayList> rows = rowsOf(csvexport::csvText(record));
        QCOMPARE(rows[1][3], QByteArray("2024-03-31T01:30:00.000+01:00"));
        QCOMPARE(rows[2][3], QByteArray("2024-03-31T03:30:00.000+02:00"));
    }

    // The clock never jumps at the start: a start in the hour the clocks skip is
    // reported missing, not shifted.
    void aStartInTheSkippedHourIsMissing()
    {
        const ExportedTest record =
            recordOf(header(QStringLiteral("А"), QStringLiteral("31.03.2024 02:30:00")) + QStringList{line(0, 12)});
        QVERIFY(record.document.started);
        QVERIFY(!record.startUtc);
        QCOMPARE(rowsOf(csvexport::csvText(record))[1][3], QByteArray());
    }
};

QTEST_GUILESS_MAIN(CsvExportTest)
#include "tst_csv_export.moc"
