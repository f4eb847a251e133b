#pragma once

#include "Battery.h"
#include "RecordMemory.h"

#include "link/Frame.h"

#include <QString>
#include <QStringList>

#include <array>

struct InstrumentConfig {
    double measurePeriodSeconds = 60.0;
    BatteryConfig battery;
    // Above 0: a test runs from power-up and ends after this many instrument
    // seconds, as when a station started it before it was itself restarted.
    double testAtPowerUpSeconds = 0.0;
    // Above 0: the instrument restarts every so many instrument seconds (a power
    // dip): its clock, its record numbers and its frame sequence begin anew, its
    // record memory keeps what waits, and a test running goes on from test time 0.
    double restartEverySeconds = 0.0;
    // Above 0: at this instrument second it is power-cycled and comes back idle,
    // its test lost.
    double loseTestAtSeconds = 0.0;
};

// The self-discharge recorder itself, without any socket: it takes control
// frames, runs on instrument seconds handed to it by advance(), and builds the
// telemetry frames it would send. Everything it does is told as text lines
// through takeEvents().
class Instrument {
public:
    enum Mode : quint8 { Initialising = 0, Idle = 1, Working = 2, Measuring = 3, Manual = 4 };

    static constexpr double InitialisingSeconds = 1.0;
    // How long a measurement shows as mode 3; never longer than half a period.
    static constexpr double MeasuringSeconds = 1.0;

    explicit Instrument(const InstrumentConfig &config = {});

    struct ControlOutcome {
        bool accepted = false; // checksum and type were right
        bool recordReleased = false; // the acknowledgement dropped the oldest record
    };
    ControlOutcome applyControlFrame(const frame::Bytes &bytes);

    // START as a control frame brings it, with the switches as they stand.
    void startTest(quint64 endTicks, quint16 endCode);

    // Runs the instrument's clock and the Object forward; measurements fall due
    // and the test ends by time or code on the way, and the restarts configured.
    void advance(double seconds);
    // A restart now: the clock at 0, numbering and sequence anew; the test goes on
    // from test time 0, or is lost.
    void restart(bool keepTest);

    // What the instrument sends next: while records wait, every other frame is
    // the oldest record; live frames keep the station's view current.
    frame::Bytes nextTelemetryFrame();
    frame::Bytes liveFrame();
    // The oldest waiting record; a live frame when none waits.
    frame::Bytes recordFrame();

    quint8 mode() const;
    quint8 switchStatus() const { return m_switches; }
    bool testRunning() const { return m_test.running; }
    bool manualSelected() const { return m_manual; }
    double seconds() const { return m_now; }
    quint64 clockTicks() const;
    quint16 lastSequence() const { return m_sequence; }
    const RecordMemory &records() const { return m_records; }
    quint64 endTicks() const { return m_test.endTicks; }
    quint16 endCode() const { return m_test.endCode; }
    const std::array<float, 4> &coefficients() const { return m_coefficients; }
    quint32 measurePeriodTicks() const;
    // The code the ADC reads now (draws noise).
    quint16 sampleCode();

    QStringList takeEvents();

private:
    struct Test {
        bool running = false;
        double startedAt = 0.0;
        double endAt = 0.0;
        quint64 endTicks = 0;
        quint16 endCode = 0;
        quint64 measurementsTaken = 0;
        double nextMeasurementAt = 0.0;
    };

    void applyHardwareRequests(const quint8 *f);
    void startTest(const quint8 *f)
    {
        startTest(frame::read48(f + frame::control::EndTime), frame::read16(f + frame::control::EndCode));
    }
    void endTest(const QString &why);
    void takeMeasurement();
    double nextPowerEvent() const;
    float activeCoefficient() const;
    frame::Bytes statusFrame();
    void noteModeChange(quint8 before);
    void noteSwitchChange(quint8 before);
    void noteMemoryChange(quint8 before);
    void event(const QString &line) { m_events.append(line); }

    InstrumentConfig m_config;
    Battery m_battery;
    RecordMemory m_records;
    Test m_test;
    double m_now = 0.0;
    double m_poweredUpAt = 0.0; // the clock counts from here
    bool m_testLost = false;
    double m_measuringUntil = -1.0;
    // The Object is on the input from power-up, so its voltage shows before any test.
    quint8 m_switches = frame::telemetry::MeasuringSwitchOnBit;
    bool m_manual = false;
    std::array<float, 4> m_coefficients{625.0f, 125.0f, 25.0f, 5.0f};
    quint16 m_sequence = 0;
    bool m_lastWasRecord = false;
    quint8 m_reportedMode = Initialising;
    QStringList m_events;
};
