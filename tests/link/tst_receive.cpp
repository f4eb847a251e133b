#include "base/TextFile.h"
#include "chart/ChartModel.h"
#include "link/Frame.h"
#include "link/LinkEvents.h"
#include "link/LinkPort.h"
#include "link/Receiver.h"
#include "link/StationState.h"
#include "panel/PanelRefresh.h"
#include "results/ResultsFile.h"
#include "results/ResultsLines.h"
#include "results/ResultsLog.h"
#include "results/TestLifecycle.h"
#include "support/FakePrompts.h"
#include "support/Telemetry.h"

#include <QList>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <functional>
#include <random>

namespace {

// Bytes that never hold a valid frame: 62 times 0xFF sums to 0x3DC2, not 0xFFFF.
QByteArray noise(int size)
{
    return QByteArray(size, char(0xFF));
}

// The socket and the station around the receive path, scripted: each queued chunk
// is what one read may deliver (split further when it is larger than the read size).
class ScriptedPort : public LinkPort, public LinkEvents {
public:
    // Keeps a reference, so the state must outlive the port.
    explicit ScriptedPort(StationState &state) : m_state(state) { }

    // Consumed from the front; an entry goes once its bytes are used up, so an empty list means
    // that nothing waits.
    QList<QByteArray> reads;
    QList<frame::Bytes> sent;
    // One entry for each linkHeard or linkSilent call, so the last entry gives the present timer
    // setting.
    QList<bool> reconnectTimer;
    bool manual = false;
    QStringList clockTexts;
    QStringList hoursTexts;
    int objectNameClears = 0;
    struct Measurement {
        long double days;
        double volts;
    };
    QList<Measurement> measurements;
    QList<quint16> offeredRecords; // the record number of each measurement offered
    // Runs inside measurementTaken, while the receiver is still handling the frame, so a test can
    // save results, start a nested tick or reset the connection at that point. It may stay unset.
    std::function<void()> onMeasurement;

    // Counts reads that delivered bytes; a call that finds nothing queued is left out.
    int readsTaken = 0;

    // Delivers from the first chunk only and never joins two, so the end of a chunk is also the
    // end of a read. With a limit of 8192, a chunk of 25607 bytes takes four calls: three full
    // ones and one of 1031 bytes.
    qint64 receive(char *buffer, qint64 maxSize) override
    {
        if (reads.isEmpty())
            return 0;
        ++readsTaken;
        QByteArray &next = reads.first();
        const qint64 count = qMin<qint64>(maxSize, next.size());
        std::memcpy(buffer, next.constData(), std::size_t(count));
        next.remove(0, count);
        // Removing the entry invalidates the reference next, so nothing may use it after this
        // point.
        if (next.isEmpty())
            reads.removeFirst();
        return count;
    }
    void sendFrame(const frame::Bytes &bytes) override { sent.append(bytes); }
    // The reconnect timer follows the link: disabled by every valid frame, enabled by the watchdog.
    void linkHeard() override { reconnectTimer.append(false); }
    void linkSilent() override { reconnectTimer.append(true); }
    bool manualModeSelected() const override { return manual; }
    void frameDecoded(bool live) override
    {
        // The texts come from the shared state and not from the frame, so they show what the
        // receiver had stored by the time of this call. A record frame arrives with live false and
        // adds a clock text but no hours text.
        clockTexts.append(deviceClockText(m_state));
        if (live)
            hoursTexts.append(operatingHoursText(m_state));
        if (endOfTestRule(m_state))
            ++objectNameClears;
    }
    bool measurementTaken(long double days, double volts, quint16 recordNumber) override
    {
        // Both lists are filled before the callback runs, since the callback may read the newest
        // entry through last() or re-enter the receiver.
        measurements.append({days, volts});
        offeredRecords.append(recordNumber);
        if (onMeasurement)
            onMeasurement();
        return true;
    }

private:
    StationState &m_state;
};

// Declaration order matters: the port refers to the state and the receiver is given both, so each
// is built after what it uses and destroyed before it. The port in a copied Link would still refer
// to the original's state.
struct Link {
    StationState state;
    ScriptedPort port{state};
    Receiver receiver{state, port, &port};
    quint16 sequence = 0;

    // Sends each frame in its own read, numbered in order, and runs one tick per read.
    void deliver(Telemetry t)
    {
        // Overwrites the number in the local copy, so frames sent through here rise from 1 and
        // pass the sequence filter. The same record delivered twice therefore gets as far as the
        // record number check.
        t.sequence = ++sequence;
        port.reads.append(t.bytes());
        receiver.receiveTick();
    }
};

quint16 acknowledgedRecord(const frame::Bytes &f)
{
    return frame::read16(&f[frame::control::RecordAcknowledge]);
}

} // namespace

class ReceiveTest : public QObject {
    Q_OBJECT

private slots:
    // Each row is a single chunk and the number of valid frames in it. The full-read row puts its
    // frame in the last 64 of 8192 bytes, and the last row has 63 bytes, one short of a candidate.
    void findsFramesInOneRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("frames");

        Telemetry a;
        a.sequence = 1;
        Telemetry b;
        b.sequence = 2;
        QTest::newRow("frame at 0") << a.bytes() << 1;
        QTest::newRow("two back to back") << a.bytes() + b.bytes() << 2;
        QTest::newRow("after 250 noise bytes") << noise(250) + a.bytes() << 1;
        QTest::newRow("after 300 noise bytes") << noise(300) + a.bytes() << 1;
        QTest::newRow("at the end of a full read") << noise(8192 - 64) + a.bytes() << 1;
        // The candidate at 0 ends with the valid frame's bytes 61 and 62 as its checksum.
        QTest::newRow("bad checksum, valid one byte later") << QByteArray(1, '\x01') + a.bytes() << 1;
        // Another type still counts as a valid frame: it is answered and keeps the link alive as
        // telemetry does.
        QTest::newRow("valid frame of another type") << [] {
            Telemetry other;
            other.type = 2;
            return other.bytes();
        }() << 1;
        QTest::newRow("noise only") << noise(500) << 0;
        QTest::newRow("a frame minus its last byte") << a.bytes().chopped(1) << 0;
    }

    void findsFramesInOneRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, frames);
        Link link;
        link.port.reads.append(bytes);
        link.receiver.receiveTick();

        QCOMPARE(link.port.sent.size(), frames);
        QCOMPARE(link.receiver.validFrames(), quint64(frames));
        QCOMPARE(link.state.linkAlive, frames > 0 ? 1 : 0);
        // 25 is the count before a frame has arrived; a valid frame sets it to 0.
        QCOMPARE(link.state.watchdogCount, frames > 0 ? 0 : 25);
        QCOMPARE(link.port.reconnectTimer, QList<bool>(frames, false));
        // Less than a frame may remain, because 64 waiting bytes would already have been tested as
        // a candidate.
        QVERIFY(link.receiver.carriedBytes() < frame::Size);
    }

    // Cuts 1 to 63 try each place inside the frame where a read can end, including the middle of
    // multi-byte fields and of the checksum.
    void frameSplitAcrossTwoReadsIsDecodedOnce_data()
    {
        QTest::addColumn<int>("cut");
        for (int cut = 1; cut < frame::Size; ++cut)
            QTest::addRow("cut at %d", cut) << cut;
    }

    void frameSplitAcrossTwoReadsIsDecodedOnce()
    {
        QFETCH(int, cut);
        Telemetry t;
        t.mode = 3;
        t.sequence = 9;
        const QByteArray bytes = noise(5) + t.bytes();
        Link link;
        // The total is 69 bytes: cut 1 gives reads of 6 and 63 bytes, cut 63 gives reads of 68 and
        // 1.
        link.port.reads = {bytes.left(5 + cut), bytes.mid(5 + cut)};

        link.receiver.receiveTick();
        // The second chunk is already queued, so a zero here also requires that a tick ends after
        // a read shorter than the full size.
        QCOMPARE(link.port.sent.size(), 0);
        link.receiver.receiveTick();
        QCOMPARE(link.port.sent.size(), 1);
        QCOMPARE(link.receiver.decodedFrames(), quint64(1));
        QCOMPARE(link.state.deviceMode, quint8(3));
        QCOMPARE(link.receiver.carriedBytes(), 0);
    }

    void longStreamLosesNoFrameAtReadBoundaries()
    {
        // 400 frames after 7 bytes of noise: every 8192-byte read cuts a frame.
        Link link;
        // A full read of 8192 bytes is exactly 128 frames, so without these 7 bytes it would end
        // on a frame boundary and the carry would not be tested.
        QByteArray stream = noise(7);
        for (int i = 1; i <= 400; ++i) {
            Telemetry t;
            t.code = quint16(i);
            t.sequence = quint16(i);
            stream += t.bytes();
        }
        link.port.reads.append(stream);
        int ticks = 0;
        // The limit of 100 ticks ends the loop if the receiver stops consuming bytes.
        while (!link.port.reads.isEmpty() && ticks < 100) {
            link.receiver.receiveTick();
            ++ticks;
        }
        QCOMPARE(ticks, 1); // what waits is drained at once
        QCOMPARE(link.port.readsTaken, 4); // 25607 bytes, at most 8192 a read
        QCOMPARE(link.port.sent.size(), 400);
        QCOMPARE(link.receiver.decodedFrames(), quint64(400));
        QCOMPARE(link.state.adcCode, quint16(400));
    }

    // A tick's work is bounded: at most eight full reads; what waits beyond them
    // is the next tick's.
    void tickDrainsWhatWaitsInBoundedReads()
    {
        Link link;
        QByteArray stream;
        for (int i = 1; i <= 1600; ++i) {
            Telemetry t;
            t.sequence = quint16(i);
            stream += t.bytes();
        }
        link.port.reads.append(stream); // 102,400 bytes
        link.receiver.receiveTick();
        // Eight reads of 8192 bytes hold 65536 bytes, or 1024 frames. The second tick takes the
        // remaining 36864 bytes, or 576 frames, in five reads.
        QCOMPARE(link.port.readsTaken, Receiver::ReadsPerTick);
        QCOMPARE(link.port.sent.size(), Receiver::ReadsPerTick * Receiver::ReadSize / frame::Size);
        link.receiver.receiveTick();
        QCOMPARE(link.port.sent.size(), 1600);
        QVERIFY(link.port.reads.isEmpty());
        QCOMPARE(link.receiver.decodedFrames(), quint64(1600));
    }

    void chunkedReadsFindWhatOneScanOfTheStreamFinds()
    {
        // Frames planted in random bytes, delivered in random chunks, against the
        // plain definition: every start position, 64 on after each valid frame.
        std::mt19937 random(42);
        QByteArray stream;
        for (int i = 0; i < 300; ++i) {
            // Gaps run from 0 to 199 bytes and must be filled, as Qt::Uninitialized leaves their
            // content undefined.
            QByteArray gap(int(random() % 200), Qt::Uninitialized);
            for (char &c : gap)
                c = char(random());
            Telemetry t;
            t.sequence = quint16(i + 1);
            t.code = quint16(random());
            // About three in four frames are whole; the others are cut to between 0 and 63 bytes,
            // a head without its end that a scan must pass without losing the next frame.
            stream += gap + (random() % 4 ? t.bytes() : t.bytes().left(int(random() % 64)));
        }
        int expected = 0;
        // The scan jumps 64 bytes after a valid frame and one byte otherwise, so the frames found
        // never overlap. The receiver must make the same choices although it sees the stream in
        // pieces.
        for (qsizetype at = 0; at + frame::Size <= stream.size();) {
            if (frame::isValid(reinterpret_cast<const quint8 *>(stream.constData()) + at)) {
                ++expected;
                at += frame::Size;
            } else {
                ++at;
            }
        }
        // Without this floor, a scan that found nothing would agree with a receiver that found
        // nothing. About 225 of the 300 frames should be whole.
        QVERIFY(expected > 200);

        Link link;
        for (qsizetype at = 0; at < stream.size();) {
            // 1 to 700 bytes: a chunk may be far shorter than a frame, so that the carry grows
            // over several ticks, or may hold ten frames.
            const qsizetype chunk = 1 + qsizetype(random() % 700);
            link.port.reads.append(stream.mid(at, chunk));
            link.receiver.receiveTick();
            at += chunk;
        }
        QCOMPARE(link.port.sent.size(), expected);
    }

    void earlierReadsNeverCountAsNewBytes()
    {
        Telemetry t;
        t.sequence = 1;
        Link link;
        link.port.reads = {t.bytes(), t.bytes().left(10)};
        link.receiver.receiveTick();
        link.receiver.receiveTick();
        // The second read repeats the frame's head; the buffer still holds the rest of
        // the first frame, which must not make a second frame of it.
        QCOMPARE(link.port.sent.size(), 1);
        QCOMPARE(link.receiver.carriedBytes(), 10);
    }

    void newConnectionStartsWithoutCarry()
    {
        Telemetry t;
        t.sequence = 1;
        Link link;
        link.port.reads = {t.bytes().left(30)};
        link.receiver.receiveTick();
        QCOMPARE(link.receiver.carriedBytes(), 30);

        link.receiver.resetCarry();
        QCOMPARE(link.receiver.carriedBytes(), 0);
        // The first 34 bytes would complete the frame if the 30 carried bytes were still there.
        // One answer means that only the whole frame was found; a kept carry would give two.
        link.port.reads = {t.bytes().mid(30), t.bytes()};
        link.receiver.receiveTick();
        link.receiver.receiveTick();
        QCOMPARE(link.port.sent.size(), 1);
    }

    void emptyReadKeepsTheCarry()
    {
        Telemetry t;
        t.sequence = 1;
        Link link;
        link.port.reads = {t.bytes().left(40)};
        link.receiver.receiveTick();
        link.receiver.receiveTick(); // nothing arrived
        // The missing 24 bytes come after the empty tick; had the zero read dropped the carry, the
        // frame could not be completed.
        link.port.reads = {t.bytes().mid(40)};
        link.receiver.receiveTick();
        QCOMPARE(link.port.sent.size(), 1);
    }

    void everyFrameIsAnsweredInArrivalOrder()
    {
        Telemetry first;
        first.sequence = 1;
        first.recordNumber = 5;
        Telemetry second;
        second.sequence = 2;
        Link link;
        link.port.manual = true;
        link.state.requestMeasuringSwitchOn = 1;
        link.port.reads.append(first.bytes() + second.bytes());
        link.receiver.receiveTick();

        QCOMPARE(link.port.sent.size(), 2);
        // The two answers differ by 0x10 in this byte: the request is spent on the first frame of
        // the read and must not be repeated for the second.
        QCOMPARE(link.port.sent[0][3], quint8(0x30)); // the pending request goes out once
        QCOMPARE(link.port.sent[1][3], quint8(0x20));
        QCOMPARE(link.port.sent[0][1], quint8(0x81));
        QCOMPARE(acknowledgedRecord(link.port.sent[0]), quint16(5));
        QVERIFY(frame::isValid(link.port.sent[1].data()));
    }

    // The second list is the running total of decoded frames. A frame is decoded when its number
    // is above the last one received, and rejected frames move that last number too: after 5,
    // number 3 is rejected, but 4 then passes because it is above 3.
    void sequenceFilter_data()
    {
        QTest::addColumn<QList<int>>("sequences");
        QTest::addColumn<QList<int>>("decodedAfterEach");

        QTest::newRow("rising") << QList<int>{1, 2, 3} << QList<int>{1, 2, 3};
        QTest::newRow("zero at start") << QList<int>{0, 1} << QList<int>{0, 1};
        QTest::newRow("repeated frame") << QList<int>{5, 5, 6} << QList<int>{1, 1, 2};
        QTest::newRow("older frame") << QList<int>{5, 3, 4} << QList<int>{1, 1, 2};
        // The wrap costs one frame: 0 is not above 65535, so it is answered but not decoded, and 1
        // passes again. A restart from 901 to 1 costs one frame in the same way.
        QTest::newRow("wrap 65535 to 0") << QList<int>{65534, 65535, 0, 1, 2} << QList<int>{1, 2, 2, 3, 4};
        QTest::newRow("instrument restart") << QList<int>{900, 901, 1, 2} << QList<int>{1, 2, 2, 3};
    }

    void sequenceFilter()
    {
        QFETCH(QList<int>, sequences);
        QFETCH(QList<int>, decodedAfterEach);
        Link link;
        for (int i = 0; i < sequences.size(); ++i) {
            Telemetry t;
            t.sequence = quint16(sequences[i]);
            link.port.reads.append(t.bytes());
            link.receiver.receiveTick();
            QCOMPARE(link.receiver.decodedFrames(), quint64(decodedAfterEach[i]));
            // Checked after rejected frames as well, since the filter recovers only because the
            // last number can also move down.
            QCOMPARE(link.state.lastSequence, quint16(sequences[i]));
        }
        QCOMPARE(link.port.sent.size(), sequences.size()); // every frame is acknowledged
    }

    void decodesEveryField()
    {
        const QLocale saved;
        // The operating hours text expected below has a decimal comma, which the default locale
        // supplies.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        Telemetry t;
        // 0xA0 has bits 7 and 5 set and 0x50 has bits 6 and 4, so set and clear flags alternate
        // and a swap of neighbours would show.
        t.eepromStatus = 0xA0;
        t.switchStatus = 0x50;
        t.mode = 2;
        t.clock = 0xFFFF'FFFF'FFFFull;
        t.period = 7812500;
        t.code = 1875;
        t.coefficients[0] = 600.0f;
        t.coefficients[1] = 120.0f;
        t.coefficients[2] = 24.0f;
        t.coefficients[3] = 4.8f;
        t.operating = 0xFFFFFF;
        t.records = 3;
        // Six different bytes, so a wrong byte order or offset changes the result.
        t.endTime = 0x0102'0304'0506ull;
        t.endCode = 890;
        Link link;
        link.deliver(t);
        // Restored before the first QCOMPARE, because a failed one returns from the function and
        // would leave the Russian default to later tests.
        QLocale::setDefault(saved);

        const StationState &s = link.state;
        QCOMPARE(s.eepromStatusByte, quint8(0xA0));
        QCOMPARE(s.eeprom80Percent, 1);
        QCOMPARE(s.eepromOverflow, 0);
        QCOMPARE(s.bufferOverflow, 1);
        QCOMPARE(s.switchStatusByte, quint8(0x50));
        QCOMPARE(s.div5On, 0);
        QCOMPARE(s.div25On, 1);
        QCOMPARE(s.div125On, 0);
        QCOMPARE(s.measuringSwitchOn, 1);
        QCOMPARE(s.deviceMode, quint8(2));
        QCOMPARE(s.testActive, 1);
        QCOMPARE(s.deviceClock, qint64(0xFFFF'FFFF'FFFFll));
        QCOMPARE(s.measurePeriodTicks, qint64(7812500));
        QCOMPARE(s.adcCode, quint16(1875));
        QCOMPARE(s.coefficientNoDivider, 600.0f);
        QCOMPARE(s.coefficientDiv5, 120.0f);
        QCOMPARE(s.coefficientDiv25, 24.0f);
        QCOMPARE(s.coefficientDiv125, 4.8f);
        QCOMPARE(s.operatingCount, quint32(0xFFFFFF));
        QCOMPARE(s.operatingHours, 16777215 * 0.03728250222);
        QCOMPARE(s.eepromRecordCount, quint16(3));
        QCOMPARE(s.endTimeTicksEcho, qint64(0x0102'0304'0506ll));
        QCOMPARE(s.endCodeEcho, quint16(890));
        QCOMPARE(s.lastSequence, quint16(1));
        // The only code read so far, by the 1:25 coefficient that this frame reports.
        QCOMPARE(s.adcCodeAverage, quint32(1875));
        // The 1:25 switch is on, so the third coefficient applies: 1875 / 24 = 78.125 V.
        QCOMPARE(s.inputVoltsAverage, float(1875.0L / 24.0L));
        QCOMPARE(link.port.clockTexts, QStringList{QStringLiteral("281474976710655")});
        QCOMPARE(link.port.hoursTexts, QStringList{QStringLiteral("625496,6")});
    }

    // A day is 675,000,000 ticks, so one tick is 128 microseconds and 781 ticks are 0.099968 s.
    // The expected values go through the same float and double steps to get the same rounding.
    void clockStep_data()
    {
        QTest::addColumn<QList<qint64>>("clocks");
        QTest::addColumn<float>("step");

        QTest::newRow("first live frame keeps 0") << QList<qint64>{1000} << 0.0f;
        QTest::newRow("781 ticks") << QList<qint64>{1000, 1781} << float(double(781.0f) * 0.000128);
        // A negative difference gets 2^48 added: 95 - 100 becomes 2^48 - 5. By the same rule the
        // next row gives 30 ticks, 10 up to the wrap and 20 after it.
        QTest::newRow("5 ticks back wraps by 2^48")
            << QList<qint64>{100, 95} << float(double(float((qint64(1) << 48) - 5)) * 0.000128);
        QTest::newRow("wrap of the 48-bit clock")
            << QList<qint64>{(qint64(1) << 48) - 10, 20} << float(double(30.0f) * 0.000128);
    }

    void clockStep()
    {
        QFETCH(QList<qint64>, clocks);
        QFETCH(float, step);
        Link link;
        for (qint64 clock : clocks) {
            Telemetry t;
            t.clock = quint64(clock);
            link.deliver(t);
        }
        QCOMPARE(link.state.clockStep, step);
        QCOMPARE(link.state.previousDeviceClock, clocks.last());
        // The step reaches the ring only with the frame after it.
        Telemetry next;
        // Repeating the clock adds no time, so a nonzero step found in the ring must come from the
        // frame before.
        next.clock = quint64(clocks.last());
        link.deliver(next);
        QCOMPARE(link.state.stepRing[link.state.stepRingIndex], step);
    }

    void ringsAverageAllThirtyTwoEntries_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<quint32>("codeAverage");
        // A single frame already averages to 1000, so entries not yet filled must not pull the
        // code average down.
        QTest::newRow("one frame") << 1 << quint32(1000);
        QTest::newRow("31 frames") << 31 << quint32(1000);
        QTest::newRow("32 frames") << 32 << quint32(1000);
        QTest::newRow("40 frames, the ring wraps") << 40 << quint32(1000);
    }

    void ringsAverageAllThirtyTwoEntries()
    {
        QFETCH(int, frames);
        QFETCH(quint32, codeAverage);
        Link link;
        for (int i = 0; i < frames; ++i) {
            Telemetry t;
            t.code = 1000;
            t.clock = 1000 + quint64(i) * 781;
            link.deliver(t);
        }
        QCOMPARE(link.state.adcCodeAverage, codeAverage);
        // The index counts frames modulo 32: 32 frames bring it back to 0, and 40 leave it at 8.
        QCOMPARE(link.state.codeRingIndex, quint8(frames % 32));
        QCOMPARE(link.state.inputVoltsAverage, float(codeAverage / 625.0L));

        // Steps: every frame feeds the step known before it; sums stay in single precision.
        const float step = float(double(781.0f) * 0.000128);
        // The first frame has no step and the second feeds the 0 left by the first, so 31 frames
        // give 29 steps and 40 give a full ring.
        const int stepsInRing = qMin(32, qMax(0, frames - 2));
        float sum = 0.0f;
        for (int i = 0; i < 32; ++i)
            sum = sum + (i < stepsInRing ? step : 0.0f);
        // The factor is 1/32 even while the ring still holds zeros, unlike the code average, which
        // counts only codes received.
        QCOMPARE(link.state.clockStepAverage, sum * 0.03125f);
    }

    void statusVoltageAveragesCodesOfThePresentSwitches_data()
    {
        // Live frames unless a record number is given; each frame's switch byte and code.
        QTest::addColumn<QList<int>>("switches");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QList<int>>("records");
        QTest::addColumn<quint32>("codeAverage");
        QTest::addColumn<float>("volts");

        using namespace frame::telemetry;
        const int on = MeasuringSwitchOnBit;
        const int div25 = on | Div25OnBit;
        const auto times = [](int n, int value) { return QList<int>(n, value); };
        // 12.6 V: 7875 by the 625 of no divider, 315 by the 25 of 1:25.
        QTest::newRow("first frame after start-up")
            << QList<int>{on} << QList<int>{7875} << QList<int>{0} << quint32(7875) << 12.6f;
        // 7870 + 7875 + 7883 = 23628, and a third of that is 7876.
        QTest::newRow("three frames") << times(3, on) << QList<int>{7870, 7875, 7883} << times(3, 0) << quint32(7876)
                                      << float(7876 / 625.0L);
        // The changed switch byte discards the 40 codes taken without the divider. 315 and 316
        // average to 315.5, cut to 315; dividing a mix of both ranges by one coefficient would
        // give a meaningless voltage.
        QTest::newRow("1:25 switched in during a test")
            << times(40, on) + times(2, div25) << times(40, 7875) + QList<int>{315, 316} << times(42, 0) << quint32(315)
            << float(315 / 25.0L);
        QTest::newRow("1:25 switched out again") << times(5, div25) + times(3, on) << times(5, 315) + times(3, 7875)
                                                 << times(8, 0) << quint32(7875) << 12.6f;
        // The ten zero codes belong to the open switch and must not lower the first value after it
        // closes.
        QTest::newRow("measuring switch open, then closed")
            << times(10, 0) + QList<int>{on} << times(10, 0) + QList<int>{7875} << times(11, 0) << quint32(7875)
            << 12.6f;
        QList<int> rising;
        for (int i = 0; i < 40; ++i)
            rising << 7800 + i;
        // Codes 7808 to 7839 remain; their average of 7823.5 is cut to 7823.
        QTest::newRow("the last 32 of 40") << times(40, on) << rising << times(40, 0) << quint32(7800 + (8 + 39) / 2)
                                           << float(quint32(7800 + (8 + 39) / 2) / 625.0L);
        // A stored measurement brings the switches it was taken with, not the present ones.
        QTest::newRow("record frame of another range between live frames")
            << QList<int>{on, div25, on} << QList<int>{7875, 200, 7877} << QList<int>{0, 1, 0} << quint32(7876)
            << float(7876 / 625.0L);
        // With the record frame last, it must neither enter the average nor restart it, and the
        // voltage must still use 625 and not the 25 of the record's range.
        QTest::newRow("record frame last") << QList<int>{on, on, div25} << QList<int>{7875, 7877, 200}
                                           << QList<int>{0, 0, 1} << quint32(7876) << float(7876 / 625.0L);
    }

    void statusVoltageAveragesCodesOfThePresentSwitches()
    {
        QFETCH(QList<int>, switches);
        QFETCH(QList<int>, codes);
        QFETCH(QList<int>, records);
        QFETCH(quint32, codeAverage);
        QFETCH(float, volts);
        Link link;
        for (int i = 0; i < switches.size(); ++i) {
            Telemetry t;
            t.switchStatus = quint8(switches[i]);
            t.code = quint16(codes[i]);
            t.recordNumber = quint16(records[i]);
            t.clock = 1000 + quint64(i) * 781;
            link.deliver(t);
        }
        QCOMPARE(link.state.adcCodeAverage, codeAverage);
        QCOMPARE(link.state.inputVoltsAverage, volts);
    }

    // A record is compared only with the one before it, so 7 after 8 counts as new and makes three
    // measurements. A live frame, number 0, leaves the remembered number alone, so 7 after it is
    // still a repeat.
    void recordFrames_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QList<int>>("recordNumbers");
        QTest::addColumn<int>("measurements");

        QTest::newRow("record 7 twice") << "r.txt" << QList<int>{7, 7} << 1;
        QTest::newRow("7, live, 7") << "r.txt" << QList<int>{7, 0, 7} << 1;
        QTest::newRow("7, 8, 7") << "r.txt" << QList<int>{7, 8, 7} << 3;
        // The receiver offers the measurement even when no file is chosen.
        QTest::newRow("no results file") << "" << QList<int>{7} << 1;
    }

    void recordFrames()
    {
        QFETCH(QString, fileName);
        QFETCH(QList<int>, recordNumbers);
        QFETCH(int, measurements);
        Link link;
        link.state.resultsFileName = fileName;
        for (int number : recordNumbers) {
            Telemetry t;
            // Mode 2 is an active test, so these frames do not meet the end-of-test rule, which
            // would clear the file name.
            t.mode = 2;
            t.recordNumber = quint16(number);
            link.deliver(t);
            // A live frame's answer repeats the last record number, so the confirmation does not
            // depend on a single answer.
            QCOMPARE(acknowledgedRecord(link.port.sent.last()), link.state.lastRecordNumber);
        }
        QCOMPARE(link.port.measurements.size(), measurements);
        QCOMPARE(link.port.offeredRecords.size(), measurements);
        QCOMPARE(link.port.offeredRecords.last(), quint16(7));
        QCOMPARE(link.state.lastRecordNumber, quint16(7));
        QCOMPARE(acknowledgedRecord(link.port.sent.first()), quint16(7));
    }

    void storedMeasurementReachesFileAndChart()
    {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.txt"));
        Link link;
        LineListLog log;
        FakePrompts prompts;
        ResultsFile results(link.state, log, prompts);
        int rebuilds = 0;
        chart::ChartContent shown;
        // Saves the newest measurement first and then builds the chart from the log, so the chart
        // shows the written text and not the raw values. The captures refer to locals and are
        // valid only within this test.
        link.port.onMeasurement = [&] {
            const auto &m = link.port.measurements.last();
            results.appendMeasurement(m.days, m.volts);
            ++rebuilds;
            shown = chart::buildChart(log.lines(), !link.state.resultsFileName.isEmpty());
        };
        link.state.resultsFileName = path;
        log.setLines(headerLines(QStringLiteral("АКБ-1"), QStringLiteral("1,2"), QStringLiteral("3"),
            QStringLiteral("сут"), QDateTime(QDate(2024, 3, 5), QTime(9, 7, 5))));

        Telemetry record;
        record.mode = 2;
        record.recordNumber = 7;
        record.clock = 1'012'500'000; // 1.5 days of ticks
        record.code = 7716; // 12.3456 V by 625
        link.deliver(record);
        link.deliver(record);
        QLocale::setDefault(saved);

        QCOMPARE(rebuilds, 1);
        // Four header lines and one measurement; a second line would mean that the repeated record
        // was saved again.
        QCOMPARE(log.lineCount(), 5);
        QCOMPARE(log.lines().last(), QStringLiteral("1,50000000 12,346"));
        QCOMPARE(textfile::readLines(path), std::optional<QStringList>(log.lines()));
        QCOMPARE(shown.timeTitle, QStringLiteral("Время, ч"));
        // 1.5 days become 36 hours, and 7716 / 625 = 12.3456 V is drawn with the rounding of the
        // text line.
        QCOMPARE(shown.points, (QList<QPointF>{QPointF(36.0, 12.346)}));
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(acknowledgedRecord(link.port.sent[0]), quint16(7));
        QCOMPARE(acknowledgedRecord(link.port.sent[1]), quint16(7));
    }

    void recordFrameCarriesTimeAndVoltage()
    {
        Link link;
        // Marker values that the record frame must leave unchanged.
        link.state.adcCode = 99;
        link.state.deviceClock = 1234;
        Telemetry t;
        t.switchStatus = frame::telemetry::Div5OnBit;
        t.coefficients[1] = 250.0f; // this frame's own coefficient converts its code
        t.clock = 675'000'000; // one day of ticks
        t.code = 1875;
        t.recordNumber = 1;
        link.deliver(t);

        QCOMPARE(link.port.measurements.size(), 1);
        QCOMPARE(double(link.port.measurements[0].days), 1.0);
        // 1875 / 250 = 7.5; the default 125 for this divider would give 15.
        QCOMPARE(link.port.measurements[0].volts, 7.5);
        // Live values stay as the last live frame left them.
        QCOMPARE(link.state.adcCode, quint16(99));
        QCOMPARE(link.state.deviceClock, qint64(1234));
        QCOMPARE(link.port.clockTexts, QStringList{QStringLiteral("1234")});
        QVERIFY(link.port.hoursTexts.isEmpty());
    }

    void recordCountPeak()
    {
        Link link;
        link.state.newFileChosen = 1;
        // The peak stays at 40 while the count falls to 25, a count of 0 resets it, and 10 then
        // starts a new peak.
        const QList<int> counts{40, 25, 0, 10};
        const QList<int> peaks{40, 40, 0, 10};
        for (int i = 0; i < counts.size(); ++i) {
            Telemetry t;
            t.records = quint16(counts[i]);
            link.deliver(t);
            QCOMPARE(link.state.eepromCountPeak, quint16(peaks[i]));
        }
    }

    void idleInstrumentEndsTheTest_data()
    {
        // Per frame: mode, record count; then whether the name survives that frame and
        // how many times the Object name was cleared so far.
        QTest::addColumn<QList<int>>("modes");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<bool>("newFileChosen");
        QTest::addColumn<QList<bool>>("nameKept");
        QTest::addColumn<QList<int>>("clears");

        // Waiting records keep the name although no test runs. The Object name is cleared once, on
        // the change from busy to idle, and not again by the next idle frame.
        QTest::newRow("records pending, then delivered") << QList<int>{1, 1, 1} << QList<int>{3, 0, 0} << false
                                                         << QList<bool>{true, false, false} << QList<int>{0, 1, 1};
        QTest::newRow("test running, then over") << QList<int>{2, 3, 1, 1} << QList<int>{0, 0, 0, 0} << false
                                                 << QList<bool>{true, true, false, false} << QList<int>{0, 0, 1, 1};
        QTest::newRow("idle from the start: name goes, Object name stays")
            << QList<int>{1, 1} << QList<int>{0, 0} << false << QList<bool>{false, false} << QList<int>{0, 0};
        // The flag holds the name through the first idle frames; once mode 2 has been seen, the
        // next idle frame ends the test as usual.
        QTest::newRow("new file waits for the test") << QList<int>{1, 1, 2, 1} << QList<int>{0, 0, 0, 0} << true
                                                     << QList<bool>{true, true, true, false} << QList<int>{0, 0, 0, 1};
        QTest::newRow("two busy periods clear twice")
            << QList<int>{2, 1, 2, 1} << QList<int>{0, 0, 0, 0} << false << QList<bool>{true, false, true, false}
            << QList<int>{0, 1, 1, 2};
    }

    void idleInstrumentEndsTheTest()
    {
        QFETCH(QList<int>, modes);
        QFETCH(QList<int>, counts);
        QFETCH(bool, newFileChosen);
        QFETCH(QList<bool>, nameKept);
        QFETCH(QList<int>, clears);
        Link link;
        link.state.newFileChosen = newFileChosen;
        for (int i = 0; i < modes.size(); ++i) {
            link.state.resultsFileName = QStringLiteral("r.txt"); // as if chosen again each time
            Telemetry t;
            t.mode = quint8(modes[i]);
            t.records = quint16(counts[i]);
            link.deliver(t);
            QCOMPARE(!link.state.resultsFileName.isEmpty(), nameKept[i]);
            QCOMPARE(link.port.objectNameClears, clears[i]);
            QCOMPARE(link.state.testActive, (modes[i] == 2 || modes[i] == 3) ? 1 : 0);
        }
    }

    void watchdog()
    {
        Link link;
        // The count starts at its limit of 25, so the first tick already reports silence.
        link.receiver.watchdogTick(); // lost from the start
        QCOMPARE(link.port.reconnectTimer, QList<bool>{true});
        QCOMPARE(link.state.linkAlive, 0);

        link.deliver(Telemetry{});
        QCOMPARE(link.state.linkAlive, 1);
        QCOMPARE(link.port.reconnectTimer.last(), false);
        // These ticks raise the count from 0 to 25 with the link still alive. The loss is reported
        // by a tick that finds the count already at 25, and the count stays there.
        for (int tick = 1; tick <= 25; ++tick)
            link.receiver.watchdogTick();
        QCOMPARE(link.state.watchdogCount, quint8(25));
        QCOMPARE(link.state.linkAlive, 1);
        QCOMPARE(link.port.reconnectTimer.last(), false);

        link.receiver.watchdogTick(); // the 26th tick
        QCOMPARE(link.state.linkAlive, 0);
        QCOMPARE(link.state.watchdogCount, quint8(25));
        QCOMPARE(link.port.reconnectTimer.last(), true);

        link.deliver(Telemetry{});
        QCOMPARE(link.state.linkAlive, 1);
        QCOMPARE(link.state.watchdogCount, quint8(0));
        QCOMPARE(link.port.reconnectTimer.last(), false);
    }

    void tickDuringAMessageBoxWaits()
    {
        // A failed save shows a message box whose loop runs the timers again.
        Link link;
        link.state.resultsFileName = QStringLiteral("r.txt");
        int nested = 0;
        // The nested tick finds a frame waiting but must leave it: handling it here would put its
        // code and answer ahead of the live frame that is queued behind the record.
        link.port.onMeasurement = [&] {
            if (nested++ == 0) {
                Telemetry late;
                late.sequence = 3;
                late.code = 333;
                link.port.reads.append(late.bytes());
                link.receiver.receiveTick();
            }
        };
        Telemetry record;
        record.sequence = 1;
        record.recordNumber = 1;
        record.mode = 2;
        Telemetry live;
        live.sequence = 2;
        live.code = 222;
        live.mode = 2;
        link.port.reads.append(record.bytes() + live.bytes());
        link.receiver.receiveTick();
        QCOMPARE(link.port.sent.size(), 2);
        QCOMPARE(link.state.adcCode, quint16(222));

        // The late frame was left in the port and not lost; an ordinary tick now decodes it as the
        // third.
        link.receiver.receiveTick();
        QCOMPARE(link.port.sent.size(), 3);
        QCOMPARE(link.state.adcCode, quint16(333));
    }

    // The frame being handled when its connection went is not answered: its answer
    // would reach the next connection. Nor are the bytes after it.
    void connectionResetWhileHandlingAnswersNothingOnTheNextConnection()
    {
        Link link;
        link.state.resultsFileName = QStringLiteral("r.txt");
        // Resets the carry from inside the handling of the first frame, before its answer is sent,
        // so the receiver has to notice the reset when the call returns.
        link.port.onMeasurement = [&] { link.receiver.resetCarry(); };
        Telemetry record;
        record.sequence = 1;
        record.recordNumber = 1;
        record.mode = 2;
        Telemetry live;
        live.sequence = 2;
        // A whole frame and 20 loose bytes follow the record, to check that the one is not
        // answered and the others are not carried over.
        link.port.reads.append(record.bytes() + live.bytes() + live.bytes().left(20));
        link.receiver.receiveTick();
        QCOMPARE(link.port.sent.size(), 0);
        QCOMPARE(link.receiver.carriedBytes(), 0);
    }
};

// Creates a QCoreApplication and no GUI application, so the tests run without a display.
QTEST_GUILESS_MAIN(ReceiveTest)
#include "tst_receive.moc"
