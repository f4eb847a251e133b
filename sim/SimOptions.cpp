#include "SimOptions.h"

#include <QCommandLineParser>
#include <QRandomGenerator>

#include <cmath>

namespace {

// Both bounds are inclusive. `whole` also refuses a fraction: 5003.5 is rejected as a port, while
// 5003.0 is accepted.
struct NumberOption {
    QCommandLineOption option;
    double min;
    double max;
    bool whole = false;
};

QCommandLineOption flag(const char *name, const char *description)
{
    return QCommandLineOption(QString::fromLatin1(name), QString::fromUtf8(description));
}

// A non-empty value name is what makes the parser expect a value after the option. flag() leaves
// it empty, and simUsage() prints the name only where there is one.
QCommandLineOption valued(const char *name, const char *valueName, const char *description)
{
    return QCommandLineOption(QString::fromLatin1(name), QString::fromUtf8(description), QString::fromUtf8(valueName));
}

NumberOption number(const char *name, const char *valueName, const char *description, double min, double max)
{
    return {valued(name, valueName, description), min, max};
}

NumberOption wholeNumber(const char *name, const char *valueName, const char *description, double min, double max)
{
    return {valued(name, valueName, description), min, max, true};
}

// Every option once: the parser takes them from here and --help lists them from here.
struct SimCommandLine {
    const QCommandLineOption address =
        valued("address", "АДРЕС", "адрес, на котором прибор ждёт станцию (по умолчанию 127.0.0.1)");
    const NumberOption port =
        wholeNumber("port", "ПОРТ", "TCP-порт; 0 — любой свободный (по умолчанию 5003)", 0, 65535);
    const NumberOption rate = number("rate", "КАДРЫ", "кадров телеметрии в секунду (по умолчанию 10)", 0.1, 1000);
    const NumberOption speed = number("speed", "МНОЖИТЕЛЬ",
        "секунд прибора в секунду реального времени: часы, измерения и Объект идут во столько раз быстрее "
        "(по умолчанию 1)",
        0.001, 100000);
    const NumberOption period =
        number("period", "СЕКУНДЫ", "период измерений в секундах прибора (по умолчанию 60)", 1, 500000);
    const NumberOption startVoltage =
        number("start-voltage", "ВОЛЬТЫ", "напряжение Объекта при START (по умолчанию 12.6)", 0, 1000);
    const NumberOption floorVoltage =
        number("floor-voltage", "ВОЛЬТЫ", "напряжение, к которому стремится Объект (по умолчанию 10.5)", 0, 1000);
    const NumberOption timeConstant = number("time-constant", "СЕКУНДЫ",
        "постоянная времени разряда в секундах прибора (по умолчанию 864000, десять суток)", 1, 1e12);
    const NumberOption noise = number("noise", "ВОЛЬТЫ", "СКО шума показаний в вольтах (по умолчанию 0.002)", 0, 100);
    const NumberOption selfDischarge = number("self-discharge", "ВОЛЬТЫ",
        "саморазряд Объекта в вольтах за сутки прибора поверх спада (по умолчанию 0)", -1000, 1000);
    const NumberOption startTest = number("start-test", "СЕКУНДЫ",
        "тест идёт с включения и кончается через столько секунд прибора, как тест, начатый станцией до её "
        "перезапуска (по умолчанию теста нет)",
        1, 1e9);
    const QCommandLineOption seed = valued("seed", "ЧИСЛО",
        "начальное число шума и сбоев, чтобы повторить прогон (по умолчанию случайное, печатается при запуске)");
    const QCommandLineOption split =
        flag("split-frames", "сбой: каждый кадр уходит двумя частями, разрезанный в случайном месте");
    const NumberOption splitPause =
        number("split-pause", "МС", "пауза между частями в миллисекундах (по умолчанию 20)", 0, 10000);
    const NumberOption noiseBytes =
        wholeNumber("noise-bytes", "ЧИСЛО", "сбой: столько случайных байтов перед каждым кадром", 0, 4096);
    const NumberOption badChecksum =
        wholeNumber("bad-checksum-every", "N", "сбой: каждый N-й кадр с неверной контрольной суммой", 0, 1e9);
    const NumberOption dropEvery = number(
        "drop-every", "СЕКУНДЫ", "сбой: прибор разрывает соединение каждые столько секунд реального времени", 0, 1e6);
    const NumberOption stallEvery = number("stall-every", "СЕКУНДЫ",
        "сбой: прибор замолкает каждые столько секунд реального времени, не разрывая соединения", 0, 1e6);
    const NumberOption stallFor = number("stall-for", "СЕКУНДЫ",
        "длительность каждого молчания в секундах реального времени (по умолчанию 3)", 0.01, 1e6);
    const QCommandLineOption quiet = flag("quiet", "печатать только ошибки");
    const QCommandLineOption help = flag("help", "эта справка");
    const QCommandLineOption version = flag("version", "версия");

    // In the order --help lists them.
    QList<const QCommandLineOption *> all() const
    {
        return {&address, &port.option, &rate.option, &speed.option, &period.option, &startVoltage.option,
            &floorVoltage.option, &timeConstant.option, &noise.option, &selfDischarge.option, &startTest.option, &seed,
            &split, &splitPause.option, &noiseBytes.option, &badChecksum.option, &dropEvery.option, &stallEvery.option,
            &stallFor.option, &quiet, &help, &version};
    }
};

// A value outside [min, max], or no number at all, is an error naming the option.
bool readNumber(const QCommandLineParser &parser, const NumberOption &n, double &value, QString &error)
{
    // An absent option counts as success and leaves `value` alone, so whatever the caller put
    // there serves as the default. A bad value leaves it alone too, but returns false.
    if (!parser.isSet(n.option))
        return true;
    const QString text = parser.value(n.option);
    bool ok = false;
    const double read = text.toDouble(&ok);
    if (!ok || !std::isfinite(read) || read < n.min || read > n.max || (n.whole && read != std::floor(read))) {
        // Ten significant digits print a limit of 1000000 in full instead of as 1e+06; 1e12 still
        // comes out as 1e+12.
        error = QStringLiteral("--%1: \"%2\" — не %3 от %4 до %5")
                    .arg(n.option.names().constFirst(), text, n.whole ? u"целое число" : u"число")
                    .arg(n.min, 0, 'g', 10)
                    .arg(n.max, 0, 'g', 10);
        return false;
    }
    value = read;
    return true;
}

QString parseError(const QCommandLineParser &parser)
{
    // Unknown names are looked at first so that the message can name the option; other failures,
    // such as a missing value, use the parser's own text.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString &name = unknown.constFirst();
        // The parser returns names without their dashes, so these are put back by length: x
        // becomes -x, foo becomes --foo.
        return QStringLiteral("неизвестный параметр %1%2").arg(name.size() == 1 ? u"-" : u"--", name);
    }
    return QStringLiteral("ошибка в параметрах (%1)").arg(parser.errorText());
}

// `text` in lines of at most `width` characters, each after `indent`; the first line
// goes on from what stands before it.
QString wrapped(const QString &text, int indent, int width)
{
    QString result;
    int lineLength = 0;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        // The 1 is the space before the word. At width 10, "abcd efghi jk" breaks before "jk": 4 +
        // 1 + 5 = 10 still fits, 10 + 1 + 2 = 13 does not. A word longer than the width is not cut
        // but gets a line to itself, because an empty line is never broken.
        if (lineLength > 0 && lineLength + 1 + word.size() > width) {
            result += u'\n' + QString(indent, u' ');
            lineLength = 0;
        } else if (lineLength > 0) {
            result += u' ';
            ++lineLength;
        }
        result += word;
        lineLength += int(word.size());
    }
    return result;
}

} // namespace

QString simUsage()
{
    constexpr int LineWidth = 79;
    const SimCommandLine line;
    QStringList lefts;
    for (const QCommandLineOption *option : line.all()) {
        lefts += QStringLiteral("  --") + option->names().constFirst();
        if (!option->valueName().isEmpty())
            lefts.last() += u' ' + option->valueName();
    }
    // The widest left part plus two spaces fixes where the descriptions begin. That is
    // --time-constant with its value name, 25 characters with the indent, so the descriptions
    // start after 27 and have 52 of the 79 left.
    qsizetype column = 0;
    for (const QString &left : lefts)
        column = std::max(column, left.size() + 2);

    QString usage = QStringLiteral("Использование: instrument-sim [ПАРАМЕТРЫ]\n"
                                   "Имитатор регистратора саморазряда на TCP-порту: кадры телеметрии станции, кадры\n"
                                   "управления от неё, Объект, разряжающийся по экспоненте к нижнему напряжению,\n"
                                   "и сбои по заказу. По строке на событие в стандартный вывод.\n"
                                   "\n");
    for (qsizetype i = 0; i < lefts.size(); ++i) {
        // `lefts` was filled from all() in the same order, so one index finds both halves of an
        // option.
        usage += lefts[i].leftJustified(column) +
            wrapped(line.all()[i]->description(), int(column), LineWidth - int(column)) + u'\n';
    }
    usage += QStringLiteral("\nКоды выхода: 0 — после --help и --version, 1 — адрес занят или недоступен,\n"
                            "2 — неверные параметры.\n");
    return usage;
}

ParsedSimOptions parseSimOptions(const QStringList &arguments)
{
    const SimCommandLine line;
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const QCommandLineOption *o : line.all())
        parser.addOption(*o);

    ParsedSimOptions parsed;
    if (!parser.parse(arguments)) {
        parsed.error = parseError(parser);
        return parsed;
    }
    if (!parser.positionalArguments().isEmpty()) {
        parsed.error = QStringLiteral("лишний аргумент \"%1\"").arg(parser.positionalArguments().constFirst());
        return parsed;
    }
    if (parser.isSet(line.help) || parser.isSet(line.version)) {
        parsed.helpRequested = parser.isSet(line.help);
        parsed.versionRequested = !parsed.helpRequested;
        return parsed;
    }

    SimOptions o;
    if (parser.isSet(line.address) && !o.address.setAddress(parser.value(line.address))) {
        parsed.error = QStringLiteral("--address: \"%1\" — не IP-адрес").arg(parser.value(line.address));
        return parsed;
    }
    double portValue = o.port;
    double noiseByteCount = 0;
    double badChecksumEvery = 0;
    QString &error = parsed.error;
    // clang-format off
    const bool ok = readNumber(parser, line.port, portValue, error)
        && readNumber(parser, line.rate, o.framesPerSecond, error)
        && readNumber(parser, line.speed, o.speed, error)
        && readNumber(parser, line.period, o.instrument.measurePeriodSeconds, error)
        && readNumber(parser, line.startVoltage, o.instrument.battery.startVolts, error)
        && readNumber(parser, line.floorVoltage, o.instrument.battery.floorVolts, error)
        && readNumber(parser, line.timeConstant, o.instrument.battery.timeConstantSeconds, error)
        && readNumber(parser, line.noise, o.instrument.battery.noiseVolts, error)
        && readNumber(parser, line.selfDischarge, o.instrument.battery.selfDischargeVoltsPerDay, error)
        && readNumber(parser, line.startTest, o.instrument.testAtPowerUpSeconds, error)
        && readNumber(parser, line.noiseBytes, noiseByteCount, error)
        && readNumber(parser, line.badChecksum, badChecksumEvery, error)
        && readNumber(parser, line.dropEvery, o.faults.dropEverySeconds, error)
        && readNumber(parser, line.stallEvery, o.faults.stallEverySeconds, error)
        && readNumber(parser, line.stallFor, o.faults.stallForSeconds, error);
    // clang-format on
    double pause = o.faults.splitPauseMs;
    if (!ok || !readNumber(parser, line.splitPause, pause, error))
        return parsed;

    o.seed = QRandomGenerator::system()->generate64();
    if (parser.isSet(line.seed)) {
        bool seedOk = false;
        o.seed = parser.value(line.seed).toULongLong(&seedOk);
        if (!seedOk) {
            error = QStringLiteral("--seed: \"%1\" — не целое число от 0 до 18446744073709551615")
                        .arg(parser.value(line.seed));
            return parsed;
        }
    }
    o.port = quint16(portValue);
    o.instrument.battery.seed = o.seed;
    o.faults.seed = o.seed ^ 0x5EED'F00Du;
    o.faults.splitFrames = parser.isSet(line.split);
    o.faults.splitPauseMs = int(pause);
    o.faults.noiseBytes = int(noiseByteCount);
    o.faults.badChecksumEvery = int(badChecksumEvery);
    o.quiet = parser.isSet(line.quiet);
    parsed.options = o;
    return parsed;
}
