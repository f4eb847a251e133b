#pragma once

#include <QtGlobal>

#include <random>

struct BatteryConfig {
    double startVolts = 12.6;
    double floorVolts = 10.5;
    double timeConstantSeconds = 86400.0 * 10;
    double noiseVolts = 0.002; // standard deviation
    double selfDischargeVoltsPerDay = 0.0; // a steady loss beneath the decay
    quint64 seed = 1;
};

// The Object: a cell whose voltage decays exponentially towards a floor (its
// relaxation) while it may lose a steady amount a day, read with a little Gaussian
// noise. Times are instrument seconds.
class Battery {
public:
    explicit Battery(const BatteryConfig &config);

    // A freshly charged Object, connected at the given moment.
    void connectFresh(double atSeconds) { m_chargedAt = atSeconds; }

    // Without noise: the curve itself.
    double restingVolts(double atSeconds) const;
    // One reading, noise included; each reading draws anew.
    double read(double atSeconds);

private:
    BatteryConfig m_config;
    double m_chargedAt = 0.0;
    std::mt19937_64 m_random;
    std::normal_distribution<double> m_noise;
};
