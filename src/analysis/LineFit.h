#pragma once

#include <QtGlobal>

// Least-squares straight line through (days, volts) points, kept as running sums so
// that a point joins or leaves in O(1). The sums are taken relative to a reference
// point (a time and a voltage near the window) because days reach 1e2 to 1e3 and
// volts 1e1 while the figures need µV over hours: raw sums would cancel most of
// their digits. The owner moves the reference with rebase() when the window has
// wandered off it.
struct LineFit {
    qsizetype points = 0;
    double slope = 0.0; // volts per day
    double slopeStandardError = 0.0; // volts per day; NaN with fewer than 3 points
    double meanDays = 0.0;
    double meanVolts = 0.0;
    double residualStandardDeviation = 0.0; // volts; NaN with fewer than 3 points

    double voltsAt(double days) const { return meanVolts + slope * (days - meanDays); }
};

// The rate of loss every display shows, in mV/day: the voltage falls, so minus the slope.
inline double lossRateMillivoltsPerDay(const LineFit &line)
{
    return -line.slope * 1000.0;
}

class RunningLineSums {
public:
    // Forgets every point and takes a new reference.
    void rebase(double referenceDays, double referenceVolts);
    void add(double days, double volts);
    void remove(double days, double volts);

    qsizetype count() const { return m_count; }
    // The fit of the points held; false when it has no slope (fewer than 2 points,
    // or all at one time).
    bool fit(LineFit &result) const;

private:
    double m_referenceDays = 0.0;
    double m_referenceVolts = 0.0;
    qsizetype m_count = 0;
    double m_x = 0.0; // sums of x = days - reference, y = volts - reference
    double m_y = 0.0;
    double m_xx = 0.0;
    double m_xy = 0.0;
    double m_yy = 0.0;
};
