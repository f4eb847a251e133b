#include "SimOptions.h"

#include <QCommandLineParser>
#include <QRandomGenerator>

#include <cmath>

namespace {

struct NumberOption {
    QCommandLineOption option;
    double min;
    double max;
    bool whole = false;
};

// A value outside [min, max], or no number at all, is an error naming the option.
bool readNumber(const QCommandLineParser &parser, const NumberOption &n, double &value, QString &error)
{
    if (!parser.isSet(n.option))
        return true;
    const QString text = parser.value(n.option);
    bool ok = false;
    const double read = text.toDouble(&ok);
    if (!ok || !std::isfinite(read) || read < n.min || read > n.max || (n.whole && read != std::floor(read))) {
        error = QStringLiteral("--%1: \"%2\" is not a %3 from %4 to %5")
                    .arg(n.option.names().constFirst(), text, n.whole ? "whole number" : "number")
                    .arg(n.min, 0, 'g', 10)
                    .arg(n.max, 0, 'g', 10);
        return false;
    }
    value = read;
    return true;
}

} // namespace

ParsedSimOptions parseSimOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The self-discharge recorder on a TCP port: telemetry frames out, control frames in,\n"
                       "a battery decaying towards a floor as the Object, and faults on demand."));
    const QCommandLineOption help = parser.addHelpOption();
    using O = QCommandLineOption;
    const O address(QStringLiteral("address"), "Address to listen on (default 127.0.0.1).", "address", "127.0.0.1");
    const NumberOption port{
        O(QStringLiteral("port"), "TCP port; 0 picks a free one (default 5003).", "port", "5003"), 0, 65535, true};
    const NumberOption rate{
        O(QStringLiteral("rate"), "Telemetry frames per second (default 10).", "frames", "10"), 0.1, 1000};
    const NumberOption speed{
        O(QStringLiteral("speed"), "Instrument seconds per real second (default 1).", "factor", "1"), 0.001, 100000};
    const NumberOption period{
        O(QStringLiteral("period"), "Measurement period in instrument seconds (default 60).", "seconds", "60"), 1,
        500000};
    const NumberOption startVoltage{
        O(QStringLiteral("start-voltage"), "Object voltage at START (default 12.6).", "volts", "12.6"), 0, 1000};
    const NumberOption floorVoltage{
        O(QStringLiteral("floor-voltage"), "Voltage the Object decays towards (default 10.5).", "volts", "10.5"), 0,
        1000};
    const NumberOption timeConstant{
        O(QStringLiteral("time-constant"), "Decay time constant in instrument seconds (default 864000, ten days).",
            "seconds", "864000"),
        1, 1e12};
    const NumberOption noise{O(QStringLiteral("noise"),
                                 "Standard deviation of the reading noise in volts (default 0.002).", "volts", "0.002"),
        0, 100};
    const NumberOption startTest{
        O(QStringLiteral("start-test"),
            "Run a test from power-up that ends after this many instrument seconds, as one a station "
            "started before it was restarted (default: none).",
            "seconds", "0"),
        1, 1e9};
    const O seed(
        QStringLiteral("seed"), "Seed of the noise and of the faults (default: random, printed at start).", "number");
    const O split(QStringLiteral("split-frames"), "Fault: send each frame in two pieces with a pause between.");
    const NumberOption splitPause{
        O(QStringLiteral("split-pause"), "Pause between the two pieces in milliseconds (default 20).", "ms", "20"), 0,
        10000};
    const NumberOption noiseBytes{
        O(QStringLiteral("noise-bytes"), "Fault: put this many random bytes before every frame.", "count", "0"), 0,
        4096, true};
    const NumberOption badChecksum{
        O(QStringLiteral("bad-checksum-every"), "Fault: every Nth frame goes out with a wrong checksum.", "N", "0"), 0,
        1e9, true};
    const NumberOption dropEvery{
        O(QStringLiteral("drop-every"), "Fault: close the connection every S real seconds.", "seconds", "0"), 0, 1e6};
    const NumberOption stallEvery{
        O(QStringLiteral("stall-every"), "Fault: stop sending every S real seconds, keeping the connection.", "seconds",
            "0"),
        0, 1e6};
    const NumberOption stallFor{
        O(QStringLiteral("stall-for"), "How long each stall lasts in real seconds (default 3).", "seconds", "3"), 0.01,
        1e6};
    const O quiet(QStringLiteral("quiet"), "Print nothing but errors.");

    // In the order --help lists them.
    for (const QCommandLineOption *o : {&address, &port.option, &rate.option, &speed.option, &period.option,
             &startVoltage.option, &floorVoltage.option, &timeConstant.option, &noise.option, &startTest.option, &seed,
             &split, &splitPause.option, &noiseBytes.option, &badChecksum.option, &dropEvery.option, &stallEvery.option,
             &stallFor.option, &quiet})
        parser.addOption(*o);

    ParsedSimOptions parsed;
    if (!parser.parse(arguments)) {
        parsed.error = parser.errorText();
        return parsed;
    }
    if (parser.isSet(help)) {
        parsed.helpRequested = true;
        parsed.helpText = parser.helpText();
        return parsed;
    }
    if (!parser.positionalArguments().isEmpty()) {
        parsed.error = QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().constFirst());
        return parsed;
    }

    SimOptions o;
    if (parser.isSet(address) && !o.address.setAddress(parser.value(address))) {
        parsed.error = QStringLiteral("--address: \"%1\" is not an IP address").arg(parser.value(address));
        return parsed;
    }
    double portValue = o.port;
    double noiseByteCount = 0;
    double badChecksumEvery = 0;
    QString &error = parsed.error;
    // clang-format off
    const bool ok = readNumber(parser, port, portValue, error)
        && readNumber(parser, rate, o.framesPerSecond, error)
        && readNumber(parser, speed, o.speed, error)
        && readNumber(parser, period, o.instrument.measurePeriodSeconds, error)
        && readNumber(parser, startVoltage, o.instrument.battery.startVolts, error)
        && readNumber(parser, floorVoltage, o.instrument.battery.floorVolts, error)
        && readNumber(parser, timeConstant, o.instrument.battery.timeConstantSeconds, error)
        && readNumber(parser, noise, o.instrument.battery.noiseVolts, error)
        && readNumber(parser, startTest, o.instrument.testAtPowerUpSeconds, error)
        && readNumber(parser, noiseBytes, noiseByteCount, error)
        && readNumber(parser, badChecksum, badChecksumEvery, error)
        && readNumber(parser, dropEvery, o.faults.dropEverySeconds, error)
        && readNumber(parser, stallEvery, o.faults.stallEverySeconds, error)
        && readNumber(parser, stallFor, o.faults.stallForSeconds, error);
    // clang-format on
    double pause = o.faults.splitPauseMs;
    if (!ok || !readNumber(parser, splitPause, pause, error))
        return parsed;

    o.seed = QRandomGenerator::system()->generate64();
    if (parser.isSet(seed)) {
        bool seedOk = false;
        o.seed = parser.value(seed).toULongLong(&seedOk);
        if (!seedOk) {
            error = QStringLiteral("--seed: \"%1\" is not a whole number from 0 to 18446744073709551615")
                        .arg(parser.value(seed));
            return parsed;
        }
    }
    o.port = quint16(portValue);
    o.instrument.battery.seed = o.seed;
    o.faults.seed = o.seed ^ 0x5EED'F00Du;
    o.faults.splitFrames = parser.isSet(split);
    o.faults.splitPauseMs = int(pause);
    o.faults.noiseBytes = int(noiseByteCount);
    o.faults.badChecksumEvery = int(badChecksumEvery);
    o.quiet = parser.isSet(quiet);
    parsed.options = o;
    return parsed;
}
