#pragma once

#include "LabData.h"

#include <QByteArray>
#include <QMap>

// /metrics in Prometheus' text format (version 0.0.4): one series per station for what
// a lab alerts on, and the service's own counters.
namespace labmetrics {

struct ServiceCounters {
    QMap<int, quint64> requests; // by status code
    quint64 errors = 0; // answers of 400 and above
    int streams = 0; // pages open on /events
};

QByteArray metricsText(const LabSnapshot &snapshot, const QDateTime &now, const ServiceCounters &counters);

// A label's value as the format wants it: \ " and line breaks escaped.
QByteArray labelValue(const QString &value);

} // namespace labmetrics
