/*
 * Drives the simulated Instrument directly, with no connection: control frames are composed from a
 * StationState, handed to applyControlFrame(), and instrument time is moved on with advance(), so
 * ten days pass within one call. Results are then read from telemetry frames at their field
 * offsets, or from the record memory. The expected numbers rest on 7812.5 ticks a second and an
 * Object of 12.6 V, which at 625 codes a volt reads 7875 and through 1:25, at 25 codes a volt,
 * 315.
 */
#include "Instrument.h"

#include "link/ControlFrame.h"
#include "link/StationState.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {

using namespace frame::telemetry;

// Ways to spoil a frame. Checksum fails the integrity check; Type passes it but is no control
// frame, so each reason for refusal is reached on its own.
enum class Damage { None, Checksum, Type };

// One control frame as the station builds it, then instrument time passing.
struct Step {
    QList<Request> requests;
    bool manual = false;
    qint64 endTicks = 0;
    quint16 endCode = 0;
    // Instrument time that passes after the frame is applied; 0 shows the instrument just as the
    // frame left it.
    double thenSeconds = 0.0;
    Damage damage = Damage::None;
};

// Without noise the ADC codes are exact and can be compared for equality. Everything else keeps
// its default, and the expected codes lean on those defaults.
InstrumentConfig quietConfig()
{
    InstrumentConfig c;
    c.measurePeriodSeconds = 60.0;
    c.battery.noiseVolts = 0.0;
    return c;
}

// Starts from a new StationState each time, so a frame carries just what its step names and no
// request or end value leaks in from the step before. An acknowledge of 0 names no record, since
// record numbers skip 0.
frame::Bytes controlFrame(const Step &step, quint16 acknowledge = 0)
{
    StationState s;
    for (Request r : step.requests)
        raiseRequest(s, r);
    s.endTimeTicksToSend = step.endTicks;
    s.endCodeToSend = step.endCode;
    s.lastRecordNumber = acknowledge;
    frame::Bytes f = composeControlFrame(s, step.manual);
    if (step.damage == Damage::Checksum)
        f[63] ^= 0x01;
    // Sealed again after the type is changed, so that only the type can get the frame refused;
    // otherwise this would repeat the Checksum case.
    if (step.damage == Damage::Type) {
        f[0] = frame::TelemetryType;
        frame::seal(f.data());
    }
    return f;
}

// The fraction of a tick is cut off: 150 s gives 1171875, 1 s gives 7812.
constexpr qint64 ticksOf(double seconds)
{
    return qint64(seconds * 7812.5);
}

// Each START list settles all three dividers, so a test does not inherit what was in before. The
// first measures through 1:25 (code 315), the second with no divider (code 7875).
const QList<Request> Start75V{Request::Div5Off, Request::Div25On, Request::Div125Off, Request::TestStart};
const QList<Request> Start3V{Request::Div5Off, Request::Div25Off, Request::Div125Off, Request::TestStart};
const QList<Request> Stop{Request::TestStop, Request::Div5Off, Request::Div25Off, Request::Div125Off};

Step starting(const QList<Request> &requests, double endSeconds, quint16 endCode, double thenSeconds)
{
    return Step{requests, false, ticksOf(endSeconds), endCode, thenSeconds};
}

// Still sends a frame: no requests, automatic mode, end values of 0. That is enough to bring an
// instrument back from manual control.
Step waiting(double seconds)
{
    return Step{{}, false, 0, 0, seconds};
}

} // namespace

// Lets QList<Step> travel through the test data table. The macro specialises a Qt template, so it
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Step)

class InstrumentTest : public QObject {
    Q_OBJECT

private slots:
    // The state machine: control frames in, the telemetry that follows.
    void controlFramesAndTelemetry_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        // 0 initialising, 1 idle, 2 working between measurements, 3 measuring, 4 manual.
        QTest::addColumn<int>("mode");
        // Bits: 0x10 is the closed measuring switch, 0x40 the 1:25 divider, so 0x50 is both.
        QTest::addColumn<int>("switches");
        QTest::addColumn<int>("recordsHeld");
        QTest::addColumn<int>("liveCode");
        QTest::addColumn<qint64>("endTicksEcho");
        QTest::addColumn<int>("endCodeEcho");

        // The switch is closed from power-up, so a row about closing it has to open it first to
        // prove anything.
        const Step kuOff{{Request::MeasuringSwitchOff}, false, 0, 0, 2.0};
        const qint64 end150 = ticksOf(150);

        // Half a second is still initialising, two seconds are enough to be idle; rows that need
        // an idle instrument let 2 s pass first.
        QTest::newRow("initialising just after power-up")
            << QList<Step>{waiting(0.5)} << 0 << 0x10 << 0 << 7875 << 0ll << 0;
        QTest::newRow("idle, the Object on the input") << QList<Step>{waiting(2)} << 1 << 0x10 << 0 << 7875 << 0ll << 0;
        QTest::newRow("measuring switch opened: the ADC sees nothing")
            << QList<Step>{kuOff} << 1 << 0 << 0 << 0 << 0ll << 0;
        QTest::newRow("measuring switch closed again")
            << QList<Step>{kuOff, Step{{Request::MeasuringSwitchOn}}} << 1 << 0x10 << 0 << 7875 << 0ll << 0;
        QTest::newRow("manual control") << QList<Step>{Step{{}, true, 0, 0, 2}} << 4 << 0x10 << 0 << 7875 << 0ll << 0;
        QTest::newRow("manual, then automatic again")
            << QList<Step>{Step{{}, true, 0, 0, 2}, waiting(1)} << 1 << 0x10 << 0 << 7875 << 0ll << 0;
        QTest::newRow("divider 1:25 scales the code")
            << QList<Step>{Step{{Request::Div25On, Request::MeasuringSwitchOn}, false, 0, 0, 2}} << 1 << 0x50 << 0
            << 315 << 0ll << 0;
        // Both dividers show in the status (0xB0 = 0x80 + 0x20 + 0x10), yet the code is that of
        // 1:5 alone: 12.6 x 125 = 1575.
        QTest::newRow("1:5 before 1:125 when both are in")
            << QList<Step>{Step{{Request::Div125On, Request::Div5On, Request::MeasuringSwitchOn}, false, 0, 0, 2}} << 1
            << 0xB0 << 0 << 1575 << 0ll << 0;
        QTest::newRow("in and out together: out wins")
            << QList<Step>{Step{{Request::Div5On, Request::Div5Off, Request::MeasuringSwitchOn}, false, 0, 0, 2}} << 1
            << 0x10 << 0 << 7875 << 0ll << 0;
        QTest::newRow("damaged checksum ignored")
            << QList<Step>{Step{{Request::MeasuringSwitchOff}, false, 0, 0, 2, Damage::Checksum}} << 1 << 0x10 << 0
            << 7875 << 0ll << 0;
        QTest::newRow("valid frame of another type ignored")
            << QList<Step>{Step{{Request::MeasuringSwitchOff}, false, 0, 0, 2, Damage::Type}} << 1 << 0x10 << 0 << 7875
            << 0ll << 0;
        // No time passes after the START, yet one record is already held: the result is stored as
        // the measurement begins, not when mode 3 ends.
        QTest::newRow("START: measuring at once, 1:25 in, switch closed")
            << QList<Step>{kuOff, starting(Start75V, 3600, 250, 0)} << 3 << 0x50 << 1 << 315 << ticksOf(3600) << 250;
        QTest::newRow("working between measurements") << QList<Step>{waiting(2), starting(Start75V, 3600, 250, 30)} << 2
                                                      << 0x50 << 1 << 315 << ticksOf(3600) << 250;
        // One measurement at the START and one after each full 60 s: 1000 s hold 16 periods, so 17
        // records.
        QTest::newRow("a measurement every period") << QList<Step>{waiting(2), starting(Start75V, 3600, 250, 1000)} << 2
                                                    << 0x50 << 17 << 315 << ticksOf(3600) << 250;
        // Measured at 0, 60, 120 and, off the 60 s grid, 150 s: 4 records. The divider is out
        // afterwards, so the live code is back at 7875.
        QTest::newRow("ends by time with a last measurement at the end")
            << QList<Step>{waiting(2), starting(Start75V, 150, 250, 200)} << 1 << 0x10 << 4 << 7875 << end150 << 250;
        // A code equal to the end code is enough to end the test, and the measurement that ends it
        // is kept.
        QTest::newRow("ends when the code falls to the end code")
            << QList<Step>{waiting(2), starting(Start75V, 3600, 315, 5)} << 1 << 0x10 << 1 << 7875 << ticksOf(3600)
            << 315;
        QTest::newRow("end time 0 ends at the first measurement")
            << QList<Step>{waiting(2), starting(Start3V, 0, 10, 5)} << 1 << 0x10 << 1 << 7875 << 0ll << 10;
        // The STOP frame carries end values of 0, yet the echo keeps those of the START: a frame
        // without a START does not replace them. Measurements at 0 and 60 s make the 2 records.
        QTest::newRow("STOP: idle, dividers out, records kept")
            << QList<Step>{waiting(2), starting(Start75V, 3600, 250, 90), Step{Stop, false, 0, 0, 1}} << 1 << 0x10 << 2
            << 7875 << ticksOf(3600) << 250;
        QTest::newRow("STOP while idle changes nothing")
            << QList<Step>{waiting(2), Step{{Request::TestStop}, false, 0, 0, 1}} << 1 << 0x10 << 0 << 7875 << 0ll << 0;
        QTest::newRow("switch requests wait out a running test")
            << QList<Step>{waiting(2), starting(Start75V, 3600, 250, 10),
                   Step{{Request::MeasuringSwitchOff, Request::Div25Off, Request::Div5On}, false, 0, 0, 10}}
            << 2 << 0x50 << 1 << 315 << ticksOf(3600) << 250;
        // Had the second START been taken, the echo would show 99 s and code 99, and its own first
        // measurement would add a record.
        QTest::newRow("a second START keeps the running test")
            << QList<Step>{waiting(2), starting(Start75V, 3600, 250, 10), starting(Start3V, 99, 99, 10)} << 2 << 0x50
            << 1 << 315 << ticksOf(3600) << 250;
        // Two records, from 0 and 60 s, show that the test ran to its end; manual control cutting
        // in at 10 s would have left one.
        QTest::newRow("manual while testing shows once the test ends")
            << QList<Step>{waiting(2), starting(Start75V, 60, 250, 10), Step{{}, true, 0, 0, 100}} << 4 << 0x10 << 2
            << 7875 << ticksOf(60) << 250;
        // The last period ends exactly then, so a measurement is under way.
        QTest::newRow("the Object decays with its time constant")
            << QList<Step>{waiting(2), starting(Start3V, 1e7, 10, 864000)} << 3 << 0x10 << RecordMemory::Capacity
            << 7045 << ticksOf(1e7) << 10;
    }

    // Plays the steps in order, each frame first and its time after, then checks one live frame. A
    // row therefore describes the final state, not the path to it.
    void controlFramesAndTelemetry()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(int, mode);
        QFETCH(int, switches);
        QFETCH(int, recordsHeld);
        QFETCH(int, liveCode);
        QFETCH(qint64, endTicksEcho);
        QFETCH(int, endCodeEcho);

        Instrument instrument(quietConfig());
        for (const Step &step : steps) {
            const bool valid = step.damage == Damage::None;
            // Time passes after a refused frame too, so a request wrongly taken from it would show
            // in the telemetry.
            QCOMPARE(instrument.applyControlFrame(controlFrame(step)).accepted, valid);
            instrument.advance(step.thenSeconds);
        }

        const frame::Bytes f = instrument.liveFrame();
        QVERIFY(frame::isValid(f.data()));
        QCOMPARE(f[frame::TypeOffset], frame::TelemetryType);
        QCOMPARE(f[Mode], mode);
        QCOMPARE(f[SwitchStatus], switches);
        QCOMPARE(frame::read16(&f[RecordCount]), recordsHeld);
        QCOMPARE(frame::read16(&f[AdcCode]), liveCode);
        QCOMPARE(qint64(frame::read48(&f[EndTime])), endTicksEcho);
        QCOMPARE(frame::read16(&f[EndCode]), endCodeEcho);
        // 0 marks a live reading; a stored record carries its own number here.
        QCOMPARE(frame::read16(&f[RecordNumber]), 0);
        QCOMPARE(frame::read32(&f[MeasurePeriod]), 468750u);
    }

    // held is the coefficient the telemetry reports back, code what 12.6 V gives with it: 12.6 x
    // 20 = 252, 12.6 x 25 = 315.
    void coefficientAdoption_data()
    {
        QTest::addColumn<bool>("requested");
        QTest::addColumn<float>("sent");
        QTest::addColumn<float>("held");
        QTest::addColumn<int>("code");

        QTest::newRow("adopted") << true << 20.0f << 20.0f << 252;
        QTest::newRow("not requested: value ignored") << false << 20.0f << 25.0f << 315;
        QTest::newRow("zero refused") << true << 0.0f << 25.0f << 315;
        QTest::newRow("negative refused") << true << -25.0f << 25.0f << 315;
        QTest::newRow("NaN refused") << true << std::numeric_limits<float>::quiet_NaN() << 25.0f << 315;
        // 12.6 x 6000 = 75600 does not fit 16 bits. The code must stop at 65535; wrapping round
        // would give a plausible 10064.
        QTest::newRow("large coefficient clamps the code") << true << 6000.0f << 6000.0f << 65535;
    }

    void coefficientAdoption()
    {
        QFETCH(bool, requested);
        QFETCH(float, sent);
        QFETCH(float, held);
        QFETCH(int, code);

        Instrument instrument(quietConfig());
        StationState s;
        s.coefficientToSendDiv25 = sent;
        // The code depends on the coefficient under test only with 1:25 in and the measuring
        // switch closed.
        raiseRequest(s, Request::Div25On);
        raiseRequest(s, Request::MeasuringSwitchOn);
        if (requested)
            raiseRequest(s, Request::CoefficientDiv25);
        // Accepted for zero, negative and NaN as well: the coefficient alone is turned down, while
        // the divider request in the same frame takes effect.
        QVERIFY(instrument.applyControlFrame(composeControlFrame(s, true)).accepted);

        const frame::Bytes f = instrument.liveFrame();
        QCOMPARE(frame::readFloat(&f[CoefDiv25]), held);
        QCOMPARE(frame::readFloat(&f[CoefNoDivider]), 625.0f);
        QCOMPARE(frame::read16(&f[AdcCode]), code);
    }

    // Each record is offered until the station names it, and carries the
    // switches and coefficients it was measured with.
    void recordsDeliveredOldestFirstUntilAcknowledged()
    {
        Instrument instrument(quietConfig());
        instrument.applyControlFrame(controlFrame(starting(Start75V, 150, 250, 0)));
        // Well past the end at 150 s, so the dividers are out again and a record differs from a
        // live frame in its switch status.
        instrument.advance(200);
        QVERIFY(!instrument.testRunning());
        QCOMPARE(instrument.records().size(), 4);

        const frame::Bytes first = instrument.nextTelemetryFrame();
        QCOMPARE(frame::read16(&first[RecordNumber]), 1);
        QCOMPARE(frame::read48(&first[Clock]), 0u);
        QCOMPARE(frame::read16(&first[AdcCode]), 315);
        QCOMPARE(first[SwitchStatus], 0x50);
        QCOMPARE(frame::readFloat(&first[CoefDiv25]), 25.0f);
        QCOMPARE(frame::read16(&first[RecordCount]), 4);

        // While records wait, nextTelemetryFrame() alternates between the oldest record and a live
        // reading; both draw on the same sequence counter.
        const frame::Bytes live = instrument.nextTelemetryFrame();
        QCOMPARE(frame::read16(&live[RecordNumber]), 0);
        QCOMPARE(live[SwitchStatus], 0x10);
        QCOMPARE(frame::read16(&live[Sequence]), frame::read16(&first[Sequence]) + 1);

        // A wrong or late acknowledgement keeps the record.
        QVERIFY(!instrument.applyControlFrame(controlFrame(waiting(0), 7)).recordReleased);
        QCOMPARE(frame::read16(&instrument.nextTelemetryFrame()[RecordNumber]), 1);

        // 0, 60, 120 and 150 s in ticks. The last is the end of the test, not the next full
        // period, which would be 1406250.
        const quint64 expectedTicks[] = {0, 468750, 937500, 1171875};
        for (int n = 1; n <= 4; ++n) {
            const frame::Bytes record = instrument.recordFrame();
            QCOMPARE(frame::read16(&record[RecordNumber]), n);
            QCOMPARE(frame::read48(&record[Clock]), expectedTicks[n - 1]);
            QVERIFY(instrument.applyControlFrame(controlFrame(waiting(0), quint16(n))).recordReleased);
            // The same acknowledgement again releases nothing: the oldest record now has another
            // number, and after n = 4 there is none left.
            QVERIFY(!instrument.applyControlFrame(controlFrame(waiting(0), quint16(n))).recordReleased);
        }
        QCOMPARE(instrument.records().size(), 0);
        QCOMPARE(instrument.records().storedTotal(), 4u);
        QCOMPARE(frame::read16(&instrument.nextTelemetryFrame()[RecordNumber]), 0);
    }

    // At a period of 1 s the memory gains a record a second, so seconds below can be read as
    // records; the START itself adds the first.
    void memoryFlagsAndOverflow()
    {
        InstrumentConfig config = quietConfig();
        config.measurePeriodSeconds = 1.0;
        Instrument instrument(config);
        instrument.applyControlFrame(controlFrame(starting(Start3V, 1e6, 10, 0)));

        // With the record from the START this makes NearlyFullCount - 1, the last count without
        // the flag.
        instrument.advance(RecordMemory::NearlyFullCount - 2);
        QCOMPARE(instrument.liveFrame()[EepromStatus], 0x00);
        instrument.advance(1);
        QCOMPARE(instrument.records().size(), RecordMemory::NearlyFullCount);
        QCOMPARE(instrument.liveFrame()[EepromStatus], 0x80);

        // Runs 10 s beyond full. Measurements that find no room are dropped instead of replacing
        // the oldest, and storedTotal() leaves them out. 0xC0 is nearly full (0x80) plus overflow
        // (0x40).
        instrument.advance(RecordMemory::Capacity - RecordMemory::NearlyFullCount + 10);
        QCOMPARE(instrument.records().size(), RecordMemory::Capacity);
        QCOMPARE(instrument.liveFrame()[EepromStatus], 0xC0);
        QCOMPARE(instrument.records().storedTotal(), quint32(RecordMemory::Capacity));

        // Room again: the next measurement is kept; the overflow flag stays until the next START.
        instrument.applyControlFrame(controlFrame(waiting(0), 1));
        instrument.advance(1);
        QCOMPARE(instrument.records().size(), RecordMemory::Capacity);
        QCOMPARE(instrument.records().oldest()->number, 2);
        QCOMPARE(instrument.liveFrame()[EepromStatus], 0xC0);
        // The STOP frame also acknowledges record 2. Without that room the first measurement of
        // the next START would meet a full memory, and the overflow flag could not be seen
        // cleared.
        instrument.applyControlFrame(controlFrame(Step{Stop}, 2));
        instrument.applyControlFrame(controlFrame(starting(Start3V, 1e6, 10, 0)));
        QCOMPARE(instrument.records().size(), RecordMemory::Capacity);
        QCOMPARE(instrument.liveFrame()[EepromStatus], 0x80);
    }

    // Telemetry uses 0 for "no record", so 0xFFFF is followed by 1. The constructor takes the
    // number before the first one given out: 0xFFFE makes the first record 0xFFFF.
    void recordNumbersSkipZero()
    {
        RecordMemory memory(0xFFFE);
        QVERIFY(memory.store({}));
        QVERIFY(memory.store({}));
        QCOMPARE(memory.oldest()->number, 0xFFFF);
        QVERIFY(memory.release(0xFFFF));
        QCOMPARE(memory.oldest()->number, 1);
    }

    // Unlike record numbers, the sequence does pass through 0. Live and alternating frames both
    // advance it, so the loop makes frames 3 to 65535 and the next one wraps.
    void sequenceRisesAndWraps()
    {
        Instrument instrument(quietConfig());
        QCOMPARE(frame::read16(&instrument.liveFrame()[Sequence]), 1);
        QCOMPARE(frame::read16(&instrument.nextTelemetryFrame()[Sequence]), 2);
        for (int i = 3; i <= 0xFFFF; ++i)
            instrument.liveFrame();
        QCOMPARE(instrument.lastSequence(), 0xFFFF);
        QCOMPARE(frame::read16(&instrument.liveFrame()[Sequence]), 0);
    }

    void clockAndOperatingCounter_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<quint64>("clock");
        QTest::addColumn<quint32>("operatingCount");

        QTest::newRow("one second") << 1.0 << quint64(7812) << 0u;
        // The test advances in two halves of 1 s, 7812.5 ticks each. The half tick has to carry
        // over: cutting it off at each advance() would give 15624.
        QTest::newRow("two seconds") << 2.0 << quint64(15625) << 0u;
        // The counter steps once every 2^20 ticks, which is 134.217728 s. A day is 675000000 ticks
        // or 643.7 steps, reported as 643.
        QTest::newRow("one counter step") << 134.217728 << quint64(1 << 20) << 1u;
        QTest::newRow("one day") << 86400.0 << quint64(675000000) << 643u;
    }

    void clockAndOperatingCounter()
    {
        QFETCH(double, seconds);
        QFETCH(quint64, clock);
        QFETCH(quint32, operatingCount);

        Instrument instrument(quietConfig());
        instrument.advance(seconds / 2);
        instrument.advance(seconds / 2);
        const frame::Bytes f = instrument.liveFrame();
        QCOMPARE(frame::read48(&f[Clock]), clock);
        QCOMPARE(frame::read24(&f[OperatingCount]), operatingCount);
    }

    void noiseFollowsTheSeed()
    {
        InstrumentConfig config;
        config.battery.noiseVolts = 0.01;
        // Each call builds a new Instrument, so the seed is all that differs between runs.
        const auto readings = [&](quint64 seed) {
            config.battery.seed = seed;
            Instrument instrument(config);
            instrument.applyControlFrame(controlFrame(Step{{Request::MeasuringSwitchOn}}));
            QList<int> codes;
            for (int i = 0; i < 20; ++i)
                codes << instrument.sampleCode();
            return codes;
        };
        const QList<int> first = readings(7);
        QCOMPARE(readings(7), first);
        QVERIFY(readings(8) != first);
        // A fixed offset drawn from the seed would pass both checks above; the codes must also
        // change from one sample to the next.
        QVERIFY(std::adjacent_find(first.begin(), first.end(), std::not_equal_to<>()) != first.end());
        // 0.01 V is 6.25 codes at 625 a volt, so the limit of 100 leaves 0.16 V either way.
        for (int code : first)
            QVERIFY(std::abs(code - 7875) < 100);
    }

    // takeEvents() hands over the lines gathered since the last call and clears them, so each call
    // sees its own stretch only. The first one discards what power-up produced.
    void eventsTellWhatHappened()
    {
        Instrument instrument(quietConfig());
        instrument.advance(2);
        instrument.takeEvents();
        instrument.applyControlFrame(controlFrame(starting(Start75V, 150, 250, 0)));
        const QStringList started = instrument.takeEvents();
        QVERIFY2(started.contains("requests: 1:5 out, 1:25 in, 1:125 out, START"), qPrintable(started.join('\n')));
        QVERIFY(started.contains("switches: 1:5 out, 1:25 in, 1:125 out, measuring switch closed"));
        QVERIFY(started.contains("test started: ends after 150.0 s (1171875 ticks) or at code 250"));

        // Working and measuring alternate silently; the end is told once.
        instrument.advance(130);
        QVERIFY(instrument.takeEvents().isEmpty());
        // 130 + 30 = 160 s crosses the end at 150 s. The measurements at 60 and 120 s lie in the
        // silent stretch before.
        instrument.advance(30);
        const QStringList ended = instrument.takeEvents();
        QVERIFY2(ended.contains("test ended by time after 150.0 s: 4 measurements taken, 4 records waiting"),
            qPrintable(ended.join('\n')));
        QVERIFY(ended.contains("mode 1 (idle)"));
    }
};

QTEST_GUILESS_MAIN(InstrumentTest)
#include "tst_instrument.moc"
