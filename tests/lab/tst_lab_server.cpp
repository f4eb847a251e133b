#include "lab/lab_fixture.h"
#include "store/store_fixture.h"

#include "lab/LabPassword.h"
#include "store/StationStore.h"
#include "store/StoreSettings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>

using namespace labtest;

using IniValues = QList<QPair<QString, QString>>;

namespace {

// Five hours of a measurement a minute: past the verdict's first check (4 h of test time).
constexpr int Measurements = 300;

QJsonObject jsonOf(const Reply &reply)
{
    return QJsonDocument::fromJson(reply.body).object();
}

void writeIni(const QString &path, const IniValues &values)
{
    QSettings ini(path, QSettings::IniFormat);
    for (const auto &[key, value] : values)
        ini.setValue(key, value);
}

bool openssl(const QStringList &arguments, const QString &directory)
{
    QProcess process;
    process.setWorkingDirectory(directory);
    process.start(QStringLiteral("openssl"), arguments);
    return process.waitForFinished(30000) && process.exitCode() == 0;
}

} // namespace

// station-lab over one station's archive: what every page and endpoint answers, what it
// refuses, who it lets in, and that what a station adds reaches an open page.
class LabServerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_station;
    StoreSettings m_settings;
    QUuid m_test;
    LabProcess m_lab;

    QString archive() const { return m_settings.archivePath; }

private slots:
    void initTestCase()
    {
        if (labExecutable().isEmpty())
            QFAIL("build the station-lab target first (STATION_BINARY_DIR names the build)");
        m_settings = storetest::stationSettings(m_station.path(), {}, QStringLiteral("Стенд \"7\""));
        {
            StationStore store(m_settings);
            m_test = store.testStarted(storetest::testStart(QStringLiteral("АКБ №117"), QStringLiteral("117.txt")));
            for (int i = 0; i < Measurements; ++i)
                store.measurementTaken(storetest::measurement(i));
        }
        QVERIFY2(m_lab.start({QStringLiteral("--store"), archive(), QStringLiteral("--port"), QStringLiteral("0")}),
            qPrintable(m_lab.output()));
        // The first read of the store is done when the station shows.
        QTRY_VERIFY_WITH_TIMEOUT(
            jsonOf(get(m_lab.url(QStringLiteral("/api/lab")))).value(QStringLiteral("stations")).toArray().size() == 1,
            10000);
    }

    // The lab: the station with its latest test, the figures computed here (the archive
    // keeps none of the station's), the most urgent first.
    void labListsTheStationWithItsTest()
    {
        const Reply reply = get(m_lab.url(QStringLiteral("/api/lab")));
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.headers.value("content-type"), QByteArray("application/json"));
        const QJsonObject lab = jsonOf(reply);
        QVERIFY(lab.value(QStringLiteral("storeOpen")).toBool());
        const QJsonObject station = lab.value(QStringLiteral("stations")).toArray().at(0).toObject();
        QCOMPARE(station.value(QStringLiteral("name")).toString(), QStringLiteral("Стенд \"7\""));
        QCOMPARE(station.value(QStringLiteral("link")).toString(), QStringLiteral("unknown"));
        QVERIFY(station.value(QStringLiteral("running")).toBool());
        const QJsonObject test = station.value(QStringLiteral("test")).toObject();
        QCOMPARE(test.value(QStringLiteral("id")).toString(), m_test.toString(QUuid::WithoutBraces));
        QCOMPARE(test.value(QStringLiteral("object")).toString(), QStringLiteral("АКБ №117"));
        QCOMPARE(test.value(QStringLiteral("measurements")).toInt(), Measurements);
        QCOMPARE(test.value(QStringLiteral("lastVolts")).toDouble(), storetest::voltsOf(Measurements - 1));
        const QJsonObject figures = station.value(QStringLiteral("figures")).toObject();
        // 1 mV a minute: 1,440 mV/day, far above the default limits.
        QVERIFY(qAbs(figures.value(QStringLiteral("rate")).toDouble() - 1440.0) < 1.0);
        QCOMPARE(figures.value(QStringLiteral("verdict")).toString(), QStringLiteral("fail"));
        QVERIFY(!figures.value(QStringLiteral("final")).toBool());
        QVERIFY(!figures.value(QStringLiteral("fromStation")).toBool());
        QCOMPARE(station.value(QStringLiteral("urgency")).toInt(), 2); // БРАК while running
    }

    void pagesCarryTheirTextsInTheChosenLanguage_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("acceptLanguage");
        QTest::addColumn<QString>("expected");
        // Qt's network access names its own system's language unless told another.
        QTest::newRow("lab, Russian by default") << "/" << QByteArray("*") << "Лаборатория: станции саморазряда";
        QTest::newRow("lab, a German browser") << "/" << QByteArray("de-DE,de;q=0.9") << "Станции";
        QTest::newRow("lab, an English browser") << "/" << QByteArray("en-GB,en;q=0.9,ru;q=0.5") << "Stations";
        QTest::newRow("Russian preferred") << "/" << QByteArray("en;q=0.3,ru") << "Станции";
        QTest::newRow("switch to English") << "/?lang=en" << QByteArray("ru") << "Stations";
        QTest::newRow("past tests") << "/tests" << QByteArray("*") << "Показать";
        QTest::newRow("a test") << "/test/" + m_test.toString(QUuid::WithoutBraces) << QByteArray("*")
                                << "Тревоги и журнал";
    }
    void pagesCarryTheirTextsInTheChosenLanguage()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, acceptLanguage);
        QFETCH(QString, expected);
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!acceptLanguage.isEmpty())
            headers.append({"Accept-Language", acceptLanguage});
        const Reply reply = get(m_lab.url(path), headers);
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.headers.value("content-type").startsWith("text/html"));
        QVERIFY2(QString::fromUtf8(reply.body).contains(expected), reply.body.left(600).constData());
        // Nothing from outside the machine, nothing run inline.
        const QByteArray policy = reply.headers.value("content-security-policy");
        QVERIFY(policy.contains("default-src 'none'") && policy.contains("script-src 'self'"));
        QVERIFY(!reply.body.contains("http://") && !reply.body.contains("https://"));
        QCOMPARE(reply.headers.contains("set-cookie"), path.contains(QStringLiteral("lang=")));
    }

    // The page's own files come from the program, the chart library from its package.
    void assets_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("script") << "lab.js" << QByteArray("text/javascript; charset=utf-8");
        QTest::newRow("style") << "lab.css" << QByteArray("text/css; charset=utf-8");
        QTest::newRow("icon") << "icon.svg" << QByteArray("image/svg+xml");
        QTest::newRow("dygraphs") << "dygraph.min.js" << QByteArray("text/javascript; charset=utf-8");
        QTest::newRow("dygraphs' style") << "dygraph.min.css" << QByteArray("text/css; charset=utf-8");
    }
    void assets()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, type);
        const Reply reply = get(m_lab.url(QStringLiteral("/assets/") + name));
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.headers.value("content-type"), type);
        QVERIFY(reply.body.size() > 100);
        QCOMPARE(reply.headers.value("x-content-type-options"), QByteArray("nosniff"));
    }

    void testDetailPointsAndDownloads()
    {
        const QString id = m_test.toString(QUuid::WithoutBraces);
        const Reply detail = get(m_lab.url(QStringLiteral("/api/tests/") + id));
        QCOMPARE(detail.status, 200);
        const QJsonObject json = jsonOf(detail);
        QCOMPARE(json.value(QStringLiteral("test")).toObject().value(QStringLiteral("object")).toString(),
            QStringLiteral("АКБ №117"));
        QCOMPARE(json.value(QStringLiteral("figures")).toObject().value(QStringLiteral("verdict")).toString(),
            QStringLiteral("fail"));
        QCOMPARE(json.value(QStringLiteral("analysis")).toObject().value(QStringLiteral("lossMillivolts")).toDouble(),
            (storetest::voltsOf(0) - storetest::voltsOf(Measurements - 1)) * 1000.0);
        QVERIFY(json.value(QStringLiteral("events")).toArray().isEmpty()); // the first schema keeps none

        const Reply all = get(m_lab.url(QStringLiteral("/api/tests/%1/points").arg(id)));
        QCOMPARE(all.status, 200);
        QCOMPARE(all.body.size(), qsizetype(Measurements * 16));
        double last[2];
        memcpy(last, all.body.constData() + all.body.size() - 16, 16);
        QCOMPARE(last[1], storetest::voltsOf(Measurements - 1));
        QCOMPARE(all.headers.value("x-points-next"), "0." + QByteArray::number(qint64(Measurements - 1) * 468750));
        // On from the tenth measurement, in its clock ticks.
        const Reply after = get(m_lab.url(QStringLiteral("/api/tests/%1/points?after=0.%2").arg(id).arg(9 * 468750)));
        QCOMPARE(after.body.size(), qsizetype((Measurements - 10) * 16));

        const Reply csv = get(m_lab.url(QStringLiteral("/api/tests/%1/test.csv").arg(id)));
        QCOMPARE(csv.status, 200);
        QVERIFY(csv.body.startsWith("Test Time / s,Elapsed Time / d,Voltage / V,Date Time\r\n"));
        QCOMPARE(csv.body.count("\r\n"), Measurements + 1);
        QVERIFY(csv.headers.value("content-disposition").startsWith("attachment; filename=\""));
        QVERIFY(csv.headers.value("content-disposition").contains("filename*=UTF-8''"));
        const Reply metadata = get(m_lab.url(QStringLiteral("/api/tests/%1/test.json").arg(id)));
        QCOMPARE(metadata.status, 200);
        QJsonParseError error;
        const QJsonObject meta = QJsonDocument::fromJson(metadata.body, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(meta.value(QStringLiteral("object")).toString(), QStringLiteral("АКБ №117"));
        const Reply pdf = get(m_lab.url(QStringLiteral("/api/tests/%1/report.pdf").arg(id)));
        QCOMPARE(pdf.status, 200);
        QCOMPARE(pdf.headers.value("content-type"), QByteArray("application/pdf"));
        QVERIFY(pdf.body.startsWith("%PDF-"));
    }

    void pastTestsFilter_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("expected");
        QTest::newRow("all") << "" << 1;
        QTest::newRow("Object, any case") << "?object=%D0%B0%D0%BA%D0%B1" << 1; // "акб"
        QTest::newRow("another Object") << "?object=cell" << 0;
        QTest::newRow("station") << "?station=%D1%81%D1%82%D0%B5%D0%BD%D0%B4" << 1; // "стенд"
        QTest::newRow("started since the day") << "?since=2026-11-30" << 1;
        QTest::newRow("started after") << "?since=2026-12-01" << 0;
        QTest::newRow("until the day before") << "?until=2026-11-29" << 0;
        QTest::newRow("until the day") << "?until=2026-11-30" << 1;
    }
    void pastTestsFilter()
    {
        QFETCH(QString, query);
        QFETCH(int, expected);
        const Reply reply = get(m_lab.url(QStringLiteral("/api/tests") + query));
        QCOMPARE(reply.status, 200);
        QCOMPARE(jsonOf(reply).value(QStringLiteral("tests")).toArray().size(), expected);
    }

    // Whatever a request says: an answer in the 400s, and never a file outside the program.
    void badRequests_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        const QByteArray host = "Host: 127.0.0.1\r\n";
        const QByteArray id = m_test.toString(QUuid::WithoutBraces).toLatin1();
        QTest::newRow("write") << "POST /api/lab HTTP/1.1\r\n" + host + "Content-Length: 2\r\n\r\n{}" << 405;
        QTest::newRow("delete") << "DELETE /api/tests/" + id + " HTTP/1.1\r\n" + host + "\r\n" << 405;
        QTest::newRow("a body on GET") << "GET / HTTP/1.1\r\n" + host + "Content-Length: 3\r\n\r\nabc" << 400;
        QTest::newRow("no such page") << "GET /nothing HTTP/1.1\r\n" + host + "\r\n" << 404;
        QTest::newRow("dot segments") << "GET /assets/../../../../etc/passwd HTTP/1.1\r\n" + host + "\r\n" << 404;
        QTest::newRow("encoded dot segments") << "GET /assets/%2e%2e%2f%2e%2e%2fetc%2fpasswd HTTP/1.1\r\n" + host +
                "\r\n" << 404;
        QTest::newRow("the installed library's folder") << "GET /assets/dygraph.js.map HTTP/1.1\r\n" + host + "\r\n"
                                                        << 404;
        QTest::newRow("an absolute path") << "GET /assets//etc/passwd HTTP/1.1\r\n" + host + "\r\n" << 404;
        QTest::newRow("a resource's own name") << "GET /assets/:/lab/lab.html HTTP/1.1\r\n" + host + "\r\n" << 404;
        QTest::newRow("no test id") << "GET /test/117 HTTP/1.1\r\n" + host + "\r\n" << 404;
        QTest::newRow("unknown test") << "GET /api/tests/5b0c3c1e-9d2a-4f7e-8c11-2f0e6a1d3b47 HTTP/1.1\r\n" + host +
                "\r\n" << 404;
        QTest::newRow("unknown download") << "GET /api/tests/" + id + "/test.exe HTTP/1.1\r\n" + host + "\r\n" << 404;
        QTest::newRow("bad date") << "GET /api/tests?since=yesterday HTTP/1.1\r\n" + host + "\r\n" << 400;
        QTest::newRow("bad limit") << "GET /api/tests?limit=-5 HTTP/1.1\r\n" + host + "\r\n" << 400;
        QTest::newRow("bad place") << "GET /api/tests/" + id + "/points?after=nan HTTP/1.1\r\n" + host + "\r\n" << 400;
        QTest::newRow("negative run") << "GET /api/tests/" + id + "/points?after=-1.5 HTTP/1.1\r\n" + host + "\r\n"
                                      << 400;
        QTest::newRow("another site's name")
            << QByteArray("GET /api/lab HTTP/1.1\r\nHost: evil.example:8470\r\n\r\n") << 421;
        QTest::newRow("no host") << QByteArray("GET /api/lab HTTP/1.1\r\n\r\n") << 421;
        QTest::newRow("long address") << "GET /?" + QByteArray(9000, 'a') + " HTTP/1.1\r\n" + host + "\r\n" << 414;
    }
    void badRequests()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        const QByteArray answer = exchange(m_lab.port(), request);
        QCOMPARE(statusOf(answer), status);
        QVERIFY(!answer.contains("root:"));
        QVERIFY(m_lab.running());
    }

    // What HTTP cannot even read ends the connection; the server goes on.
    void garbageLeavesTheServerServing()
    {
        exchange(m_lab.port(), QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11), 1000);
        exchange(m_lab.port(), "GET\r\n\r\n", 1000);
        exchange(m_lab.port(), "GET / HTTP/9\r\nHost: 127.0.0.1\r\n\r\n", 1000);
        exchange(m_lab.port(), QByteArray(70000, 'x'), 1000);
        QVERIFY(m_lab.running());
        QCOMPARE(get(m_lab.url(QStringLiteral("/api/lab"))).status, 200);
    }

    void metricsAreReadAsPrometheusText()
    {
        get(m_lab.url(QStringLiteral("/nothing")));
        const Reply reply = get(m_lab.url(QStringLiteral("/metrics")));
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.headers.value("content-type"), QByteArray("text/plain; version=0.0.4; charset=utf-8"));
        QString problem;
        const auto samples = parsePrometheus(reply.body, &problem);
        QVERIFY2(samples, qPrintable(problem));
        QHash<QString, const Sample *> byName;
        for (const Sample &sample : *samples)
            byName.insert(sample.name, &sample);
        const Sample *verdict = byName.value(QStringLiteral("station_verdict"));
        QVERIFY(verdict);
        QCOMPARE(verdict->value, 3.0);
        QCOMPARE(verdict->labels.value(QStringLiteral("station")), QStringLiteral("Стенд \"7\""));
        QCOMPARE(
            verdict->labels.value(QStringLiteral("station_id")), m_settings.station.id.toString(QUuid::WithoutBraces));
        QVERIFY(byName.value(QStringLiteral("station_rate_millivolts_per_day")));
        QVERIFY(byName.value(QStringLiteral("station_seconds_since_last_measurement")));
        QCOMPARE(byName.value(QStringLiteral("station_lab_store_up"))->value, 1.0);
        QVERIFY(byName.value(QStringLiteral("station_lab_request_errors_total"))->value >= 1.0);
        bool counted404 = false;
        for (const Sample &sample : *samples)
            counted404 |= sample.name == u"station_lab_requests_total" && sample.labels.value("code") == u"404";
        QVERIFY(counted404);
        // The first schema keeps no status: no link to report rather than a made-up one.
        QVERIFY(!byName.contains(QStringLiteral("station_link_up")));
    }

    // A station's new test and measurements reach an open page as events.
    void newMeasurementsReachAnOpenPage()
    {
        QNetworkAccessManager manager;
        QNetworkRequest request{QUrl(m_lab.url(QStringLiteral("/events")))};
        QNetworkReply *events = manager.get(request);
        QByteArray received;
        connect(events, &QIODevice::readyRead, this, [&] { received += events->readAll(); });
        QTRY_VERIFY_WITH_TIMEOUT(received.contains("retry:"), 10000);
        QCOMPARE(events->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(events->header(QNetworkRequest::ContentTypeHeader).toString(),
            QStringLiteral("text/event-stream; charset=utf-8"));
        QUuid next;
        {
            StationStore store(m_settings);
            TestStart start = storetest::testStart(QStringLiteral("АКБ №118"), QStringLiteral("118.txt"));
            start.startedUtc = start.startedUtc.addDays(1);
            next = store.testStarted(start);
            for (int i = 0; i < 3; ++i)
                store.measurementTaken(storetest::measurement(i));
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            received.contains("event: test\ndata: {\"id\":\"" + next.toString(QUuid::WithoutBraces).toLatin1() + "\"}"),
            10000);
        QVERIFY(received.contains("event: lab\n"));
        const QJsonObject station = jsonOf(get(m_lab.url(QStringLiteral("/api/lab"))))
                                        .value(QStringLiteral("stations"))
                                        .toArray()
                                        .at(0)
                                        .toObject();
        QCOMPARE(station.value(QStringLiteral("test")).toObject().value(QStringLiteral("object")).toString(),
            QStringLiteral("АКБ №118"));
        events->abort();
        delete events;
    }

    // Where the stations keep their status, figures and events in the store (its second
    // schema), the page shows theirs: the link, the alarms waiting, the backlog, the verdict
    // final or not, the test's events; and a station whose status stops says "no news".
    void theStationsOwnStatusFiguresAndEvents()
    {
        QTemporaryDir directory;
        const StoreSettings settings = storetest::stationSettings(directory.path(), {}, QStringLiteral("Стенд 9"));
        QUuid test;
        {
            StationStore store(settings);
            test = store.testStarted(storetest::testStart(QStringLiteral("АКБ №9"), QStringLiteral("9.txt")));
            for (int i = 0; i < 10; ++i)
                store.measurementTaken(storetest::measurement(i));
        }
        const auto now = [](qint64 seconds = 0) {
            return QDateTime::currentDateTimeUtc().addSecs(seconds).toString(
                QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
        };
        const QString station = settings.station.id.toString(QUuid::WithoutBraces);
        const QString id = test.toString(QUuid::WithoutBraces);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("stations-own"));
            db.setDatabaseName(settings.archivePath);
            QVERIFY(db.open());
            if (!db.tables().contains(QStringLiteral("station_status"))) {
                db.close();
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(QStringLiteral("stations-own"));
                QSKIP("this store keeps no status rows, figures or events");
            }
            QSqlQuery query(db);
            // As the station's store writes them.
            QVERIFY2(query.exec(QStringLiteral("INSERT INTO station_status (station_id, program_version, link,"
                                               " last_frame_at, test_running, test_id, alarms_waiting, alarm_kinds,"
                                               " backlog, updated_at, revision) VALUES ('%1', '1.1.0', 'lost', '%2',"
                                               " 1, '%3', 1, 'link_lost', 3, '%4', 1)")
                                    .arg(station, now(-90), id, now())),
                qPrintable(query.lastError().text()));
            QVERIFY2(
                query.exec(QStringLiteral("INSERT INTO test_figures (test_id, pass_limit, warning_limit, rate,"
                                          " rate_low, rate_high, verdict, final, final_at_days, computed_at,"
                                          " revision) VALUES ('%1', 2, 5, 3.1, 2.9, 3.3, 'warning', 1, 0.01, '%2', 1)")
                               .arg(id, now())),
                qPrintable(query.lastError().text()));
            QVERIFY2(query.exec(QStringLiteral("INSERT INTO events (id, station_id, test_id, at, kind, alarm, text)"
                                               " VALUES ('%1', '%2', '%3', '%4', 'alarm_start', 'link_lost',"
                                               " 'связь потеряна')")
                                    .arg(QUuid::createUuid().toString(QUuid::WithoutBraces), station, id, now())),
                qPrintable(query.lastError().text()));
            query = QSqlQuery();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("stations-own"));

        LabProcess lab;
        QVERIFY2(
            lab.start({QStringLiteral("--store"), settings.archivePath, QStringLiteral("--port"), QStringLiteral("0")}),
            qPrintable(lab.output()));
        QJsonObject row;
        QTRY_VERIFY_WITH_TIMEOUT(!(row = jsonOf(get(lab.url(QStringLiteral("/api/lab"))))
                                             .value(QStringLiteral("stations"))
                                             .toArray()
                                             .at(0)
                                             .toObject())
                                      .isEmpty(),
            10000);
        QCOMPARE(row.value(QStringLiteral("link")).toString(), QStringLiteral("lost"));
        QVERIFY(qAbs(row.value(QStringLiteral("linkSeconds")).toDouble() - 90.0) < 30.0);
        QCOMPARE(row.value(QStringLiteral("alarms")).toInt(), 1);
        QCOMPARE(row.value(QStringLiteral("alarmKinds")).toArray(), QJsonArray{QStringLiteral("link_lost")});
        QCOMPARE(row.value(QStringLiteral("backlog")).toInt(), 3);
        QCOMPARE(row.value(QStringLiteral("urgency")).toInt(), 0); // an alarm waiting
        const QJsonObject figures = row.value(QStringLiteral("figures")).toObject();
        QVERIFY(figures.value(QStringLiteral("fromStation")).toBool());
        QVERIFY(figures.value(QStringLiteral("final")).toBool());
        QCOMPARE(figures.value(QStringLiteral("verdict")).toString(), QStringLiteral("warning"));
        QCOMPARE(figures.value(QStringLiteral("rateLow")).toDouble(), 2.9);

        const QJsonObject detail = jsonOf(get(lab.url(QStringLiteral("/api/tests/") + id)));
        // The share of U₀ is the station's k's.
        QCOMPARE(detail.value(QStringLiteral("analysis"))
                     .toObject()
                     .value(QStringLiteral("ratePercentPer30Days"))
                     .toDouble(),
            3.1 * 30.0 / (storetest::voltsOf(0) * 1000.0) * 100.0);
        const QJsonArray events = detail.value(QStringLiteral("events")).toArray();
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.at(0).toObject().value(QStringLiteral("kind")).toString(), QStringLiteral("alarm_start"));
        QCOMPARE(events.at(0).toObject().value(QStringLiteral("text")).toString(), QStringLiteral("связь потеряна"));

        QString problem;
        const auto samples = parsePrometheus(get(lab.url(QStringLiteral("/metrics"))).body, &problem);
        QVERIFY2(samples, qPrintable(problem));
        QHash<QString, double> values;
        for (const Sample &sample : *samples)
            values.insert(sample.name, sample.value);
        QCOMPARE(values.value(QStringLiteral("station_link_up"), -1.0), 0.0);
        QCOMPARE(values.value(QStringLiteral("station_alarms_waiting"), -1.0), 1.0);
        QCOMPARE(values.value(QStringLiteral("station_store_backlog"), -1.0), 3.0);
        QCOMPARE(values.value(QStringLiteral("station_verdict"), -1.0), 2.0);
        QCOMPARE(values.value(QStringLiteral("station_verdict_final"), -1.0), 1.0);
    }

    // On loopback a password is optional; set, it is asked for every page, and only its
    // salted hash stands in the configuration.
    void aPasswordGuardsEveryPage()
    {
        QTemporaryDir directory;
        const QString ini = directory.filePath(QStringLiteral("lab.ini"));
        writeIni(ini,
            {{QStringLiteral("lab/store"), archive()}, {QStringLiteral("access/user"), QStringLiteral("qa")},
                {QStringLiteral("access/password"),
                    LabPassword::make(QStringLiteral("пароль лаборатории"), 1000).text()}});
        LabProcess lab;
        QVERIFY2(lab.start({QStringLiteral("--config"), ini, QStringLiteral("--port"), QStringLiteral("0")}),
            qPrintable(lab.output()));
        const auto basic = [](const QString &user, const QString &password) {
            return QList<QPair<QByteArray, QByteArray>>{
                {"Authorization", "Basic " + (user + u':' + password).toUtf8().toBase64()}};
        };
        const Reply none = get(lab.url(QStringLiteral("/metrics")));
        QCOMPARE(none.status, 401);
        QVERIFY(none.headers.value("www-authenticate").startsWith("Basic realm="));
        QCOMPARE(get(lab.url(QStringLiteral("/")), basic(QStringLiteral("qa"), QStringLiteral("guess"))).status, 401);
        QCOMPARE(get(lab.url(QStringLiteral("/")), basic(QStringLiteral("admin"), QStringLiteral("пароль лаборатории")))
                     .status,
            401);
        for (int i = 0; i < 2; ++i) // the second from the proof kept
            QCOMPARE(get(lab.url(QStringLiteral("/api/lab")),
                         basic(QStringLiteral("qa"), QStringLiteral("пароль лаборатории")))
                         .status,
                200);
        QVERIFY(!lab.output().contains(QStringLiteral("пароль лаборатории")));
    }

    // TLS with a client-certificate rule: a browser without the lab's certificate is not let in.
    void clientCertificatesGuardTls()
    {
        QTemporaryDir directory;
        const QString dir = directory.path();
        const QString subject = QStringLiteral("/CN=");
        QVERIFY(openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                            "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Lab CA"},
            dir));
        QVERIFY(openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                            "-keyout", "server.key", "-out", "server.pem", "-days", "2", "-subj", "/CN=127.0.0.1"},
            dir));
        for (const QString &name : {QStringLiteral("qa"), QStringLiteral("visitor")}) {
            QVERIFY(openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                                name + ".key", "-out", name + ".csr", "-subj", subject + name},
                dir));
            QVERIFY(openssl({"x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                                "-CAcreateserial", "-out", name + ".pem", "-days", "2"},
                dir));
        }
        const QString ini = directory.filePath(QStringLiteral("lab.ini"));
        writeIni(ini,
            {{QStringLiteral("lab/store"), archive()}, {QStringLiteral("tls/certificate"), dir + "/server.pem"},
                {QStringLiteral("tls/key"), dir + "/server.key"}, {QStringLiteral("tls/clientCa"), dir + "/ca.pem"},
                {QStringLiteral("tls/clientNames"), QStringLiteral("qa")}});
        LabProcess lab;
        QVERIFY2(lab.start({QStringLiteral("--config"), ini, QStringLiteral("--port"), QStringLiteral("0")}),
            qPrintable(lab.output()));
        QVERIFY(lab.url(QStringLiteral("/")).startsWith(QStringLiteral("https://")));

        const auto client = [&](const QString &name) {
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.setCaCertificates(QSslCertificate::fromPath(dir + "/server.pem"));
            tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
            if (!name.isEmpty()) {
                QFile key(dir + u'/' + name + ".key");
                key.open(QIODevice::ReadOnly);
                tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
                tls.setLocalCertificate(QSslCertificate::fromPath(dir + u'/' + name + ".pem").value(0));
            }
            return tls;
        };
        const Reply anonymous = get(lab.url(QStringLiteral("/api/lab")), {}, client({}), 10000);
        QCOMPARE(anonymous.status, 0);
        const Reply visitor = get(lab.url(QStringLiteral("/api/lab")), {}, client(QStringLiteral("visitor")), 10000);
        QCOMPARE(visitor.status, 0);
        const Reply qa = get(lab.url(QStringLiteral("/api/lab")), {}, client(QStringLiteral("qa")), 10000);
        QCOMPARE(qa.status, 200);
        QVERIFY(qa.headers.value("strict-transport-security").startsWith("max-age="));
        QVERIFY(lab.running());
    }

    // Another address than loopback only over TLS and with a login; secrets never on the
    // command line's echo.
    void refusesAnUnguardedPage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<IniValues>("ini");
        QTest::addColumn<QString>("message");
        QTest::newRow("all addresses without TLS")
            << QStringList{QStringLiteral("--listen"), QStringLiteral("0.0.0.0")} << IniValues{} << "только по TLS";
        QTest::newRow("TLS without a login")
            << QStringList{QStringLiteral("--listen"), QStringLiteral("0.0.0.0")}
            << IniValues{{QStringLiteral("tls/certificate"), QStringLiteral("/etc/hostname")},
                   {QStringLiteral("tls/key"), QStringLiteral("/etc/hostname")}}
            << "нужен пароль";
        QTest::newRow("a certificate without its key")
            << QStringList{} << IniValues{{QStringLiteral("tls/certificate"), QStringLiteral("/etc/hostname")}}
            << "оба файла";
        QTest::newRow("a password in the clear")
            << QStringList{} << IniValues{{QStringLiteral("access/password"), QStringLiteral("secret")}}
            << "не хэш пароля";
        QTest::newRow("a password in the store's address")
            << QStringList{QStringLiteral("--store"), QStringLiteral("postgresql://lab:secret@db.lab/selfdischarge")}
            << IniValues{} << "пароль";
        QTest::newRow("not an address") << QStringList{QStringLiteral("--listen"), QStringLiteral("lab.example")}
                                        << IniValues{} << "не адрес IP";
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--serve-files")} << IniValues{}
                                        << "неизвестный параметр";
    }
    void refusesAnUnguardedPage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(IniValues, ini);
        QFETCH(QString, message);
        QTemporaryDir directory;
        const QString path = directory.filePath(QStringLiteral("lab.ini"));
        writeIni(path, ini);
        writeIni(path, {{QStringLiteral("lab/store"), archive()}});
        QString errors;
        const auto code = LabProcess::run(QStringList{QStringLiteral("--config"), path} + arguments, &errors);
        QCOMPARE(code, std::optional<int>(2));
        QVERIFY2(errors.contains(message), qPrintable(errors));
        QVERIFY(!errors.contains(QStringLiteral("secret")));
    }
};

QTEST_GUILESS_MAIN(LabServerTest)
#include "tst_lab_server.moc"
