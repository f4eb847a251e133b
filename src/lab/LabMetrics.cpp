#include "LabMetrics.h"

#include "LabJson.h"

#include <cmath>
#include <functional>

namespace labmetrics {

QByteArray labelValue(const QString &value)
{
    QByteArray out;
    for (const char c : value.toUtf8()) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

namespace {

QByteArray numberText(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "+Inf" : "-Inf";
    return QByteArray::number(value, 'g', 17);
}

struct Family {
    const char *name;
    const char *help;
    // Empty: the station has no such value now, and no series is written for it.
    std::function<std::optional<double>(const LabStation &)> value;
};

} // namespace

QByteArray metricsText(const LabSnapshot &snapshot, const QDateTime &now, const ServiceCounters &counters)
{
    const std::vector<Family> families = {
        {"station_link_up", "Whether the station's link to its instrument is alive (1) or not (0).",
            [&now](const LabStation &s) -> std::optional<double> {
                const QString link = labjson::linkKey(s, now);
                if (link == u"unknown")
                    return std::nullopt;
                return link == u"live" ? 1.0 : 0.0;
            }},
        {"station_status_age_seconds", "Seconds since the station last wrote its status row.",
            [&now](const LabStation &s) -> std::optional<double> {
                if (!s.status || !s.status->updatedUtc.isValid())
                    return std::nullopt;
                return s.status->updatedUtc.msecsTo(now) / 1000.0;
            }},
        {"station_seconds_since_last_measurement",
            "Seconds since the store received the latest test's last measurement.",
            [&now](const LabStation &s) -> std::optional<double> {
                if (!s.lastMeasurementUtc.isValid())
                    return std::nullopt;
                return s.lastMeasurementUtc.msecsTo(now) / 1000.0;
            }},
        {"station_test_running", "Whether a test runs on the station.",
            [](const LabStation &s) -> std::optional<double> {
                return s.test && !s.test->endedUtc.isValid() ? 1.0 : 0.0;
            }},
        {"station_measurements", "Measurements of the station's latest test.",
            [](const LabStation &s) -> std::optional<double> {
                if (!s.test)
                    return std::nullopt;
                return double(s.test->measurementCount);
            }},
        {"station_rate_millivolts_per_day", "The latest test's rate of loss, mV/day.",
            [](const LabStation &s) { return s.figures.rate; }},
        {"station_verdict", "The latest test's verdict: 0 none, 1 pass, 2 warning, 3 fail.",
            [](const LabStation &s) -> std::optional<double> {
                if (!s.test)
                    return std::nullopt;
                return double(labjson::verdictCode(s.figures.verdict));
            }},
        {"station_verdict_final", "Whether the latest test's verdict is final (1) or provisional (0).",
            [](const LabStation &s) -> std::optional<double> {
                if (!s.test)
                    return std::nullopt;
                return s.figures.final ? 1.0 : 0.0;
            }},
        {"station_alarms_waiting", "Alarms waiting for acknowledgement.",
            [](const LabStation &s) -> std::optional<double> {
                if (!s.status)
                    return std::nullopt;
                return double(s.status->alarmsWaiting);
            }},
        {"station_store_backlog", "Measurements waiting in the station's archive for the lab's database.",
            [](const LabStation &s) -> std::optional<double> {
                if (!s.status || !s.status->storeBacklog)
                    return std::nullopt;
                return double(*s.status->storeBacklog);
            }},
    };

    QByteArray out;
    out.reserve(256 + snapshot.stations.size() * 1200);
    for (const Family &family : families) {
        out += QByteArray("# HELP ") + family.name + ' ' + family.help + '\n';
        out += QByteArray("# TYPE ") + family.name + " gauge\n";
        for (const LabStation &station : snapshot.stations) {
            const auto value = family.value(station);
            if (!value)
                continue;
            out += family.name;
            out += "{station=\"" + labelValue(station.name) + "\",station_id=\"" +
                station.id.toString(QUuid::WithoutBraces).toLatin1() + "\"} " + numberText(*value) + '\n';
        }
    }
    out += "# HELP station_lab_store_up Whether the lab's page can read the store.\n"
           "# TYPE station_lab_store_up gauge\n";
    out += "station_lab_store_up " + QByteArray(snapshot.storeOpen ? "1" : "0") + '\n';
    out += "# HELP station_lab_stations Stations the store holds.\n# TYPE station_lab_stations gauge\n";
    out += "station_lab_stations " + QByteArray::number(snapshot.stations.size()) + '\n';
    out += "# HELP station_lab_requests_total Requests answered, by status code.\n"
           "# TYPE station_lab_requests_total counter\n";
    for (auto it = counters.requests.begin(); it != counters.requests.end(); ++it)
        out += "station_lab_requests_total{code=\"" + QByteArray::number(it.key()) + "\"} " +
            QByteArray::number(it.value()) + '\n';
    out += "# HELP station_lab_request_errors_total Requests answered with an error (4xx, 5xx).\n"
           "# TYPE station_lab_request_errors_total counter\n";
    out += "station_lab_request_errors_total " + QByteArray::number(counters.errors) + '\n';
    out += "# HELP station_lab_streams Pages following the lab live.\n# TYPE station_lab_streams gauge\n";
    out += "station_lab_streams " + QByteArray::number(counters.streams) + '\n';
    return out;
}

} // namespace labmetrics
