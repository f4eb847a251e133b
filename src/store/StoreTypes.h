#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <QtGlobal>

#include <optional>

// What the station tells the store about a test, in the order it happens.

// How a test ended, as the station learnt it.
enum class EndReason { Instrument, Stop, Unknown };

// The database's words for an end reason: "instrument", "stop", "unknown".
QString endReasonKey(EndReason reason);
std::optional<EndReason> endReasonFromKey(const QString &key);

// START as the store keeps it. A null id is made by the store.
struct TestStart {
    QUuid id;
    QString objectName;
    QString taskText; // header line 2 whole: "Саморазряд до 1В или 1ч"
    QString resultsFilePath;
    QDateTime startedUtc;
};

// One stored measurement the instrument delivered, for the running test.
struct MeasurementRecord {
    quint16 recordNumber = 0; // the instrument's; wraps past 65535, so it is kept but never a key
    long double days = 0.0L; // instrument time since START
    double volts = 0.0;
    QDateTime receivedUtc;
};

// A measurement is known by its test and its instrument time in whole clock ticks
// (0.000128 s): the instrument stores one measurement per period, so two measurements
// of one test never share a time, and the same measurement delivered twice always does.
constexpr long double TicksPerDay = 675000000.0L;
qint64 instrumentTicks(long double days);
