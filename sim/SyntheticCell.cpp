#include "SyntheticCell.h"

#include <cmath>
#include <numbers>

double SyntheticCell::trueVoltsAt(double days) const
{
    const double millivolts = -rateMillivoltsPerDay * days + relaxationMillivolts * std::exp(-days / timeConstantDays) +
        dailySwingMillivolts * std::sin(2.0 * std::numbers::pi * days + dailyPhase);
    return startVolts + millivolts / 1000.0;
}

QList<Measurement> SyntheticCell::measure(double days, double resolutionVolts, quint64 seed) const
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    const double period = periodMinutes / 1440.0;
    QList<Measurement> points;
    points.reserve(qsizetype(days / period) + 1);
    bool spiked = false;
    for (qsizetype i = 1; i * period <= days + 1e-12; ++i) {
        const double t = double(i) * period;
        double volts = trueVoltsAt(t) + noiseMillivolts / 1000.0 * noise(random);
        if (!spiked && spikeAtDays >= 0.0 && t >= spikeAtDays) {
            volts += spikeMillivolts / 1000.0;
            spiked = true;
        }
        if (resolutionVolts > 0.0)
            volts = std::round(volts / resolutionVolts) * resolutionVolts;
        points.append({t, volts});
    }
    return points;
}

SyntheticCell SyntheticCell::draw(std::mt19937_64 &random)
{
    const auto uniform = [&random](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    SyntheticCell cell;
    cell.startVolts = uniform(3.9, 4.2);
    cell.rateMillivoltsPerDay = uniform(0.5, 10.0);
    cell.relaxationMillivolts = uniform(5.0, 30.0);
    cell.timeConstantDays = uniform(0.5, 3.0);
    cell.noiseMillivolts = uniform(0.1, 1.0);
    cell.periodMinutes = double(std::uniform_int_distribution<int>(10, 60)(random));
    cell.dailySwingMillivolts = 0.5;
    cell.dailyPhase = uniform(0.0, 2.0 * std::numbers::pi);
    return cell;
}
