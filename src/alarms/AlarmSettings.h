#pragma once

#include "AlarmKind.h"

#include <QString>
#include <QStringList>

#include <array>
#include <chrono>

// What the alarms watch for and whom they call, from the [alarms] section of
// Station.ini. Every condition is on unless switched off.
struct AlarmSettings {
    static constexpr std::chrono::minutes DefaultLinkLostAfter{10};
    static constexpr double DefaultNoMeasurementPeriods = 2.0;
    static constexpr std::chrono::minutes DefaultResultsNotSavedAfter{5};
    static constexpr std::chrono::seconds DefaultHookTimeout{30};
    // The largest thresholds taken: a year, a thousand periods, a day.
    static constexpr double MaxMinutes = 525600.0;
    static constexpr double MaxPeriods = 1000.0;
    static constexpr double MaxTimeoutSeconds = 86400.0;

    std::array<bool, AlarmKindCount> enabled = [] {
        std::array<bool, AlarmKindCount> all{};
        all.fill(true);
        return all;
    }();
    std::chrono::milliseconds linkLostAfter = DefaultLinkLostAfter;
    double noMeasurementPeriods = DefaultNoMeasurementPeriods;
    std::chrono::milliseconds resultsNotSavedAfter = DefaultResultsNotSavedAfter;
    // The program, then its arguments; empty: no hook.
    QStringList alarmCommand;
    std::chrono::milliseconds hookTimeout = DefaultHookTimeout;

    bool isEnabled(AlarmKind kind) const { return enabled[std::size_t(alarmIndex(kind))]; }
    void setEnabled(AlarmKind kind, bool on) { enabled[std::size_t(alarmIndex(kind))] = on; }
    friend bool operator==(const AlarmSettings &, const AlarmSettings &) = default;
};

struct LoadedAlarmSettings {
    AlarmSettings settings;
    // One line for every value that was not taken, saying what is used instead.
    QStringList problems;
};

namespace alarmkeys {
inline constexpr char Section[] = "alarms";
inline constexpr char LinkLostMinutes[] = "link_lost_minutes";
inline constexpr char NoMeasurementPeriods[] = "no_measurement_periods";
inline constexpr char ResultsNotSavedMinutes[] = "results_not_saved_minutes";
inline constexpr char AlarmCommand[] = "alarm_command";
inline constexpr char HookTimeoutSeconds[] = "hook_timeout_seconds";
// Each condition is switched by a key named after its kind: link_lost=false.
} // namespace alarmkeys

QString stationIniPath(const QString &directory);

// A missing file gives the defaults without a word; so does a missing key.
LoadedAlarmSettings loadAlarmSettings(const QString &iniPath);

// Writes what the window lets the operator set (each condition on or off and the
// three thresholds) into the [alarms] section, keeping the command, its timeout and
// the file's other sections. False when the file cannot be written (`error` says why).
bool saveAlarmThresholds(const QString &iniPath, const AlarmSettings &settings, QString *error = nullptr);
