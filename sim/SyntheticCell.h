#pragma once

#include "results/ResultsDocument.h"

#include <QList>

#include <random>

// A cell with a known truth, for judging the analysis: after charging it relaxes by A
// with time constant τ on top of a steady self-discharge k, the lab's temperature swings
// it daily, and every reading has its noise and is logged at the file's resolution.
struct SyntheticCell {
    double startVolts = 4.1; // the curve's level at t = 0 less the relaxation
    double rateMillivoltsPerDay = 2.0; // k, the truth the analysis should find
    double relaxationMillivolts = 20.0; // A
    double timeConstantDays = 1.0; // τ
    double noiseMillivolts = 0.3; // standard deviation of a reading
    double periodMinutes = 30.0; // between measurements
    double dailySwingMillivolts = 0.5; // amplitude of the daily sine
    double dailyPhase = 0.0; // radians
    double spikeAtDays = -1.0; // one reading this far into the test is off by spikeMillivolts
    double spikeMillivolts = 0.0;

    double trueVoltsAt(double days) const;

    // Every reading from the first period to `days`, rounded to `resolutionVolts`
    // (0: full precision), drawn with `seed`.
    QList<Measurement> measure(double days, double resolutionVolts, quint64 seed) const;

    // A cell drawn over the grid the lab's cells span: k 0.5–10 mV/day, A 5–30 mV,
    // τ 0.5–3 days, noise 0.1–1 mV, a measurement every 10–60 min, a 0.5 mV daily swing.
    static SyntheticCell draw(std::mt19937_64 &random);
};
