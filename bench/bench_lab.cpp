// Figures of the lab's page (station-lab) over 64 stations in one PostgreSQL database,
// written as the stations write it: the lab's JSON and page as the server answers them,
// /metrics, a new measurement to an open page's events, and what a station's status rows
// cost it.
//   bench_lab            64 stations of 2,000 measurements, 200 requests of each kind
//   bench_lab --smoke    a short run (a few seconds after the server's start)
#include "store/postgres_fixture.h"

#include "store/StoreConnection.h"
#include "store/StoreSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpSocket>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <unistd.h>
#include <vector>

namespace {

constexpr int Stations = 64;

struct Options {
    bool smoke = false;
    int perTest = 2000;
    int requests = 200;
    int deliveries = 20;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// One keep-alive connection; each request's time from the first byte sent to the last
// byte of the answer read, on loopback: the server's time and little else.
class Client {
public:
    explicit Client(quint16 port) { m_socket.connectToHost(QStringLiteral("127.0.0.1"), port); }
    bool ready() { return m_socket.waitForConnected(5000); }
    // Milliseconds, or -1 without a whole 200 answer.
    double get(const QByteArray &path, QByteArray *body = nullptr)
    {
        QElapsedTimer timer;
        timer.start();
        m_socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QByteArray answer;
        qsizetype end = -1;
        qint64 length = -1;
        while (m_socket.waitForReadyRead(10000)) {
            answer += m_socket.readAll();
            if (end < 0 && (end = answer.indexOf("\r\n\r\n")) >= 0) {
                static const QRegularExpression header(QStringLiteral("(?i)content-length: *(\\d+)"));
                length = header.match(QString::fromLatin1(answer.left(end))).captured(1).toLongLong();
            }
            if (end >= 0 && answer.size() >= end + 4 + length)
                break;
        }
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!answer.startsWith("HTTP/1.1 200") || end < 0 || answer.size() < end + 4 + length)
            return -1.0;
        if (body)
            *body = answer.mid(end + 4);
        return ms;
    }

private:
    QTcpSocket m_socket;
};

bool hasColumn(pgtest::TemporaryPostgres &server, const QString &table, const QString &column)
{
    const auto rows = server.rows(QStringLiteral("SELECT count(*) FROM information_schema.columns"
                                                 " WHERE table_name = '%1' AND column_name = '%2'")
                                      .arg(table, column),
        QStringLiteral("lab"));
    return rows && rows->value(0) == u"1";
}

bool populate(pgtest::TemporaryPostgres &server, const QString &owner, const Options &options, QString *error)
{
    // The schema as a station makes it.
    {
        ScopedConnection connection;
        QString problem;
        const auto target = parsePostgresUrl(server.url(owner, QStringLiteral("lab")), &problem);
        if (!target || !connection.openPostgres(*target, &problem) ||
            ensureSchema(connection.db(), SqlDialect::Postgres).outcome != SchemaCheck::Outcome::Ready) {
            *error = problem.isEmpty() ? QStringLiteral("no schema") : problem;
            return false;
        }
    }
    const bool measuredAt = hasColumn(server, QStringLiteral("measurements"), QStringLiteral("measured_at"));
    bool ok = server.run(QStringLiteral("INSERT INTO stations (id, name) SELECT gen_random_uuid(), 'Стенд ' || i"
                                        " FROM generate_series(1, %1) i")
                             .arg(Stations),
                  QStringLiteral("lab")) &&
        server.run(QStringLiteral("INSERT INTO tests (id, station_id, object_name, task_text, results_file, started_at)"
                                  " SELECT gen_random_uuid(), id, 'АКБ ' || name, 'Саморазряд до 10,5В или 30сут',"
                                  " 'cell.txt', now() - interval '2 days' FROM stations"),
            QStringLiteral("lab")) &&
        server.run(
            QStringLiteral("INSERT INTO measurements (test_id, instrument_ticks, record_number, days, volts,"
                           " received_at%1) SELECT t.id, n * 468750::bigint, n %2 65535 + 1,"
                           " n * 468750.0 / 675000000.0, 12.8 - n * 0.00001, t.started_at + n * interval '1 minute'%3"
                           " FROM tests t, generate_series(0, %4) n")
                .arg(measuredAt ? QStringLiteral(", measured_at") : QString(), QStringLiteral("%"),
                    measuredAt ? QStringLiteral(", t.started_at + n * interval '1 minute'") : QString())
                .arg(options.perTest - 1),
            QStringLiteral("lab"));
    if (ok && hasColumn(server, QStringLiteral("station_status"), QStringLiteral("station_id"))) {
        ok = server.run(QStringLiteral("INSERT INTO station_status (station_id, program_version, link, last_frame_at,"
                                       " test_running, test_id, alarms_waiting, alarm_kinds, backlog, updated_at)"
                                       " SELECT s.id, '1', 'live', now(), true, t.id, 0, '', 0, now()"
                                       " FROM stations s JOIN tests t ON t.station_id = s.id"),
            QStringLiteral("lab"));
    }
    ok = ok && server.run(QStringLiteral("VACUUM ANALYZE"), QStringLiteral("lab"));
    if (!ok)
        *error = server.error();
    return ok;
}

// One measurement written as a station's store writes it, then the time until an open
// page's events name its test.
void deliveries(pgtest::TemporaryPostgres &server, const QString &owner, quint16 port, const Options &options)
{
    ScopedConnection connection;
    QString problem;
    const auto target = parsePostgresUrl(server.url(owner, QStringLiteral("lab")), &problem);
    if (!target || !connection.openPostgres(*target, &problem)) {
        std::printf("measurement to the page: no connection (%s)\n", qPrintable(problem));
        return;
    }
    const bool measuredAt =
        connection.db().record(QStringLiteral("measurements")).contains(QStringLiteral("measured_at"));
    QSqlQuery tests(connection.db());
    tests.exec(QStringLiteral("SELECT id, last_ticks FROM tests ORDER BY id"));
    std::vector<std::pair<QString, qint64>> all;
    while (tests.next())
        all.emplace_back(tests.value(0).toString(), tests.value(1).toLongLong());

    QTcpSocket events;
    events.connectToHost(QStringLiteral("127.0.0.1"), port);
    events.waitForConnected(5000);
    events.write("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray stream;
    while (!stream.contains("retry:") && events.waitForReadyRead(5000))
        stream += events.readAll();
    QThread::msleep(options.smoke ? 200 : 1500); // past the first snapshots
    events.readAll();

    std::vector<double> delays;
    for (int i = 0; i < options.deliveries; ++i) {
        auto &[id, ticks] = all[size_t(i) % all.size()];
        ticks += 468750;
        QSqlQuery insert(connection.db());
        insert.prepare(measuredAt
                ? QStringLiteral("INSERT INTO measurements (test_id, instrument_ticks, record_number,"
                                 " days, volts, received_at, measured_at) VALUES (?, ?, 1, ?, 12.5, now(), now())")
                : QStringLiteral("INSERT INTO measurements (test_id, instrument_ticks, record_number,"
                                 " days, volts, received_at) VALUES (?, ?, 1, ?, 12.5, now())"));
        insert.addBindValue(id);
        insert.addBindValue(ticks);
        insert.addBindValue(double(ticks) / 675000000.0);
        QElapsedTimer timer;
        timer.start();
        if (!insert.exec()) {
            std::printf("measurement to the page: %s\n", qPrintable(sqlErrorText(insert.lastError())));
            return;
        }
        QByteArray seen;
        const QByteArray wanted = "\"id\":\"" + id.toLatin1() + '"';
        while (!seen.contains(wanted) && timer.elapsed() < 10000) {
            events.waitForReadyRead(50);
            seen += events.readAll();
        }
        delays.push_back(seen.contains(wanted) ? double(timer.nsecsElapsed()) / 1e6 : 10000.0);
        QThread::msleep(options.smoke ? 50 : 300);
    }
    std::printf("measurement to the open page's events  median %6.0f ms, max %6.0f ms  (%zu inserts, %s)\n",
        percentile(delays, 0.5), percentile(delays, 1.0), delays.size(), measuredAt ? "NOTIFY" : "the 1 s poll");
}

// What a station pays for its status row: one statement every 15 s (the store's heartbeat, and at a change),
// timed on the station's side.
void statusCost(pgtest::TemporaryPostgres &server, const QString &owner, const Options &options)
{
    ScopedConnection connection;
    QString problem;
    const auto target = parsePostgresUrl(server.url(owner, QStringLiteral("lab")), &problem);
    if (!target || !connection.openPostgres(*target, &problem))
        return;
    const bool real = connection.db().tables().contains(QStringLiteral("station_status"));
    QSqlQuery query(connection.db());
    if (!real)
        query.exec(QStringLiteral("CREATE TEMP TABLE station_status (station_id uuid PRIMARY KEY,"
                                  " program_version text, link text, last_frame_at timestamptz, test_running boolean,"
                                  " test_id uuid, alarms_waiting integer, alarm_kinds text, backlog bigint,"
                                  " updated_at timestamptz)"));
    const QString station = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (real)
        query.exec(QStringLiteral("INSERT INTO stations (id, name) VALUES ('%1', 'Стенд 65')").arg(station));
    const int rounds = options.smoke ? 50 : 1000;
    std::vector<double> cpu;
    std::vector<double> wall;
    for (int i = 0; i < rounds; ++i) {
        const double before = threadCpuMs();
        QElapsedTimer timer;
        timer.start();
        QSqlQuery upsert(connection.db());
        upsert.prepare(QStringLiteral(
            "INSERT INTO station_status (station_id, program_version, link, last_frame_at, test_running, test_id,"
            " alarms_waiting, alarm_kinds, backlog, updated_at) VALUES (?, '1.1.0', ?, now(), true, NULL, ?, '', ?, "
            "now())"
            " ON CONFLICT (station_id) DO UPDATE SET link = excluded.link, last_frame_at = excluded.last_frame_at,"
            " alarms_waiting = excluded.alarms_waiting, backlog = excluded.backlog, updated_at = excluded.updated_at"));
        upsert.addBindValue(station);
        upsert.addBindValue(i % 2 ? QStringLiteral("live") : QStringLiteral("lost"));
        upsert.addBindValue(i % 3);
        upsert.addBindValue(i);
        upsert.exec();
        cpu.push_back(threadCpuMs() - before);
        wall.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const double perRow = percentile(cpu, 0.5);
    std::printf("a station's status row  %.3f ms of its processor, %.2f ms wall (medians of %d);"
                " one every 15 s: %.5f %% of a core%s\n",
        perRow, percentile(wall, 0.5), rounds, perRow / 15000.0 * 100.0,
        real ? "" : " (a table of the same shape: this store keeps none)");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Options options;
    options.smoke = app.arguments().contains(QStringLiteral("--smoke"));
    if (options.smoke) {
        options.perTest = 200;
        options.requests = 20;
        options.deliveries = 3;
    }
    const QString lab = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/station-lab"));
    if (!QFileInfo(lab).isExecutable()) {
        std::printf("bench_lab: build station-lab first\n");
        return 1;
    }
    if (const QString reason = pgtest::TemporaryPostgres::unavailableReason(); !reason.isEmpty()) {
        std::printf("bench_lab: no PostgreSQL server here (%s)\n", qPrintable(reason));
        return 0;
    }
    pgtest::TemporaryPostgres server;
    if (!server.start()) {
        std::printf("bench_lab: %s\n", qPrintable(server.error()));
        return 1;
    }
    server.usePassFile();
    const QString owner = QStringLiteral("lab_owner");
    QString error;
    QElapsedTimer timer;
    timer.start();
    if (!server.createRole(owner, QStringLiteral("owner-password")) ||
        !server.createDatabase(QStringLiteral("lab"), owner) || !populate(server, owner, options, &error)) {
        std::printf("bench_lab: not populated (%s %s)\n", qPrintable(error), qPrintable(server.error()));
        return 1;
    }
    std::printf("(%d stations of %d measurements populated in %.1f s)\n", Stations, options.perTest,
        double(timer.elapsed()) / 1000.0);

    QProcess page;
    page.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    page.start(lab,
        {QStringLiteral("--store"), server.url(owner, QStringLiteral("lab")), QStringLiteral("--port"),
            QStringLiteral("0")});
    QString output;
    static const QRegularExpression opened(QStringLiteral("http://127.0.0.1:(\\d+)/"));
    while (!opened.match(output).hasMatch() && page.waitForReadyRead(10000))
        output += QString::fromUtf8(page.readAllStandardOutput());
    const quint16 port = quint16(opened.match(output).captured(1).toUInt());
    if (port == 0) {
        std::printf("bench_lab: station-lab did not start\n");
        return 1;
    }
    Client client(port);
    client.ready();
    QByteArray body;
    for (int waited = 0; waited < 100 && !body.contains("\"Стенд 64\""); ++waited) {
        client.get("/api/lab", &body);
        QThread::msleep(100);
    }
    for (const auto &[path, label] : {std::pair{QByteArray("/api/lab"), "the lab's JSON (64 stations)"},
             std::pair{QByteArray("/"), "the lab's page (HTML)"}, std::pair{QByteArray("/metrics"), "/metrics"}}) {
        std::vector<double> times;
        for (int i = 0; i < options.requests; ++i)
            times.push_back(client.get(path));
        std::printf("%-30s median %6.2f ms, p95 %6.2f ms, max %6.2f ms  (%d requests)\n", label, percentile(times, 0.5),
            percentile(times, 0.95), percentile(times, 1.0), options.requests);
    }
    if (!options.smoke) {
        // What following 64 stations costs the page's server while nobody asks it anything.
        const auto cpuTicks = [&page] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(page.processId()));
            stat.open(QIODevice::ReadOnly);
            const QList<QByteArray> fields = stat.readAll().split(' ');
            return fields.size() > 15 ? fields[13].toLongLong() + fields[14].toLongLong() : 0;
        };
        const qint64 before = cpuTicks();
        QThread::sleep(30);
        const qint64 used = cpuTicks() - before;
        std::printf("station-lab following %d stations, idle   %.2f %% of a core (%lld clock ticks in 30 s)\n",
            Stations, double(used) / double(sysconf(_SC_CLK_TCK)) / 30.0 * 100.0, used);
    }
    deliveries(server, owner, port, options);
    statusCost(server, owner, options);
    page.terminate();
    page.waitForFinished(10000);
    return 0;
}
