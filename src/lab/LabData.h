#pragma once

#include "base/Verdict.h"
#include "store/StoreReader.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// What the lab's page shows, as read from the store: plain values, copied between the
// reading thread and the server's.

// The link as the station last told the store.
enum class LabLink {
    Unknown, // the store keeps no status of the station
    Live,
    Lost, // connected, but the instrument fell silent
    Closed, // no connection to the instrument (or none yet)
};

// A station's status row: told on every change and at least every 30 s.
struct LabStationStatus {
    QString programVersion;
    LabLink link = LabLink::Unknown;
    QDateTime lastFrameUtc; // the instrument's last frame: since when a link is lost
    bool testRunning = false;
    int alarmsWaiting = 0;
    QStringList alarmKinds; // of the alarms waiting ("voltage_low", …)
    std::optional<qint64> storeBacklog; // measurements waiting for the lab's database
    QDateTime updatedUtc; // when the station last wrote the row
};

// A test's latest analysis figures and its own limits, as the station computed them
// (or, where the store keeps none, as this program computes them from the measurements).
struct LabTestFigures {
    std::optional<double> rate; // mV/day of loss
    std::optional<double> rateLow; // the interval of the rate, mV/day
    std::optional<double> rateHigh;
    std::optional<double> standardError;
    Verdict verdict = Verdict::NoData;
    bool final = false;
    std::optional<double> finalAtDays; // the test time the verdict became final
    std::optional<double> passLimit;
    std::optional<double> warningLimit;
    bool fromStation = false; // false: computed here with the lab's limits
};

struct LabStation {
    QUuid id;
    QString name;
    std::optional<LabStationStatus> status;
    std::optional<TestSummary> test; // the station's latest test
    QDateTime lastMeasurementUtc; // when the store received the latest test's last measurement
    LabTestFigures figures; // of the latest test
};

// An alarm or a journal line of a test.
struct LabEvent {
    QString id;
    QUuid testId;
    QDateTime atUtc;
    QString kind; // "alarm_start", "alarm_ack", "alarm_end", "journal"
    QString alarm; // the alarm's kind ("voltage_low", …); empty for a journal line
    QString text;
};

// One measurement as the chart draws it: days since START (across the instrument's
// restarts, from the measurement's own time where the store keeps it).
struct ChartPoint {
    double days = 0.0;
    double volts = 0.0;
};

// Where a test's points were read up to: its clock's run (segment) and instrument time.
struct PointCursor {
    int segment = 0;
    qint64 ticks = -1; // before the first
};

struct LabTestFilter {
    QString objectContains; // any case; empty: all
    QString stationContains;
    std::optional<QDate> since; // started on this local day or later
    std::optional<QDate> until; // started on this local day or earlier
    int limit = 1000;
};

// The lab as one read saw it.
struct LabSnapshot {
    QList<LabStation> stations;
    QDateTime readUtc;
    bool storeOpen = false;
    QString storeProblem; // why the store could not be read
    bool keepsStatus = false; // the store has the stations' status rows
};
