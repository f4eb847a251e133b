// Figures of the station's heart: the receive path, a read of noise, and the cost
// of one new stored measurement (append, atomic save, chart model) by log length.
#include "base/OperatorPrompts.h"
#include "chart/ChartLogModel.h"
#include "link/Frame.h"
#include "link/LinkPort.h"
#include "link/Receiver.h"
#include "link/StationState.h"
#include "results/ResultsFile.h"
#include "results/ResultsLines.h"
#include "results/ResultsLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

namespace {

// Replays prepared reads round and round; answers go nowhere.
class ReplayPort : public LinkPort {
public:
    // Must be filled before the first receive(), which takes the index modulo its size.
    std::vector<QByteArray> reads;
    std::size_t next = 0;
    // Counts the calls of receive(); noiseScan() turns its growth into a time per read.
    std::size_t taken = 0;

    // Hands out one prepared read per call and starts over after the last, so the receiver doesn't
    // run out of data. Bytes beyond maxSize are dropped and not kept for the next call; the reads
    // prepared below are no longer than Receiver::ReadSize.
    qint64 receive(char *buffer, qint64 maxSize) override
    {
        ++taken;
        const QByteArray &read = reads[next];
        next = (next + 1) % reads.size();
        const qint64 count = std::min<qint64>(maxSize, read.size());
        std::memcpy(buffer, read.constData(), std::size_t(count));
        return count;
    }
    void sendFrame(const frame::Bytes &) override { }
};

class SilentPrompts : public OperatorPrompts {
public:
    int messages = 0;
    void showMessage(const QString &) override { ++messages; }
    void showError(const QString &) override { }
    SaveChoice chooseSaveFile(const SaveDialog &) override { return {}; }
    bool ask(const QString &) override { return false; }
    std::optional<quint32> chooseColour(quint32) override { return std::nullopt; }
};

// Starts from a zeroed frame and sets the fields this benchmark needs. seal() comes last so that
// it works on the final bytes. The returned QByteArray holds its own copy, so the local array may
// go.
QByteArray liveFrame(quint16 sequence, quint64 clock)
{
    frame::Bytes f{};
    f[frame::TypeOffset] = frame::TelemetryType;
    f[frame::telemetry::Mode] = 2;
    frame::write48(&f[frame::telemetry::Clock], clock);
    frame::write16(&f[frame::telemetry::AdcCode], 7716);
    frame::writeFloat(&f[frame::telemetry::CoefNoDivider], 625.0f);
    frame::write16(&f[frame::telemetry::RecordCount], 3);
    frame::write16(&f[frame::telemetry::Sequence], sequence);
    frame::seal(f.data());
    return QByteArray(reinterpret_cast<const char *>(f.data()), frame::Size);
}

// Sorts a copy and needs at least one value. For an even count it returns the upper of the middle
// two: the 21st smallest of 40.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// (a) Full reads of back-to-back live frames, each decoded and answered.
void receivePath()
{
    ReplayPort port;
    quint16 sequence = 0;
    quint64 clock = 1;
    // Whole frames only: the division drops the remainder, so no frame is split across two reads.
    const int framesPerRead = Receiver::ReadSize / frame::Size;
    for (int r = 0; r < 512; ++r) {
        QByteArray read;
        // Sequence and clock run on across the reads, so neighbouring frames differ. The 16-bit
        // sequence goes from 65535 back to 0, and both jump back when the port starts its replay
        // over.
        for (int i = 0; i < framesPerRead; ++i)
            read += liveFrame(++sequence, clock += 781);
        port.reads.push_back(read);
    }
    StationState state;
    Receiver receiver(state, port);
    QElapsedTimer timer;
    timer.start();
    const int ticks = 4000;
    // One time over the whole run, not a median: the rate is the receiver's own count of valid
    // frames divided by the seconds of all 4000 ticks.
    for (int i = 0; i < ticks; ++i)
        receiver.receiveTick();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("receive path           %10.0f frames/s  (%llu frames, %llu decoded, %.3f s)\n",
        double(receiver.validFrames()) / seconds, static_cast<unsigned long long>(receiver.validFrames()),
        static_cast<unsigned long long>(receiver.decodedFrames()), seconds);
}

// (b) A full 8192-byte read of noise, every start position examined.
void noiseScan()
{
    ReplayPort port;
    // The fixed seed gives the same noise in each run, so figures and false frames can be compared
    // between runs.
    std::mt19937 random(1);
    for (int r = 0; r < 64; ++r) {
        QByteArray read(Receiver::ReadSize, Qt::Uninitialized);
        for (char &c : read)
            c = char(random());
        port.reads.push_back(read);
    }
    StationState state;
    Receiver receiver(state, port);
    std::vector<double> perRead;
    std::vector<double> perTick;
    for (int round = 0; round < 20; ++round) {
        QElapsedTimer timer;
        // A tick may take several reads. The growth of `taken` over the 200 ticks gives the time
        // per read, while the same time divided by 200 gives the time per tick.
        const std::size_t takenBefore = port.taken;
        timer.start();
        const int ticks = 200;
        for (int i = 0; i < ticks; ++i)
            receiver.receiveTick();
        const double us = double(timer.nsecsElapsed()) / 1e3;
        perRead.push_back(us / double(port.taken - takenBefore));
        perTick.push_back(us / ticks);
    }
    // False frames are stretches of noise that the receiver counted as valid.
    std::printf("8192-byte noise read   %10.1f us per read, %.1f us per tick of %d reads (median of 20 x 200; %llu "
                "false frames)\n",
        median(perRead), median(perTick), Receiver::ReadsPerTick,
        static_cast<unsigned long long>(receiver.validFrames()));
}

// (c) One more measurement into a log of n lines: append + atomic save, then the chart model.
void storedMeasurement(int lines, const QString &folder)
{
    StationState state;
    state.resultsFileName = folder + QStringLiteral("/results-%1.txt").arg(lines);
    LineListLog log;
    QStringList initial = headerLines(QStringLiteral("АКБ-1"), QStringLiteral("10,5"), QStringLiteral("30"),
        QStringLiteral("сут"), QDateTime::currentDateTime());
    // Starts at 4 because the header is counted as four lines, so the log has `lines` lines in
    // all. The step of 0.0007 days is about a minute.
    for (int i = 4; i < lines; ++i)
        initial.append(measurementLine(i * 0.0007L, 12.5 - i * 1e-6));
    log.setLines(initial);
    SilentPrompts prompts;
    ResultsFile results(state, log, prompts);
    // The first save and the first model update stay outside the timing; the rounds measure a log,
    // file and model that already exist.
    results.save();
    chart::ChartLogModel model;
    model.update(log.lines(), true);

    std::vector<double> save;
    std::vector<double> chart;
    std::vector<double> total;
    // Fewer rounds for the longest log, where each one costs most. The log grows by one line a
    // round, so 1000 lines end as 1040.
    const int rounds = lines >= 100000 ? 15 : 40;
    qsizetype points = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        // The new times follow the last prepared one: with 1000 lines that is 0.6993 days, and the
        // rounds add 0.7000, 0.7001 and so on. The call covers both the append and the save.
        results.appendMeasurement(lines * 0.0007L + round * 1e-4L, 12.0);
        const qint64 saved = timer.nsecsElapsed();
        model.update(log.lines(), true);
        // The timer isn't restarted, so `built` is the whole round and built - saved is the chart
        // model's part.
        const qint64 built = timer.nsecsElapsed();
        points = model.points().size();
        save.push_back(double(saved) / 1e6);
        chart.push_back(double(built - saved) / 1e6);
        total.push_back(double(built) / 1e6);
    }
    std::printf("measurement, %6d lines %8.2f ms  (append+save %.2f ms, chart model %.2f ms, %lld points%s)\n", lines,
        median(total), median(save), median(chart), static_cast<long long>(points),
        prompts.messages ? ", SAVE FAILED" : "");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Set before storedMeasurement() builds its lines. Default QLocale objects now use the decimal
    // comma; printf keeps the point.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    std::printf("bench_heart (medians; one core)\n");
    receivePath();
    noiseScan();
    QTemporaryDir dir;
    for (int lines : {1000, 10000, 100000})
        storedMeasurement(lines, dir.path());
    return 0;
}
