// Headless stations at work: each its own process in its own directory, each
// connected to an instrument of its own on loopback at 10 frames a second, a test
// running. Prints the CPU share of one core and the resident memory per station,
// for one station and for 32 at once.
//   bench_headless [--smoke] [--seconds S] [--stations N]
#include "InstrumentServer.h"

#include "base/TextFile.h"
#include "station/SettingsBinFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>
#include <unistd.h>
#include <vector>

namespace {

// Without the variable the path is built from this program's own directory and made absolute. A
// relative one would not do, because startStation() gives the child a different working directory.
QString headlessBinary()
{
    const QString given = qEnvironmentVariable("STATION_HEADLESS_BINARY");
    return given.isEmpty()
        ? QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../src/station-headless"))
        : given;
}

// Keeps the event loop turning instead of sleeping, because the instruments live in this process
// and must go on answering the stations. It may run slightly over `ms`, so measure() divides by
// the time it measured itself.
void waitFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Members are destroyed from the last to the first: the process is killed if it still runs, then
// its instrument goes, then the directory it worked in. The early returns of measure() rely on
// this order.
struct Station {
    QTemporaryDir dir;
    std::unique_ptr<InstrumentServer> instrument;
    QProcess process;

    // User plus system time the process has used since its start, or -1 when it can't be read.
    // Callers take the difference of two readings.
    double cpuSeconds() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(process.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray text = stat.readAll();
        // The program name stands in brackets and may itself hold blanks or brackets, so splitting
        // starts after the last ')' and the blank behind it. Index 0 is then the process state,
        // and 11 and 12 are the user and system ticks. At 100 ticks a second, 150 and 50 make 2.0
        // s.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        return fields.size() < 13 ? -1 : (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
    }
    double residentMb() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        // The kernel gives this value in kB: 51200 becomes 50.0 MB.
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        return -1;
    }
};

bool startStation(Station &station, int index)
{
    SimOptions options;
    options.address = QHostAddress(QStringLiteral("127.0.80.%1").arg(index + 1));
    options.quiet = true;
    options.seed = quint64(index + 1);
    options.instrument.testAtPowerUpSeconds = 1e7; // a test runs: records come now and then
    station.instrument = std::make_unique<InstrumentServer>(options);
    if (!station.instrument->listen())
        return false;
    SettingsBin settings;
    settings.serverAddress = options.address.toString();
    settings.autoConnect = true;
    settings.resultsFileName = station.dir.filePath(QStringLiteral("cell.txt"));
    settings.objectName = QStringLiteral("Cell %1").arg(index + 1);
    if (!textfile::writeLines(
            station.dir.filePath(QStringLiteral("Settings.bin")), settingsbin::settingsLines(settings)))
        return false;
    station.process.setWorkingDirectory(station.dir.path());
    station.process.setStandardOutputFile(station.dir.filePath(QStringLiteral("events.txt")));
    station.process.setStandardErrorFile(station.dir.filePath(QStringLiteral("errors.txt")));
    station.process.start(headlessBinary(), {});
    return station.process.waitForStarted(10000);
}

// Returns false when a station did not connect.
bool measure(int count, int seconds)
{
    // A Station can't be copied or moved because of its QProcess and QTemporaryDir, so the vector
    // holds pointers.
    std::vector<std::unique_ptr<Station>> stations;
    for (int i = 0; i < count; ++i) {
        stations.push_back(std::make_unique<Station>());
        if (!startStation(*stations.back(), i)) {
            std::fprintf(stderr, "station %d could not start (address in use?)\n", i + 1);
            return false;
        }
    }
    // Connected: the first attempt comes about 3.1 s after start.
    QElapsedTimer connecting;
    connecting.start();
    // More than ten control frames, about a second's worth at 10 a second, show a link that is
    // really exchanging frames and not merely open.
    auto allAnswering = [&] {
        return std::all_of(stations.begin(), stations.end(),
            [](const auto &s) { return s->instrument->counts().controlFramesReceived > 10; });
    };
    while (!allAnswering() && connecting.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Asked again because the loop also ends on its time limit.
    if (!allAnswering()) {
        std::fprintf(stderr, "not every station connected within 30 s\n");
        return false;
    }

    // The first readings are taken once the stations are connected, which keeps program start and
    // connecting out of the CPU share.
    std::vector<double> before;
    for (const auto &s : stations)
        before.push_back(s->cpuSeconds());
    QElapsedTimer wall;
    wall.start();
    waitFor(seconds * 1000);
    const double elapsed = wall.elapsed() / 1000.0;
    std::vector<double> cpu, rss;
    quint64 answered = 0;
    for (size_t i = 0; i < stations.size(); ++i) {
        // 0.4 s of processor time within 20 s of wall time gives 2 % of one core.
        cpu.push_back(100.0 * (stations[i]->cpuSeconds() - before[i]) / elapsed);
        rss.push_back(stations[i]->residentMb());
        answered += stations[i]->instrument->counts().controlFramesReceived;
    }
    const auto mean = [](const std::vector<double> &v) { return std::accumulate(v.begin(), v.end(), 0.0) / v.size(); };
    std::printf("%2d headless station(s), 10 frames/s each, over %d s: CPU %.2f %% of one core each (max %.2f, all "
                "together %.1f %%), resident %.1f MB each (max %.1f); %llu frames answered\n",
        count, seconds, mean(cpu), *std::max_element(cpu.begin(), cpu.end()), mean(cpu) * count, mean(rss),
        *std::max_element(rss.begin(), rss.end()), static_cast<unsigned long long>(answered));
    // The stations are asked to end and waited for, up to 10 s each, so that they are gone before
    // the next measure() uses the same addresses again.
    for (auto &s : stations) {
        s->process.terminate();
        s->process.waitForFinished(10000);
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    int seconds = 20;
    QList<int> counts{1, 32};
    const QStringList arguments = application.arguments();
    // Options apply from left to right and a later one wins: "--smoke --stations 8" runs 8
    // stations for 2 s. A value that isn't a number reads as 0 and is raised to 1; an option
    // without its value is ignored.
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("--smoke")) {
            seconds = 2;
            counts = {1, 4};
        } else if (arguments[i] == QStringLiteral("--seconds") && i + 1 < arguments.size()) {
            seconds = std::max(1, arguments[++i].toInt());
        } else if (arguments[i] == QStringLiteral("--stations") && i + 1 < arguments.size()) {
            counts = {std::max(1, arguments[++i].toInt())};
        }
    }
    std::printf("bench_headless: %s, %ld cores\n", qPrintable(headlessBinary()), sysconf(_SC_NPROCESSORS_ONLN));
    for (int count : counts)
        if (!measure(count, seconds))
            return 1;
    return 0;
}
