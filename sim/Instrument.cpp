#include "Instrument.h"

#include "link/Conversions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Clock, record time and end time travel as 48-bit fields; higher bits are cut off before writing.
constexpr quint64 ClockMask = 0xFFFF'FFFF'FFFFull;
// One count of the operating counter is 2^20 clock ticks (about 134 s).
constexpr int OperatingCountShift = 20;

// What endTest() switches out together. The measuring switch is left out on purpose of this mask,
// so it stays as it was.
constexpr quint8 DividerBits =
    frame::telemetry::Div5OnBit | frame::telemetry::Div25OnBit | frame::telemetry::Div125OnBit;

// onBit and offBit are looked up in the control frame; statusBit is the matching bit in
// m_switches, which telemetry sends as it stands.
struct DividerRequest {
    quint8 onBit;
    quint8 offBit;
    quint8 statusBit;
    const char *name;
};
constexpr DividerRequest Dividers[] = {
    {frame::control::Div5OnBit, frame::control::Div5OffBit, frame::telemetry::Div5OnBit, "1:5"},
    {frame::control::Div25OnBit, frame::control::Div25OffBit, frame::telemetry::Div25OnBit, "1:25"},
    {frame::control::Div125OnBit, frame::control::Div125OffBit, frame::telemetry::Div125OnBit, "1:125"},
};

struct CoefficientRequest {
    quint8 bit;
    int offset;
    const char *name;
};
// The order is binding: a row's index is also its index in m_coefficients, and activeCoefficient()
// and both frame builders count on the same order.
constexpr CoefficientRequest Coefficients[] = {
    {frame::control::CoefficientNoDividerBit, frame::control::CoefNoDivider, "no divider"},
    {frame::control::CoefficientDiv5Bit, frame::control::CoefDiv5, "1:5"},
    {frame::control::CoefficientDiv25Bit, frame::control::CoefDiv25, "1:25"},
    {frame::control::CoefficientDiv125Bit, frame::control::CoefDiv125, "1:125"},
};

// True for the requests a running test refuses. START, STOP and the manual selection are not among
// them, because applyControlFrame() handles those by themselves.
bool carriesHardwareRequests(const quint8 *f)
{
    using namespace frame::control;
    constexpr quint8 dividerRequests = Div5OnBit | Div5OffBit | Div25OnBit | Div25OffBit | Div125OnBit | Div125OffBit;
    return (f[DividerRequests] & dividerRequests) || (f[CoefficientRequests] & 0xF0) ||
        (f[TestRequests] & (MeasuringSwitchOnBit | MeasuringSwitchOffBit));
}

// Lists what a frame asks for before anything is decided, so a request that is later ignored or
// refused still shows in the events. Empty when the frame asks for nothing listed here.
QString describeRequests(const quint8 *f)
{
    using namespace frame::control;
    QStringList parts;
    for (const DividerRequest &d : Dividers) {
        if (f[DividerRequests] & d.onBit)
            parts << QStringLiteral("%1 in").arg(QLatin1StringView(d.name));
        if (f[DividerRequests] & d.offBit)
            parts << QStringLiteral("%1 out").arg(QLatin1StringView(d.name));
    }
    for (const CoefficientRequest &c : Coefficients) {
        if (f[CoefficientRequests] & c.bit)
            parts << QStringLiteral("coefficient %1 = %2")
                         .arg(QLatin1StringView(c.name))
                         .arg(double(frame::readFloat(f + c.offset)));
    }
    if (f[TestRequests] & MeasuringSwitchOnBit)
        parts << QStringLiteral("measuring switch on");
    if (f[TestRequests] & MeasuringSwitchOffBit)
        parts << QStringLiteral("measuring switch off");
    if (f[TestRequests] & TestStopBit)
        parts << QStringLiteral("STOP");
    if (f[TestRequests] & TestStartBit)
        parts << QStringLiteral("START");
    return parts.join(QStringLiteral(", "));
}

QString describeSwitches(quint8 status)
{
    QStringList parts;
    for (const DividerRequest &d : Dividers)
        parts << QStringLiteral("%1 %2").arg(QLatin1StringView(d.name), status & d.statusBit ? "in" : "out");
    parts << QStringLiteral("measuring switch %1")
                 .arg(status & frame::telemetry::MeasuringSwitchOnBit ? "closed" : "open");
    return parts.join(QStringLiteral(", "));
}

const char *modeName(quint8 mode)
{
    switch (mode) {
    case Instrument::Initialising: return "initialising";
    case Instrument::Idle: return "idle";
    case Instrument::Working: return "working";
    case Instrument::Measuring: return "measuring";
    case Instrument::Manual: return "manual";
    }
    return "?";
}

// The two modes mode() can give while a test runs.
bool testMode(quint8 mode)
{
    return mode == Instrument::Working || mode == Instrument::Measuring;
}

} // namespace

// The power-up test starts in the body because startTest() measures at once and needs the battery
// and the record memory built. With end code 0 only a reading of 0 could end it before its time.
Instrument::Instrument(const InstrumentConfig &config) : m_config(config), m_battery(config.battery)
{
    if (config.testAtPowerUpSeconds > 0.0)
        startTest(quint64(std::llround(config.testAtPowerUpSeconds * units::TicksPerSecond)), 0);
}

// A frame with a wrong checksum or type changes nothing and returns an outcome with both flags
// false. An accepted one is worked through in a fixed order: acknowledgement, manual selection,
// STOP, switches and coefficients, START.
Instrument::ControlOutcome Instrument::applyControlFrame(const frame::Bytes &bytes)
{
    using namespace frame::control;
    const quint8 *f = bytes.data();
    if (!frame::isValid(f) || f[frame::TypeOffset] != frame::ControlType)
        return {};

    ControlOutcome outcome;
    outcome.accepted = true;
    // Saved before the release, since noteMemoryChange() reports only bits that differ from this
    // byte.
    const quint8 memoryBefore = m_records.statusByte();
    outcome.recordReleased = m_records.release(frame::read16(f + RecordAcknowledge));
    noteMemoryChange(memoryBefore);

    // The selection travels three times; only a frame that agrees in all three means it.
    const bool manual =
        (f[DividerRequests] & ManualHighBit) && (f[DividerRequests] & ManualLowBit) && (f[TestRequests] & ManualBit);
    if (manual != m_manual) {
        m_manual = manual;
        event(manual ? QStringLiteral("manual control selected") : QStringLiteral("automatic control selected"));
    }

    const QString requests = describeRequests(f);
    if (!requests.isEmpty())
        event(QStringLiteral("requests: ") + requests);

    // STOP comes before the other requests so that one frame can replace a running test: the old
    // test ends, the new switches are then accepted, and START finds no test in its way.
    if (f[TestRequests] & TestStopBit) {
        if (m_test.running)
            endTest(QStringLiteral("stopped by the station"));
        else
            event(QStringLiteral("STOP ignored: no test runs"));
    }

    const bool start = f[TestRequests] & TestStartBit;
    if (carriesHardwareRequests(f)) {
        // A running test keeps its switches; START brings its own in the same frame.
        if (m_test.running)
            event(QStringLiteral("switch and coefficient requests ignored: a test runs"));
        else
            applyHardwareRequests(f);
    }
    if (start) {
        if (m_test.running)
            event(QStringLiteral("START ignored: a test already runs"));
        else
            startTest(f);
    }
    // START and STOP change mode() at once; without this call the change would be told only at the
    // next advance().
    noteModeChange(m_reportedMode);
    return outcome;
}

// Sets all switches first and reports them in one line, then judges each requested coefficient by
// itself: a refused one keeps its old value and does not hold up the others.
void Instrument::applyHardwareRequests(const quint8 *f)
{
    using namespace frame::control;
    const quint8 before = m_switches;
    // Switching out wins over switching in when both arrive together.
    for (const DividerRequest &d : Dividers) {
        if (f[DividerRequests] & d.onBit)
            m_switches |= d.statusBit;
        if (f[DividerRequests] & d.offBit)
            m_switches &= quint8(~d.statusBit);
    }
    if (f[TestRequests] & MeasuringSwitchOnBit)
        m_switches |= frame::telemetry::MeasuringSwitchOnBit;
    if (f[TestRequests] & MeasuringSwitchOffBit)
        m_switches &= quint8(~frame::telemetry::MeasuringSwitchOnBit);
    noteSwitchChange(before);

    for (size_t i = 0; i < std::size(Coefficients); ++i) {
        const CoefficientRequest &c = Coefficients[i];
        if (!(f[CoefficientRequests] & c.bit))
            continue;
        const float value = frame::readFloat(f + c.offset);
        // A code scaled by zero, a negative or a NaN would be meaningless.
        if (std::isfinite(value) && value > 0.0f) {
            m_coefficients[i] = value;
            event(QStringLiteral("coefficient %1 is now %2").arg(QLatin1StringView(c.name)).arg(double(value)));
        } else {
            event(QStringLiteral("coefficient %1 refused: %2").arg(QLatin1StringView(c.name)).arg(double(value)));
        }
    }
}

// Overwrites the whole test state, so applyControlFrame() checks for a running test first. The
// test may already be over on return: with endTicks 0 the end time equals the start, and the first
// measurement ends it.
void Instrument::startTest(quint64 endTicks, quint16 endCode)
{
    m_test = Test{};
    m_test.running = true;
    m_test.startedAt = m_now;
    m_test.endTicks = endTicks;
    m_test.endCode = endCode;
    m_test.endAt = m_now + double(m_test.endTicks) / units::TicksPerSecond;
    m_test.nextMeasurementAt = m_now;

    // The measuring switch must close before the first measurement. With it open sampleCode()
    // gives 0, which is at or below any end code, and the test would end at once.
    const quint8 switchesBefore = m_switches;
    m_switches |= frame::telemetry::MeasuringSwitchOnBit;
    noteSwitchChange(switchesBefore);
    const quint8 memoryBefore = m_records.statusByte();
    m_records.clearOverflow();
    noteMemoryChange(memoryBefore);
    // The cell's age restarts at 0, so the first measurement below sees startVolts, apart from
    // noise.
    m_battery.connectFresh(m_now);

    event(QStringLiteral("test started: ends after %1 s (%2 ticks) or at code %3")
              .arg(double(m_test.endTicks) / units::TicksPerSecond, 0, 'f', 1)
              .arg(m_test.endTicks)
              .arg(m_test.endCode));
    takeMeasurement();
}

// Leaves endTicks, endCode and the stored records in place: telemetry goes on showing the last
// test's limits, and the station can still fetch what was measured.
void Instrument::endTest(const QString &why)
{
    m_test.running = false;
    const quint8 before = m_switches;
    m_switches &= quint8(~DividerBits);
    event(QStringLiteral("test %1 after %2 s: %3 measurements taken, %4 records waiting")
              .arg(why)
              .arg(m_now - m_test.startedAt, 0, 'f', 1)
              .arg(m_test.measurementsTaken)
              .arg(m_records.size()));
    noteSwitchChange(before);
}

// Stores the measurement before looking at the end conditions, so the one that ends a test is
// recorded too. Time is checked before code, and a measurement meeting both is told as an end by
// time.
void Instrument::takeMeasurement()
{
    const quint16 code = sampleCode();
    StoredRecord record;
    // Record times count from the start of the test, whereas the clock in live frames counts from
    // power-up.
    record.ticks = quint64(std::llround((m_now - m_test.startedAt) * units::TicksPerSecond));
    record.code = code;
    record.switchStatus = m_switches;
    record.coefficients = m_coefficients;

    const quint8 memoryBefore = m_records.statusByte();
    m_records.store(record);
    noteMemoryChange(memoryBefore);
    // Counted whatever the memory did with the record, because the schedule below is built on this
    // number.
    ++m_test.measurementsTaken;
    // With a period of 60 s the measuring mode shows for 1 s, with a period of 1 s for 0.5 s, so
    // the working mode appears between measurements.
    m_measuringUntil = m_now + std::min(MeasuringSeconds, m_config.measurePeriodSeconds / 2);

    // Due times come from the start and the count rather than from the previous due time, so
    // rounding errors do not add up. With a start at 100 s and a period of 60 s, the first
    // measurement sets 160 and the second 220. A closing measurement taken before its due time
    // leaves the schedule alone.
    if (m_now >= m_test.nextMeasurementAt)
        m_test.nextMeasurementAt = m_test.startedAt + double(m_test.measurementsTaken) * m_config.measurePeriodSeconds;
    if (m_now >= m_test.endAt)
        endTest(QStringLiteral("ended by time"));
    else if (code <= m_test.endCode)
        endTest(QStringLiteral("ended at the end code (measured %1)").arg(code));
}

void Instrument::advance(double seconds)
{
    if (!(seconds >= 0.0))
        return;
    const double target = m_now + seconds;
    for (;;) {
        const double powerEvent = nextPowerEvent();
        const double until = std::min(target, powerEvent);
        while (m_test.running) {
            const double due = std::min(m_test.nextMeasurementAt, m_test.endAt);
            if (due > until)
                break;
            m_now = std::max(m_now, due);
            noteModeChange(m_reportedMode);
            takeMeasurement();
        }
        if (powerEvent > target)
            break;
        m_now = std::max(m_now, powerEvent);
        const bool lose = m_config.loseTestAtSeconds > 0.0 && !m_testLost && powerEvent == m_config.loseTestAtSeconds;
        m_testLost = m_testLost || lose;
        restart(!lose);
    }
    m_now = target;
    noteModeChange(m_reportedMode);
}

double Instrument::nextPowerEvent() const
{
    double next = std::numeric_limits<double>::infinity();
    if (m_config.restartEverySeconds > 0.0)
        next = m_poweredUpAt + m_config.restartEverySeconds;
    if (m_config.loseTestAtSeconds > 0.0 && !m_testLost)
        next = std::min(next, m_config.loseTestAtSeconds);
    return next;
}

void Instrument::restart(bool keepTest)
{
    m_poweredUpAt = m_now;
    m_sequence = 0;
    m_records.restartNumbering();
    m_measuringUntil = -1.0;
    if (!m_test.running) {
        event(QStringLiteral("restarted: clock at 0, no test ran"));
    } else if (keepTest) {
        // The test goes on as if just started, with the end time it had.
        m_test.startedAt = m_now;
        m_test.endAt = m_now + double(m_test.endTicks) / units::TicksPerSecond;
        m_test.measurementsTaken = 1;
        m_test.nextMeasurementAt = m_now + m_config.measurePeriodSeconds;
        event(QStringLiteral("restarted: clock at 0, the test goes on from test time 0, %1 records waiting")
                  .arg(m_records.size()));
    } else {
        m_test.running = false;
        m_switches &= quint8(~DividerBits);
        event(QStringLiteral("restarted: clock at 0, back idle, the test lost; %1 records waiting")
                  .arg(m_records.size()));
    }
    noteModeChange(m_reportedMode);
}

// Worked out anew from the clock and the flags at each call. A running test comes first, so a test
// from power-up never shows as initialising.
quint8 Instrument::mode() const
{
    if (m_test.running)
        return m_now < m_measuringUntil ? Measuring : Working;
    if (m_now < InitialisingSeconds)
        return Initialising;
    return m_manual ? Manual : Idle;
}

quint64 Instrument::clockTicks() const
{
    return quint64((m_now - m_poweredUpAt) * units::TicksPerSecond) & ClockMask;
}

quint32 Instrument::measurePeriodTicks() const
{
    return quint32(std::llround(m_config.measurePeriodSeconds * units::TicksPerSecond));
}

// With several dividers in, the first in this order decides: 1:5 before 1:25 before 1:125.
float Instrument::activeCoefficient() const
{
    using namespace frame::telemetry;
    if (m_switches & Div5OnBit)
        return m_coefficients[1];
    if (m_switches & Div25OnBit)
        return m_coefficients[2];
    if (m_switches & Div125OnBit)
        return m_coefficients[3];
    return m_coefficients[0];
}

quint16 Instrument::sampleCode()
{
    // With the measuring switch open the ADC input sees nothing of the Object.
    if (!(m_switches & frame::telemetry::MeasuringSwitchOnBit))
        return 0;
    // The coefficient is in counts per volt: 12.6 V times 625 gives 7875. Results outside 16 bits
    // are held at the ends, so 200 V times 625 = 125000 becomes 65535 instead of wrapping.
    const double code = m_battery.read(m_now) * double(activeCoefficient());
    return quint16(std::clamp(std::round(code), 0.0, 65535.0));
}

// Both frame builders set m_lastWasRecord, so a record sent by calling recordFrame() directly
// counts in the alternation as well, and a live frame follows it here.
frame::Bytes Instrument::nextTelemetryFrame()
{
    if (m_records.oldest() && !m_lastWasRecord)
        return recordFrame();
    return liveFrame();
}

frame::Bytes Instrument::liveFrame()
{
    frame::Bytes f = statusFrame();
    using namespace frame::telemetry;
    frame::write48(&f[Clock], clockTicks());
    frame::write16(&f[AdcCode], sampleCode());
    frame::seal(f.data());
    m_lastWasRecord = false;
    return f;
}

// Sending does not remove the record. It stays the oldest and is sent again until a control
// frame's acknowledgement releases it, so a lost frame loses no measurement.
frame::Bytes Instrument::recordFrame()
{
    const StoredRecord *record = m_records.oldest();
    if (!record)
        return liveFrame();
    frame::Bytes f = statusFrame();
    using namespace frame::telemetry;
    // Replaces the present switches and coefficients with those saved at the measurement; the code
    // makes sense only with the values in force when it was taken.
    f[SwitchStatus] = record->switchStatus;
    frame::write48(&f[Clock], record->ticks & ClockMask);
    frame::write16(&f[AdcCode], record->code);
    const int offsets[] = {CoefNoDivider, CoefDiv5, CoefDiv25, CoefDiv125};
    for (int i = 0; i < 4; ++i)
        frame::writeFloat(&f[offsets[i]], record->coefficients[i]);
    frame::write16(&f[RecordNumber], record->number);
    frame::seal(f.data());
    m_lastWasRecord = true;
    return f;
}

// Every field but the clock, the code and the record number, and the next sequence number.
frame::Bytes Instrument::statusFrame()
{
    using namespace frame::telemetry;
    // Starts all zero, so what is not filled in goes out as 0, such as the record number of a live
    // frame.
    frame::Bytes f{};
    f[frame::TypeOffset] = frame::TelemetryType;
    f[EepromStatus] = m_records.statusByte();
    f[SwitchStatus] = m_switches;
    f[frame::telemetry::Mode] = mode();
    frame::write32(&f[MeasurePeriod], measurePeriodTicks());
    const int offsets[] = {CoefNoDivider, CoefDiv5, CoefDiv25, CoefDiv125};
    for (int i = 0; i < 4; ++i)
        frame::writeFloat(&f[offsets[i]], m_coefficients[i]);
    // The 48-bit clock shifted by 20 leaves 28 bits, of which the field takes the lower 24.
    frame::write24(&f[OperatingCount], quint32(clockTicks() >> OperatingCountShift) & 0xFF'FFFF);
    frame::write16(&f[RecordCount], quint16(m_records.size()));
    frame::write48(&f[EndTime], m_test.endTicks & ClockMask);
    frame::write16(&f[EndCode], m_test.endCode);
    // Raised before writing: the first frame carries 1, and 65535 is followed by 0. Numbers are
    // used up by frames built, even if one is never sent.
    frame::write16(&f[Sequence], ++m_sequence);
    return f;
}

// Leaves an empty list behind, so each line is handed out once.
QStringList Instrument::takeEvents()
{
    return std::exchange(m_events, {});
}

// Takes the old mode as a copy, so callers can pass m_reportedMode although it is overwritten
// here. It is updated even when no line is written, which keeps the next comparison right.
void Instrument::noteModeChange(quint8 before)
{
    const quint8 now = mode();
    m_reportedMode = now;
    // Working and measuring alternate with every measurement: not worth a line each.
    if (now == before || (testMode(now) && testMode(before)))
        return;
    event(QStringLiteral("mode %1 (%2)").arg(now).arg(QLatin1StringView(modeName(now))));
}

void Instrument::noteSwitchChange(quint8 before)
{
    if (m_switches != before)
        event(QStringLiteral("switches: ") + describeSwitches(m_switches));
}

// Only bits that changed are told, so a memory that stays full gives one line and not one per
// measurement. From 01 to 11, risen is 10 and fallen is 00.
void Instrument::noteMemoryChange(quint8 before)
{
    using namespace frame::telemetry;
    const quint8 now = m_records.statusByte();
    const quint8 risen = now & ~before;
    const quint8 fallen = before & ~now;
    if (risen & Eeprom80PercentBit)
        event(QStringLiteral("record memory 80 % full: %1 records waiting").arg(m_records.size()));
    if (fallen & Eeprom80PercentBit)
        event(QStringLiteral("record memory below 80 %"));
    if (risen & EepromOverflowBit)
        event(QStringLiteral("record memory full: measurements are being lost"));
    if (fallen & EepromOverflowBit)
        event(QStringLiteral("record memory overflow flag cleared"));
}
