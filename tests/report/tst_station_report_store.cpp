#include "report/report_fixture.h"
#include "store/postgres_fixture.h"
#include "store/store_fixture.h"

#include "report/StoreListing.h"

#include "analysis/AnalysisTexts.h"
#include "analysis/SelfDischargeFigures.h"
#include "analysis/SelfDischargeSeries.h"
#include "results/ResultsLines.h"
#include "store/StationStore.h"
#include "store/StoreReader.h"
#include "support/ProgramRun.h"

#include "base/TextFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace reportfixture;

namespace {

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A test a station fed its store with, one measurement a minute from 12.8 V, losing
// `millivoltsPerMinute`.
struct FedTest {
    QString objectName;
    QDateTime startedUtc;
    int measurements = 0;
    double millivoltsPerMinute = 0.0;

    double volts(int i) const { return 12.8 - millivoltsPerMinute * 0.001 * i; }
    long double days(int i) const { return (long double)(i)*468750.0L / TicksPerDay; }
};

QUuid feed(StationStore &store, const FedTest &test, const QString &resultsFile)
{
    TestStart start;
    start.objectName = test.objectName;
    start.taskText = QStringLiteral("Саморазряд до 10,5В или 30сут");
    start.resultsFilePath = resultsFile;
    start.startedUtc = test.startedUtc;
    const QUuid id = store.testStarted(start);
    for (int i = 0; i < test.measurements; ++i)
        store.measurementTaken({quint16(i + 1), test.days(i), test.volts(i), test.startedUtc.addSecs(60 * i)});
    store.testEnded(test.startedUtc.addSecs(60 * test.measurements), EndReason::Instrument);
    return id;
}

// The line of a listing that names the test.
QString rowOf(const QString &listing, const QUuid &id)
{
    for (const QString &line : listing.split(u'\n')) {
        if (line.startsWith(id.toString(QUuid::WithoutBraces)))
            return line;
    }
    return {};
}

const QDateTime November = QDateTime(QDate(2026, 11, 20), QTime(9, 0), Qt::UTC);
const QDateTime December = QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);

} // namespace

// station-report --list and --test: the lab's view of the stations' store.
class StationReportStoreTest : public QObject {
    Q_OBJECT

    QString m_program;
    QTemporaryDir m_station; // a station's directory with its archive and Station.ini
    QString m_relaxingArchive; // another station's, with one long test
    QUuid m_falling; // 1 mV a minute: БРАК
    QUuid m_steady; // ГОДЕН
    QUuid m_short; // too few measurements for a rate
    QUuid m_relaxing; // three days of a cell that relaxes, then loses steadily

private slots:
    void initTestCase()
    {
        m_program = builtProgram("src/station-report");
        if (m_program.isEmpty())
            QFAIL("build the station-report target first (STATION_BINARY_DIR names the build)");
        QLocale::setDefault(russian());
        {
            QSettings ini(m_station.filePath(QStringLiteral("Station.ini")), QSettings::IniFormat);
            ini.setValue(QStringLiteral("station/name"), QStringLiteral("Стенд 3"));
        }
        StationStore store(loadStoreSettings(m_station.path()));
        m_falling = feed(store, {QStringLiteral("АКБ №117"), November, 40, 1.0}, QStringLiteral("117.txt"));
        m_steady = feed(store, {QStringLiteral("АКБ №118"), December, 40, 0.0}, QStringLiteral("118.txt"));
        m_short = feed(store, {QStringLiteral("Элемент 5"), December.addDays(1), 3, 0.0}, QStringLiteral("5.txt"));

        QTemporaryDir relaxing;
        m_relaxingArchive = QDir(m_station.path()).filePath(QStringLiteral("relaxing.sqlite"));
        StoreSettings settings = storetest::stationSettings(relaxing.path());
        settings.archivePath = m_relaxingArchive;
        StationStore other(settings);
        TestStart start{{}, QStringLiteral("Элемент 6"), QStringLiteral("Саморазряд до 10,5В или 30сут"),
            QStringLiteral("6.txt"), November};
        m_relaxing = other.testStarted(start);
        quint32 noise = 17;
        for (int i = 0; i < 3 * 1440; ++i) {
            const long double days = (long double)(i)*468750.0L / TicksPerDay;
            noise = noise * 1664525u + 1013904223u;
            const double volts = 12.6 - 0.004 * double(days) - 0.003 * (1.0 - std::exp(-double(days) / 0.5)) +
                (double(noise >> 8) / double(1u << 24) - 0.5) * 0.001;
            other.measurementTaken({quint16(i + 1), days, volts, November.addSecs(60 * i)});
        }
    }

    // --list reads a test only from where the analysis window can begin: the rate and the
    // verdict are still those of the whole test, whatever the window.
    void listedFiguresAreTheWholeTests_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("value");
        QTest::newRow("the last quarter") << int(WindowMode::LastQuarter) << 0.0;
        QTest::newRow("the last 6 hours") << int(WindowMode::LastHours) << 6.0;
        QTest::newRow("the last day") << int(WindowMode::LastDays) << 1.0;
        QTest::newRow("longer than the test") << int(WindowMode::LastDays) << 100.0;
        QTest::newRow("from day 1.5") << int(WindowMode::FromDay) << 1.5;
        QTest::newRow("after the last measurement") << int(WindowMode::FromDay) << 10.0;
        QTest::newRow("hours that are no number") << int(WindowMode::LastHours) << std::nan("");
    }
    void listedFiguresAreTheWholeTests()
    {
        QFETCH(int, mode);
        QFETCH(double, value);
        AnalysisSettings settings;
        settings.window = {WindowMode(mode), value};
        StoreReader reader(m_relaxingArchive);
        QString error;
        QVERIFY2(reader.open(&error), qPrintable(error));
        const auto listed = reader.listTests({}, &error, analysisFigureSource(settings, russian()));
        QVERIFY2(listed && listed->size() == 1, qPrintable(error));

        const auto whole = reader.readTest(m_relaxing, &error);
        QVERIFY2(whole && whole->measurements.size() == 3 * 1440, qPrintable(error));
        QList<Measurement> measurements;
        for (const StoredMeasurement &measurement : whole->measurements)
            measurements.append({measurement.days, measurement.volts});
        SelfDischargeSeries series(settings.window);
        series.setMeasurements(measurements);
        const AnalysisFigures figures = computeFigures(series, AnalysisResult{}, TestContext{}, settings);
        const QString rate =
            figures.windowSlopeMillivoltsPerDay ? windowSlopeText(figures, russian()) : QStringLiteral("—");
        QCOMPARE(listed->at(0).figures.value(0).text, rate);
        const Verdict band = figures.windowSlopeMillivoltsPerDay
            ? judgeRate(*figures.windowSlopeMillivoltsPerDay, settings.limits)
            : Verdict::NoData;
        QCOMPARE(listed->at(0).figures.value(1).text,
            band == Verdict::NoData ? verdictText(band) : QStringLiteral("предварительно: ") + verdictText(band));
    }

    // Every test with its station, start, length, count, U₀, U, rate and verdict; by start time.
    void listsTheArchiveOfTheCurrentDirectory()
    {
        const ProgramRun run = runReport({QStringLiteral("--list")}, m_station.path());
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);
        QVERIFY2(lines[0].startsWith(QStringLiteral("Испытание")), qPrintable(lines[0]));
        QVERIFY(lines[1].startsWith(m_falling.toString(QUuid::WithoutBraces)));
        QVERIFY(lines[3].startsWith(m_short.toString(QUuid::WithoutBraces)));
        QCOMPARE(lines[4], QStringLiteral("Испытаний: 3"));

        const QString falling = rowOf(run.out, m_falling);
        const QString start = russian().toString(November.toLocalTime(), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        for (const QString &part : {QStringLiteral("АКБ №117"), QStringLiteral("Стенд 3"), start,
                 QStringLiteral("39 мин 00 с"), QStringLiteral(" 40 "), QStringLiteral("12,800"),
                 QStringLiteral("12,761"), QStringLiteral("440,00 мВ/сут"), QStringLiteral("предварительно: БРАК")})
            QVERIFY2(falling.contains(part), qPrintable(falling + " lacks " + part));
        QVERIFY2(rowOf(run.out, m_steady).simplified().endsWith(QStringLiteral("ГОДЕН 2 / 5")),
            qPrintable(rowOf(run.out, m_steady)));
        const QString tooShort = rowOf(run.out, m_short);
        QVERIFY2(tooShort.simplified().endsWith(QStringLiteral("нет данных 2 / 5")) &&
                tooShort.contains(QStringLiteral(" — ")),
            qPrintable(tooShort));
        // The columns line up under their captions.
        QCOMPARE(lines[1].indexOf(QStringLiteral("АКБ")), lines[0].indexOf(QStringLiteral("Объект")));
    }

    // A station that kept its figures is listed with them, under its own limits, whatever
    // this directory's Station.ini says; a test stored before stations kept figures is
    // computed here, under the limits of that Station.ini.
    void listsEachStationsOwnFigures()
    {
        QTemporaryDir folder;
        const StoreSettings settings = storetest::stationSettings(folder.path());
        QUuid judged;
        QUuid older;
        {
            StationStore store(settings);
            older = feed(store, {QStringLiteral("Элемент 7"), November, 40, 0.002}, QStringLiteral("7.txt"));
            const FedTest test{QStringLiteral("Элемент 8"), December, 40, 0.0};
            judged = store.testStarted({{}, test.objectName, {}, QStringLiteral("8.txt"), test.startedUtc});
            for (int i = 0; i < test.measurements; ++i)
                store.measurementTaken({quint16(i + 1), test.days(i), test.volts(i), test.startedUtc.addSecs(60 * i)});
            TestFigures figures;
            figures.passLimit = 3.0;
            figures.warningLimit = 8.0;
            figures.rate = 3.5;
            figures.rateLow = 3.2;
            figures.rateHigh = 3.8;
            figures.verdict = StoredVerdict::Warning;
            figures.final = true;
            figures.finalAtDays = 0.02;
            store.figuresComputed(figures);
            store.testEnded(December.addDays(1), EndReason::Instrument);
        }
        AnalysisSettings strict;
        strict.limits = {1.0, 2.0};
        QVERIFY(strict.save(AnalysisSettings::pathIn(folder.path())));
        const ProgramRun run = runReport({QStringLiteral("--list"), QStringLiteral("--dir"), folder.path()});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        const QString own = rowOf(run.out, judged);
        for (const QString &part : {QStringLiteral("3,50 (3,20…3,80) мВ/сут"), QStringLiteral("окончательно: ВНИМАНИЕ"),
                 QStringLiteral("3 / 8")})
            QVERIFY2(own.contains(part), qPrintable(own + " lacks " + part));
        const QString computed = rowOf(run.out, older);
        for (const QString &part :
            {QStringLiteral("2,8800 мВ/сут"), QStringLiteral("предварительно: БРАК"), QStringLiteral("1 / 2")})
            QVERIFY2(computed.contains(part), qPrintable(computed + " lacks " + part));
        QVERIFY(run.out.startsWith(QStringLiteral("Испытание")));
        QVERIFY(run.out.split(u'\n').first().endsWith(QStringLiteral("Пределы, мВ/сут")));
    }

    void filters_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QList<QUuid>>("listed");
        QTest::newRow("part of the Object, any case")
            << QStringList{"--object", "акб"} << QList<QUuid>{m_falling, m_steady};
        QTest::newRow("since a day") << QStringList{"--since", "2026-12-01"} << QList<QUuid>{m_steady, m_short};
        QTest::newRow("since, Russian notation") << QStringList{"--since", "02.12.2026"} << QList<QUuid>{m_short};
        QTest::newRow("both") << QStringList{"--object", "№11", "--since", "2026-11-01"}
                              << QList<QUuid>{m_falling, m_steady};
        QTest::newRow("nothing") << QStringList{"--object", "Cell"} << QList<QUuid>{};
    }
    void filters()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QList<QUuid>, listed);
        const ProgramRun run = runReport(QStringList{"--list", "--dir", m_station.path()} + arguments);
        QCOMPARE(run.exitCode, 0);
        QList<QUuid> found;
        for (const QUuid &id : {m_falling, m_steady, m_short})
            if (!rowOf(run.out, id).isEmpty())
                found.append(id);
        QCOMPARE(found, listed);
        QVERIFY(run.out.contains(QStringLiteral("Испытаний: %1").arg(listed.size())));
    }

    // One test from the store is the results file the station wrote, byte for byte:
    // the JSON names that file's SHA-256, and the CSV holds its measurements.
    void exportsAStoredTestAsItsResultsFile()
    {
        QTemporaryDir folder;
        const QDateTime startedUtc = QDateTime(QDate(2026, 11, 30), QTime(9, 15, 30, 250), Qt::UTC);
        const QString results = folder.filePath(QStringLiteral("117.txt"));
        QStringList lines = headerLines(QStringLiteral("АКБ №117"), QStringLiteral("10,5"), QStringLiteral("30"),
            QStringLiteral("сут"), startedUtc.toLocalTime(), russian());
        FedTest test{QStringLiteral("АКБ №117"), startedUtc, 30, 1.0};
        for (int i = 0; i < test.measurements; ++i)
            lines.append(measurementLine(test.days(i), test.volts(i), russian()));
        QVERIFY(textfile::writeLines(results, lines));
        QUuid id;
        {
            StoreSettings settings = storetest::stationSettings(folder.path());
            StationStore store(settings);
            TestStart start{{}, test.objectName, lines[1], results, startedUtc};
            id = store.testStarted(start);
            for (int i = 0; i < test.measurements; ++i)
                store.measurementTaken({quint16(i + 1), test.days(i), test.volts(i), startedUtc.addSecs(60 * i)});
            store.testEnded(startedUtc.addDays(1), EndReason::Stop);
        }

        const QString csv = folder.filePath(QStringLiteral("stored.csv"));
        const QString json = folder.filePath(QStringLiteral("stored.json"));
        const QString pdf = folder.filePath(QStringLiteral("stored.pdf"));
        const ProgramRun run = runReport({"--test", id.toString(), "--store", folder.filePath("archive.sqlite"),
            "--locale", "ru_RU", "--csv", csv, "--json", json, "--pdf", pdf});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        const QJsonObject metadata = QJsonDocument::fromJson(readBytes(json)).object();
        const QJsonObject file = metadata["resultsFile"].toObject();
        QCOMPARE(file["name"].toString(), QStringLiteral("117.txt"));
        QCOMPARE(file["sha256"].toString().toLatin1(),
            QCryptographicHash::hash(readBytes(results), QCryptographicHash::Sha256).toHex());
        QCOMPARE(metadata["object"].toString(), QStringLiteral("АКБ №117"));
        QCOMPARE(metadata["measurementCount"].toInt(), 30);
        QVERIFY2(!metadata["interruption"].isNull(), "STOP's moment comes from the store");
        const QList<QByteArray> rows = readBytes(csv).split('\n');
        QCOMPARE(rows.size(), 1 + 30 + 1);
        QVERIFY2(rows[1].startsWith("0,0,12.8,2026-11-30T"), rows[1].constData());
        QVERIFY2(rows[30].startsWith("1740,"), rows[30].constData());
        QVERIFY(readBytes(pdf).startsWith("%PDF-"));
    }

    // The lab's database lists the tests of every station that feeds it.
    void listsEveryStationOfTheLabDatabase()
    {
        const QString unavailable = pgtest::TemporaryPostgres::unavailableReason();
        if (!unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        pgtest::TemporaryPostgres server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        server.usePassFile();
        QVERIFY(server.createRole(QStringLiteral("lab_owner"), QStringLiteral("owner-password")));
        QVERIFY(server.createDatabase(QStringLiteral("lab"), QStringLiteral("lab_owner")));
        const QString url = server.url(QStringLiteral("lab_owner"), QStringLiteral("lab"));
        QList<QUuid> ids;
        for (const QString &station : {QStringLiteral("Стенд 1"), QStringLiteral("Стенд 2")}) {
            QTemporaryDir directory;
            StationStore store(storetest::stationSettings(directory.path(), url, station));
            ids.append(feed(store, {QStringLiteral("АКБ ") + station, December, 20, 0.5}, QStringLiteral("x.txt")));
            QTRY_COMPARE_WITH_TIMEOUT(storeLabelText(store.status()), QStringLiteral("База: на связи"), 60000);
        }
        const ProgramRun run = runReport({"--list", "--store", url});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(rowOf(run.out, ids[0]).contains(QStringLiteral("Стенд 1")), qPrintable(run.out));
        QVERIFY2(rowOf(run.out, ids[1]).contains(QStringLiteral("Стенд 2")), qPrintable(run.out));
        QVERIFY2(rowOf(run.out, ids[1]).contains(QStringLiteral("720,00 мВ/сут")), qPrintable(run.out));
        const QString csv = QDir(m_station.path()).filePath(QStringLiteral("lab.csv"));
        QCOMPARE(
            runReport({"--test", ids[1].toString(QUuid::WithoutBraces), "--store", url, "--csv", csv}).exitCode, 0);
        QCOMPARE(readBytes(csv).count('\n'), 21);
    }

    void exitCodes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QTest::newRow("--list and --test")
            << QStringList{"--list", "--test", id, "--csv", "@/a.csv"} << 2 << "не задаются вместе";
        QTest::newRow("--list writes no file")
            << QStringList{"--list", "--csv", "@/a.csv"} << 2 << "--list не записывает";
        QTest::newRow("a results file beside --list")
            << QStringList{"--list", "@/117.txt"} << 2 << "не задаётся вместе";
        QTest::newRow("--test without an output") << QStringList{"--test", id} << 2 << "не задан ни один выходной файл";
        QTest::newRow("--object with --test")
            << QStringList{"--test", id, "--object", "A", "--csv", "@/a.csv"} << 2 << "только с --list";
        QTest::newRow("--store with a results file")
            << QStringList{"@/117.txt", "--store", "@/archive.sqlite", "--csv", "@/a.csv"} << 2
            << "--store только с --list или --test";
        QTest::newRow("not a day") << QStringList{"--list", "--since", "30.02.2026"} << 2 << "неверная дата";
        QTest::newRow("not a test's id") << QStringList{"--test", "117", "--csv", "@/a.csv"} << 2
                                         << "неверный номер испытания";
        QTest::newRow("no such station directory")
            << QStringList{"--list", "--dir", "@/nowhere"} << 2 << "каталог станции";
        QTest::newRow("no such test") << QStringList{"--test", id, "--csv", "@/a.csv"} << 1
                                      << "Испытания " + id + " нет";
        QTest::newRow("no archive") << QStringList{"--list", "--store", "@/missing.sqlite"} << 1 << "не открыто";
        QTest::newRow("not an archive") << QStringList{"--list", "--store", "@/Station.ini"} << 1 << "не открыто";
        QTest::newRow("a password in the address")
            << QStringList{"--list", "--store", "postgresql://lab:secret@127.0.0.1/lab"} << 1 << "pgpass";
        QTest::newRow("nobody at the address")
            << QStringList{"--list", "--store", "postgresql://lab@127.0.0.1:1/lab"} << 1 << "lab@127.0.0.1:1/lab";
    }
    void exitCodes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        for (QString &argument : arguments)
            if (argument.startsWith(u'@'))
                argument = m_station.path() + argument.mid(1);
        const ProgramRun run = runReport(arguments, m_station.path());
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.endsWith(u'\n') && run.err.count(u'\n') == 1, qPrintable(run.err));
        QVERIFY2(run.err.contains(says), qPrintable(run.err));
        QVERIFY(!run.err.contains(QStringLiteral("secret")));
        QVERIFY(!QFile::exists(m_station.filePath(QStringLiteral("a.csv"))));
    }

private:
    ProgramRun runReport(const QStringList &arguments, const QString &workingDirectory = QString()) const
    {
        // Numbers and dates as a Russian station shows them: the program's choice without a language.
        ProgramSetup setup;
        setup.environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        setup.environment.remove(QStringLiteral("LANGUAGE"));
        setup.workingDirectory = workingDirectory;
        return runProgram(m_program, arguments, setup);
    }
};

QTEST_GUILESS_MAIN(StationReportStoreTest)
#include "tst_station_report_store.moc"
