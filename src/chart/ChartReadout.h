#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// The texts the chart shows beside a measurement the operator points at or marks
// with a cursor, and between the two cursors. Their units are in the window's
// language (Russian where no translation is installed).
namespace chart {

// The short name of the time axis's unit: "с", "мин", "ч", "сут".
QString unitCaption(double unitsPerDay);

// "12,5 ч (0,520833 сут)  12,345 В", with "  −12,3 мВ" after it when the chart draws
// each curve's change from its start.
QString pointReadout(double days, double unitsPerDay, double volts, std::optional<double> changeMillivolts,
    const QLocale &locale = QLocale());

// Between the cursors: "Δt 54 ч (2,25 сут)  ΔU 10,0 мВ  4,44 мВ/сут", the loss and its
// rate from the earlier to the later (positive while the voltage falls); "—" for a
// rate between two measurements at one time.
QString spanReadout(double days, double unitsPerDay, double lossMillivolts, std::optional<double> rateMillivoltsPerDay,
    const QLocale &locale = QLocale());

} // namespace chart
