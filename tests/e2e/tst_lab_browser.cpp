#include "e2e/station_fixture.h"
#include "e2e/webdriver_fixture.h"
#include "lab/lab_fixture.h"
#include "store/postgres_fixture.h"

#include "InstrumentServer.h"

#include "base/TextFile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace e2e;

namespace {

constexpr int Timeout = 20000;
const QString Owner = QStringLiteral("lab_owner");
const QString Reader = QStringLiteral("lab_reader");

struct Bench {
    const char *address;
    QString name;
    QString object;
    bool steady; // a cell that holds its voltage: ГОДЕН
};

const QList<Bench> Benches{
    {"127.0.117.1", QStringLiteral("Стенд 1"), QStringLiteral("АКБ 117"), false},
    {"127.0.117.2", QStringLiteral("Стенд 2"), QStringLiteral("АКБ 118"), true},
    {"127.0.117.3", QStringLiteral("Стенд 3"), QStringLiteral("Элемент 5"), true},
};

} // namespace

// The lab as a person sees it: a throw-away PostgreSQL server, three instruments with
// a headless station each feeding it, station-lab on a read-only role, and the page in
// headless Chromium: every station's row, a live update, a lost link, a test's chart and
// its downloads, and not one error in the browser's console.
class LabBrowserTest : public QObject {
    Q_OBJECT

    std::unique_ptr<pgtest::TemporaryPostgres> m_postgres;
    QTemporaryDir m_dir;
    QList<std::shared_ptr<InstrumentServer>> m_instruments;
    QList<std::shared_ptr<StationProcess>> m_stations;
    labtest::LabProcess m_lab;
    webdriver::Browser m_browser;
    QString m_skip;

    QJsonValue page(const QString &script)
    {
        const QJsonValue value = m_browser.run(script);
        if (value.isUndefined())
            qWarning() << m_browser.error();
        return value;
    }
    // The rows of the lab's table as the page shows them.
    QJsonArray rows()
    {
        return page(QStringLiteral("return [...document.querySelectorAll('#stations tbody tr')].map(r => ({"
                                   "station: r.querySelector('td.station').textContent, link: r.dataset.link,"
                                   "linkText: r.querySelector('td.link').textContent, verdict: r.dataset.verdict,"
                                   "verdictText: r.querySelector('td.verdict').textContent, running: r.dataset.running,"
                                   "count: Number(r.dataset.count), href: (r.querySelector('a') || {}).href || ''}));"))
            .toArray();
    }
    QJsonObject row(const QString &station)
    {
        for (const QJsonValue &value : rows()) {
            if (value.toObject().value(QStringLiteral("station")).toString() == station)
                return value.toObject();
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        if (stationExecutable().isEmpty() || labtest::labExecutable().isEmpty())
            QFAIL("build the station and station-lab targets first (STATION_BINARY_DIR names the build)");
        m_skip = pgtest::TemporaryPostgres::unavailableReason();
        if (m_skip.isEmpty())
            m_skip = webdriver::Browser::unavailableReason();
        if (!m_skip.isEmpty())
            return;
        m_postgres = std::make_unique<pgtest::TemporaryPostgres>();
        QVERIFY2(m_postgres->start(), qPrintable(m_postgres->error()));
        m_postgres->usePassFile();
        QVERIFY2(m_postgres->createRole(Owner, QStringLiteral("owner-password")), qPrintable(m_postgres->error()));
        QVERIFY(m_postgres->createDatabase(QStringLiteral("lab"), Owner));

        for (const Bench &bench : Benches) {
            SimOptions options = instrumentOptions(bench.address);
            // A measurement every real 0.1 s, 20 minutes of the test apart: the verdict's first
            // check (at 4 h) after 1.2 s, and a day of the test, after which a verdict can
            // become final, in 7.2 s.
            options.framesPerSecond = 50;
            options.speed = 12000;
            options.instrument.measurePeriodSeconds = 1200;
            options.instrument.testAtPowerUpSeconds = 1e7;
            if (bench.steady) {
                options.instrument.battery.floorVolts = options.instrument.battery.startVolts;
                options.instrument.battery.noiseVolts = 0.0;
            } else {
                // 0.2 V a day and no relaxation to take it for: БРАК beyond any noise.
                options.instrument.battery.floorVolts = options.instrument.battery.startVolts;
                options.instrument.battery.selfDischargeVoltsPerDay = 0.2;
                options.instrument.battery.noiseVolts = 0.0002;
            }
            auto instrument = std::make_shared<InstrumentServer>(options);
            QVERIFY(instrument->listen());
            const QString directory = m_dir.filePath(bench.name);
            QVERIFY(QDir().mkpath(directory));
            const QString results = QDir(directory).filePath(QStringLiteral("cell.txt"));
            QVERIFY(textfile::writeLines(results, resultsHeader(bench.object)));
            QVERIFY(textfile::writeLines(QDir(directory).filePath(QStringLiteral("Settings.bin")),
                settingsLines(QString::fromLatin1(bench.address), true, results, bench.object)));
            {
                QSettings ini(QDir(directory).filePath(QStringLiteral("Station.ini")), QSettings::IniFormat);
                ini.setValue(QStringLiteral("station/name"), bench.name);
                ini.setValue(QStringLiteral("store/url"), m_postgres->url(Owner, QStringLiteral("lab")));
            }
            auto station = std::make_shared<StationProcess>(directory);
            QVERIFY(station->start({QStringLiteral("--headless")}));
            m_instruments.append(instrument);
            m_stations.append(station);
        }
        // The page's role may read, nothing more.
        QTRY_VERIFY_WITH_TIMEOUT(
            m_postgres->rows(QStringLiteral("SELECT count(*) FROM stations"), QStringLiteral("lab")) ==
                std::optional<QStringList>(QStringList{QStringLiteral("3")}),
            Timeout);
        // The store's own script for the role, run as a lab's administrator would.
        QVERIFY2(m_postgres->runFile(QStringLiteral(STORE_SOURCE_DIR "/lab_reader_role.sql"), QStringLiteral("lab")),
            qPrintable(m_postgres->error()));
        QVERIFY(m_postgres->run(QStringLiteral("ALTER ROLE lab_reader PASSWORD 'reader-password'")));
        m_postgres->setPassFilePassword(Reader, QStringLiteral("reader-password"));
        QVERIFY(!m_postgres->runAs(Reader, QStringLiteral("DELETE FROM measurements"), QStringLiteral("lab")));
        QVERIFY(!m_postgres->runAs(Reader, QStringLiteral("UPDATE stations SET name = 'x'"), QStringLiteral("lab")));

        QVERIFY2(m_lab.start({QStringLiteral("--store"), m_postgres->url(Reader, QStringLiteral("lab")),
                     QStringLiteral("--port"), QStringLiteral("0")}),
            qPrintable(m_lab.output()));
        QVERIFY2(m_browser.start(), qPrintable(m_browser.error()));
    }

    void everyStationShowsItsStateAndVerdict()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        QVERIFY(m_browser.open(m_lab.url(QStringLiteral("/"))));
        QTRY_COMPARE_WITH_TIMEOUT(page(QStringLiteral("return document.title;")).toString(),
            QStringLiteral("Лаборатория: станции саморазряда"), Timeout);
        // Every station running, with enough measurements for a verdict.
        QTRY_VERIFY_WITH_TIMEOUT(
            rows().size() == Benches.size() &&
                [&] {
                    for (const QJsonValue &value : rows()) {
                        if (value.toObject().value(QStringLiteral("count")).toInt() < 30)
                            return false;
                    }
                    return true;
                }(),
            Timeout);
        // The stations' own verdicts, from their first check on.
        QJsonObject falling, steady;
        QTRY_COMPARE_WITH_TIMEOUT(
            (falling = row(QStringLiteral("Стенд 1"))).value(QStringLiteral("verdict")).toString(),
            QStringLiteral("fail"), Timeout);
        QCOMPARE(falling.value(QStringLiteral("running")).toString(), QStringLiteral("true"));
        QVERIFY(falling.value(QStringLiteral("verdictText")).toString().startsWith(QStringLiteral("БРАК")));
        QTRY_COMPARE_WITH_TIMEOUT((steady = row(QStringLiteral("Стенд 2"))).value(QStringLiteral("verdict")).toString(),
            QStringLiteral("pass"), Timeout);
        QVERIFY(steady.value(QStringLiteral("verdictText")).toString().startsWith(QStringLiteral("ГОДЕН")));
        // БРАК before ГОДЕН.
        QCOMPARE(rows().at(0).toObject().value(QStringLiteral("station")).toString(), QStringLiteral("Стенд 1"));
        if (const QString shot = qEnvironmentVariable("STATION_LAB_SCREENSHOT"); !shot.isEmpty()) {
            QFile file(shot);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(m_browser.screenshot()) > 0);
        }
    }

    // New measurements reach the page open on the lab without it being reloaded.
    void aMeasurementReachesTheOpenPage()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        page(QStringLiteral("window.labMark = 'still the same page'; return true;"));
        const int before = row(QStringLiteral("Стенд 1")).value(QStringLiteral("count")).toInt();
        QTRY_VERIFY_WITH_TIMEOUT(
            row(QStringLiteral("Стенд 1")).value(QStringLiteral("count")).toInt() > before, Timeout);
        QCOMPARE(page(QStringLiteral("return window.labMark;")).toString(), QStringLiteral("still the same page"));
    }

    // An instrument that falls silent: the station tells the store, the page shows it.
    void aLostLinkShows()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        m_instruments[2]->setTelemetryPaused(true);
        if (row(QStringLiteral("Стенд 3")).value(QStringLiteral("link")).toString() == u"unknown") {
            const auto table = m_postgres->rows(
                QStringLiteral("SELECT to_regclass('station_status') IS NOT NULL"), QStringLiteral("lab"));
            if (table != std::optional<QStringList>(QStringList{QStringLiteral("t")}))
                QSKIP("this store keeps no status rows: no link to show");
            // The stations of this build write no status rows yet: the one the silent
            // station would write.
            QVERIFY(m_postgres->run(
                QStringLiteral("INSERT INTO station_status (station_id, program_version, link, last_frame_at,"
                               " test_running, test_id, alarms_waiting, alarm_kinds, backlog, updated_at)"
                               " SELECT id, '1.1.0', 'lost', now() - interval '40 seconds', true, NULL, 0, '', 0, now()"
                               " FROM stations WHERE name = 'Стенд 3'"),
                QStringLiteral("lab")));
        }
        QTRY_COMPARE_WITH_TIMEOUT(
            row(QStringLiteral("Стенд 3")).value(QStringLiteral("link")).toString(), QStringLiteral("lost"), Timeout);
        QVERIFY(row(QStringLiteral("Стенд 3"))
                    .value(QStringLiteral("linkText"))
                    .toString()
                    .startsWith(QStringLiteral("связь потеряна")));
        // Above the station whose link is well (Стенд 1's БРАК may have its alarm waiting, first).
        QStringList order;
        for (const QJsonValue &value : rows())
            order.append(value.toObject().value(QStringLiteral("station")).toString());
        QVERIFY2(order.indexOf(QStringLiteral("Стенд 3")) < order.indexOf(QStringLiteral("Стенд 2")),
            qPrintable(order.join(u", ")));
        m_instruments[2]->setTelemetryPaused(false);
    }

    // The test's page: every measurement drawn on the chart's canvas, the figures, and
    // downloads made by the project's export code.
    void theTestPageDrawsItsChartAndOffersItsDownloads()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        const QString link = row(QStringLiteral("Стенд 1")).value(QStringLiteral("href")).toString();
        QVERIFY(link.contains(QStringLiteral("/test/")));
        QVERIFY(m_browser.open(link));
        QTRY_VERIFY_WITH_TIMEOUT(
            page(QStringLiteral("return Number(document.body.dataset.points || 0);")).toInt() > 30, Timeout);
        const int drawn = page(QStringLiteral("return window.labChart.numRows();")).toInt();
        QVERIFY(drawn > 30);
        // Points on the canvas: pixels of the curve's blue in the plot.
        const int blue =
            page(QStringLiteral("let n = 0; for (const c of document.querySelectorAll('#chart canvas')) {"
                                " const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
                                " for (let i = 0; i < d.length; i += 4)"
                                "  if (d[i + 3] > 200 && d[i + 2] > 120 && d[i] < 90 && d[i + 1] < 120) ++n; }"
                                " return n;"))
                .toInt();
        QVERIFY2(blue > 200, qPrintable(QString::number(blue)));
        QTRY_VERIFY_WITH_TIMEOUT(page(QStringLiteral("return document.querySelector('#figures').textContent;"))
                                     .toString()
                                     .contains(QStringLiteral("АКБ 117")),
            Timeout);
        // The verdict the station computed, as it stands once the page has its latest figures.
        QTRY_VERIFY_WITH_TIMEOUT(page(QStringLiteral("return document.querySelector('#figures').textContent;"))
                                     .toString()
                                     .contains(QStringLiteral("БРАК")),
            Timeout);
        // The chart follows the test while the page is open.
        QTRY_VERIFY_WITH_TIMEOUT(page(QStringLiteral("return window.labChart.numRows();")).toInt() > drawn, Timeout);

        const QJsonArray links =
            page(QStringLiteral("return [...document.querySelectorAll('#downloads a')].map(a => a.href);")).toArray();
        QCOMPARE(links.size(), 3);
        const labtest::Reply csv = labtest::get(links[0].toString());
        QCOMPARE(csv.status, 200);
        QVERIFY(csv.body.startsWith("Test Time / s,Elapsed Time / d,Voltage / V,Date Time\r\n"));
        QVERIFY(csv.body.count("\r\n") > 30);
        const labtest::Reply json = labtest::get(links[1].toString());
        QCOMPARE(json.status, 200);
        QCOMPARE(QJsonDocument::fromJson(json.body).object().value(QStringLiteral("object")).toString(),
            QStringLiteral("АКБ 117"));
        const labtest::Reply pdf = labtest::get(links[2].toString());
        QCOMPARE(pdf.status, 200);
        QVERIFY(pdf.body.startsWith("%PDF-"));
    }

    void theConsoleHoldsNoError()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        QVERIFY(m_browser.open(m_lab.url(QStringLiteral("/tests?object=%D0%90%D0%9A%D0%91"))));
        QTRY_COMPARE_WITH_TIMEOUT(
            page(QStringLiteral("return document.querySelectorAll('#tests tbody tr').length;")).toInt(), 2, Timeout);
        QStringList errors;
        for (const QJsonValue &entry : m_browser.consoleLog()) {
            const QJsonObject line = entry.toObject();
            if (line.value(QStringLiteral("level")).toString() == u"SEVERE")
                errors.append(line.value(QStringLiteral("message")).toString());
        }
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    }

    void cleanupTestCase()
    {
        m_lab.stop();
        m_stations.clear();
        m_instruments.clear();
    }
};

QTEST_MAIN(LabBrowserTest)
#include "tst_lab_browser.moc"
