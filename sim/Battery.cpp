#include "Battery.h"

#include <algorithm>
#include <cmath>

Battery::Battery(const BatteryConfig &config)
    : m_config(config), m_random(config.seed), m_noise(0.0, std::max(config.noiseVolts, 0.0))
{
}

double Battery::restingVolts(double atSeconds) const
{
    const double age = std::max(atSeconds - m_chargedAt, 0.0);
    const double span = m_config.startVolts - m_config.floorVolts;
    return m_config.floorVolts + span * std::exp(-age / m_config.timeConstantSeconds) -
        m_config.selfDischargeVoltsPerDay * age / 86400.0;
}

double Battery::read(double atSeconds)
{
    const double volts = restingVolts(atSeconds);
    return m_config.noiseVolts > 0.0 ? volts + m_noise(m_random) : volts;
}
