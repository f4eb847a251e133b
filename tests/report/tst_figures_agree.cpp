#include "report/report_fixture.h"
#include "store/store_fixture.h"

#include "report/StoreListing.h"

#include "results/ResultsDocument.h"
#include "results/ResultsLog.h"
#include "station/LiveAnalysis.h"
#include "station/StoreFeed.h"
#include "store/StationStore.h"
#include "store/StoreReader.h"
#include "support/ProgramRun.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace reportfixture;

namespace {

constexpr int Timeout = 20000;

// A cell relaxing by `amplitudeMillivolts` with τ = 0.5 d on top of a loss of `k`
// mV/day, a measurement every 30 minutes with some noise, for `days`.
QStringList cellLog(double k, double amplitudeMillivolts, double days)
{
    QStringList lines = header(QStringLiteral("АКБ 7"), QStringLiteral("01.12.2026 9:00:00"));
    quint32 noise = 41;
    for (int i = 0; i * (30.0 / 1440.0) <= days; ++i) {
        const double t = i * 30.0 / 1440.0;
        noise = noise * 1664525u + 1013904223u;
        const double volts = 12.6 - k * 0.001 * t + amplitudeMillivolts * 0.001 * std::exp(-t / 0.5) +
            (double(noise >> 8) / double(1u << 24) - 0.5) * 0.0006;
        lines << line(t, volts);
    }
    return lines;
}

QJsonObject analysisIn(const QString &jsonPath)
{
    QFile file(jsonPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("analysis")).toObject();
}

QJsonValue number(const std::optional<double> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

} // namespace

// One test, three ways: the window's analysis of its log, station-report's of the
// results file the log is (under the Station.ini beside it) and of the test the
// station stored (under the rules it stored with its figures) give the same figures,
// and the store keeps the window's.
class FiguresAgreeTest : public QObject {
    Q_OBJECT

    QString m_program;

private slots:
    void initTestCase()
    {
        m_program = builtProgram(QStringLiteral("src/station-report"));
        if (m_program.isEmpty())
            QFAIL("build the station-report target first (STATION_BINARY_DIR names the build)");
        QLocale::setDefault(russian());
    }

    void sameFiguresEverywhere_data()
    {
        QTest::addColumn<double>("k");
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<double>("days");
        QTest::addColumn<double>("pass");
        QTest::addColumn<double>("warning");
        QTest::addColumn<double>("minimumDays");
        QTest::addColumn<double>("settlingHours");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<bool>("final");
        QTest::newRow("a good cell, final") << 0.8 << 10.0 << 4.0 << 2.0 << 5.0 << 1.0 << 0.0 << "pass" << true;
        QTest::newRow("a bad cell, final") << 9.0 << 5.0 << 3.0 << 2.0 << 5.0 << 1.0 << 0.0 << "fail" << true;
        QTest::newRow("the same bad cell under wider limits")
            << 9.0 << 5.0 << 3.0 << 5.0 << 20.0 << 1.0 << 0.0 << "warning" << true;
        QTest::newRow("not yet past its minimum test time")
            << 9.0 << 5.0 << 3.0 << 2.0 << 5.0 << 5.0 << 0.0 << "fail" << false;
        QTest::newRow("settling left out") << 3.0 << 20.0 << 3.0 << 2.0 << 5.0 << 1.0 << 12.0 << "warning" << false;
        QTest::newRow("limits that are no number")
            << 3.0 << 20.0 << 3.0 << std::nan("") << 5.0 << 1.0 << 0.0 << "none" << false;
    }
    void sameFiguresEverywhere()
    {
        QFETCH(double, k);
        QFETCH(double, amplitude);
        QFETCH(double, days);
        QFETCH(double, pass);
        QFETCH(double, warning);
        QFETCH(double, minimumDays);
        QFETCH(double, settlingHours);
        QFETCH(QString, verdict);
        QFETCH(bool, final);
        AnalysisSettings settings;
        settings.limits = {pass, warning};
        settings.minimumTestDays = minimumDays;
        settings.settlingHours = settlingHours;
        const QStringList lines = cellLog(k, amplitude, days);

        // The window.
        LineListLog log;
        log.setLines(lines);
        LiveAnalysis analysis(log, settings, nullptr, russian());
        analysis.reread();
        QTRY_VERIFY_WITH_TIMEOUT(analysis.figures().computed && !analysis.fitRunning(), Timeout);
        const AnalysisFigures window = analysis.figures();
        QVERIFY(window.rateMillivoltsPerDay && window.rateInterval);
        const TestFigures sent = storedFigures(window); // what the feed sends the store
        QCOMPARE(verdictKey(sent.verdict), verdict);
        QCOMPARE(window.verdictFinal, final);

        // The results file, with its station's Station.ini beside it; another directory's
        // limits are not its station's.
        QTemporaryDir station, elsewhere;
        QVERIFY(settings.save(AnalysisSettings::pathIn(station.path())));
        AnalysisSettings others;
        others.limits = {0.1, 0.2};
        others.minimumTestDays = 0.5;
        QVERIFY(others.save(AnalysisSettings::pathIn(elsewhere.path())));
        const QString results = writeResults(station.path(), QStringLiteral("r.txt"), lines);
        const QString fileJson = station.filePath(QStringLiteral("r.json"));
        ProgramRun run = runReport({results, QStringLiteral("--json"), fileJson}, elsewhere.path());
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        const QJsonObject fromFile = analysisIn(fileJson);
        QCOMPARE(fromFile.value(QStringLiteral("rateMillivoltsPerDay")), number(window.rateMillivoltsPerDay));
        QCOMPARE(fromFile.value(QStringLiteral("rateLowMillivoltsPerDay")), QJsonValue(window.rateInterval->low));
        QCOMPARE(fromFile.value(QStringLiteral("rateHighMillivoltsPerDay")), QJsonValue(window.rateInterval->high));
        QCOMPARE(fromFile.value(QStringLiteral("verdict")),
            verdict == u"none" ? QJsonValue(QJsonValue::Null) : QJsonValue(verdict));
        QCOMPARE(fromFile.value(QStringLiteral("verdictFinal")).toBool(), window.verdictFinal);
        QCOMPARE(fromFile.value(QStringLiteral("verdictFinalAtDays")),
            number(window.verdictFinal ? std::optional(window.verdictState.finalAtDays) : std::nullopt));
        QCOMPARE(fromFile.value(QStringLiteral("minimumTestDays")).toDouble(), minimumDays);
        QCOMPARE(fromFile.value(QStringLiteral("settlingHours")).toDouble(), settlingHours);

        // The station's store: the measurements and the window's figures as the feed sends them.
        QUuid id;
        const StoreSettings storeSettings = storetest::stationSettings(station.path());
        {
            StationStore store(storeSettings);
            id = store.testStarted(storetest::testStart(QStringLiteral("АКБ 7"), results));
            const ResultsDocument document = readResultsDocument(lines, russian());
            for (qsizetype i = 0; i < document.measurements.size(); ++i)
                store.measurementTaken({quint16(i + 1), document.measurements[i].days, document.measurements[i].volts,
                    QDateTime::currentDateTimeUtc()});
            store.figuresComputed(sent);
        }
        StoreReader reader(storeSettings.archivePath);
        QString error;
        QVERIFY2(reader.open(&error), qPrintable(error));
        const auto listed = reader.listTests({}, &error);
        QVERIFY2(listed && listed->size() == 1 && listed->at(0).storedFigures, qPrintable(error));
        TestFigures kept = *listed->at(0).storedFigures;
        kept.computedUtc = {};
        QCOMPARE(kept, sent);

        // The stored test, under the rules stored with it.
        const QString testJson = station.filePath(QStringLiteral("t.json"));
        run = runReport({QStringLiteral("--test"), id.toString(QUuid::WithoutBraces), QStringLiteral("--store"),
                            storeSettings.archivePath, QStringLiteral("--json"), testJson},
            elsewhere.path());
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        const QJsonObject fromStore = analysisIn(testJson);
        for (const QString &key : {QStringLiteral("rateMillivoltsPerDay"), QStringLiteral("rateLowMillivoltsPerDay"),
                 QStringLiteral("rateHighMillivoltsPerDay"), QStringLiteral("verdict"), QStringLiteral("verdictFinal"),
                 QStringLiteral("verdictFinalAtDays"), QStringLiteral("passLimitMillivoltsPerDay"),
                 QStringLiteral("warningLimitMillivoltsPerDay"), QStringLiteral("minimumTestDays"),
                 QStringLiteral("settlingHours"), QStringLiteral("model"), QStringLiteral("projectedRemainingDays")})
            QVERIFY2(fromStore.value(key) == fromFile.value(key), qPrintable(key));
    }

private:
    ProgramRun runReport(const QStringList &arguments, const QString &workingDirectory) const
    {
        ProgramSetup setup;
        setup.environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        setup.environment.remove(QStringLiteral("LANGUAGE"));
        setup.workingDirectory = workingDirectory;
        return runProgram(m_program, arguments, setup);
    }
};

QTEST_GUILESS_MAIN(FiguresAgreeTest)
#include "tst_figures_agree.moc"
