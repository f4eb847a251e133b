#include "e2e/station_fixture.h"

#include "base/TextFile.h"
#include "link/Frame.h"
#include "support/Telemetry.h"

#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <thread>

using namespace e2e;

namespace {

// Generous: the station holds about 40 MB with no results file.
constexpr qint64 ResidentLimitKb = 150 * 1024;

QByteArray liveFrame(quint16 sequence)
{
    Telemetry live;
    live.code = 7875;
    live.coefficients[1] = live.coefficients[2] = live.coefficients[3] = 0.0f;
    live.sequence = sequence;
    return live.bytes();
}

// Valid frames in `stream` as the station finds them: every start position, the
// next search 64 bytes on after a find.
int validFramesIn(const QByteArray &stream)
{
    int found = 0;
    for (qsizetype at = 0; at + frame::Size <= stream.size();) {
        if (frame::isValid(reinterpret_cast<const quint8 *>(stream.constData()) + at)) {
            ++found;
            at += frame::Size;
        } else {
            ++at;
        }
    }
    return found;
}

// 8 KiB: random bytes, then one valid frame; repeated, it holds no other frame.
QByteArray noiseBlock()
{
    std::mt19937 random(11);
    for (;;) {
        QByteArray block(8192 - frame::Size, Qt::Uninitialized);
        for (char &c : block)
            c = char(random());
        block += liveFrame(1);
        if (validFramesIn(block + block + block) == 3)
            return block;
    }
}

// The instrument's end, on a thread of its own so the test can watch the
// station meanwhile: it sends a block again and again, as fast as the station
// takes it, and reads the answers unless told not to.
class Flood {
public:
    explicit Flood(const char *address, int receiveBuffer = 0)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (receiveBuffer > 0)
            ::setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(InstrumentPort);
        ::inet_pton(AF_INET, address, &at.sin_addr);
        m_listening =
            ::bind(m_listener, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0 && ::listen(m_listener, 4) == 0;
    }
    ~Flood()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_station >= 0)
            ::close(m_station);
        ::close(m_listener);
    }
    bool listening() const { return m_listening; }

    void start(const QByteArray &block, qint64 totalBytes, bool readAnswers)
    {
        m_thread = std::thread([this, block, totalBytes, readAnswers] { run(block, totalBytes, readAnswers); });
    }
    void stop() { m_stop = true; }

    std::atomic<bool> connected{false};
    std::atomic<bool> ended{false}; // the station closed or reset the connection
    std::atomic<bool> done{false};
    std::atomic<qint64> bytesSent{0};
    std::atomic<qint64> answers{0};

private:
    void run(const QByteArray &block, qint64 totalBytes, bool readAnswers)
    {
        while (!m_stop && m_station < 0) {
            pollfd waiting{m_listener, POLLIN, 0};
            if (::poll(&waiting, 1, 100) > 0)
                m_station = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        }
        if (m_station >= 0) {
            const int on = 1;
            ::setsockopt(m_station, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            connected = true;
        }
        qint64 offset = 0; // within the block
        qint64 answerBytes = 0;
        char inbox[65536];
        while (!m_stop && !ended && m_station >= 0) {
            const bool sending = bytesSent < totalBytes;
            if (!sending && (!readAnswers || answerBytes / frame::Size >= framesSent(block, totalBytes)))
                break;
            pollfd ready{m_station, short((sending ? POLLOUT : 0) | (readAnswers ? POLLIN : 0)), 0};
            if (::poll(&ready, 1, 100) < 1)
                continue;
            if (ready.revents & (POLLERR | POLLHUP))
                ended = true;
            if (ready.revents & POLLIN) {
                const ssize_t got = ::recv(m_station, inbox, sizeof inbox, 0);
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
                    ended = true;
                if (got > 0) {
                    answerBytes += got;
                    answers = answerBytes / frame::Size;
                }
            }
            if (sending && (ready.revents & POLLOUT)) {
                const qint64 size = qMin<qint64>(block.size() - offset, totalBytes - bytesSent);
                const ssize_t put = ::send(m_station, block.constData() + offset, size_t(size), MSG_NOSIGNAL);
                if (put < 0 && errno != EAGAIN && errno != EINTR)
                    ended = true;
                if (put > 0) {
                    bytesSent += put;
                    offset = (offset + put) % block.size();
                }
            }
        }
        done = true;
    }

    // The whole blocks and the part of one the total ends in.
    static qint64 framesSent(const QByteArray &block, qint64 totalBytes)
    {
        return totalBytes / block.size() * validFramesIn(block) + validFramesIn(block.left(totalBytes % block.size()));
    }

    int m_listener = -1;
    int m_station = -1;
    bool m_listening = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

// The station's memory against a peer that sends too much or takes nothing:
// measured from outside, on the real executable.
class StationMemoryTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    bool startStation(StationProcess &station, const char *address)
    {
        textfile::writeLines(m_dir.filePath("Settings.bin"), settingsLines(QString::fromLatin1(address), true));
        return station.start();
    }

    // Waits for the flood to end, failing as soon as the station holds more than the limit.
    static bool watch(const Flood &flood, const StationProcess &station, int timeoutMs, qint64 &peakKb)
    {
        QElapsedTimer waited;
        waited.start();
        while (!flood.done && waited.elapsed() < timeoutMs) {
            peakKb = qMax(peakKb, station.memoryKb("VmRSS:"));
            if (peakKb > ResidentLimitKb)
                return false;
            QTest::qWait(50);
        }
        peakKb = qMax(peakKb, station.memoryKb("VmHWM:"));
        return flood.done && peakKb <= ResidentLimitKb;
    }

private slots:
    void initTestCase()
    {
        if (stationExecutable().isEmpty())
            QFAIL("build the station target first (STATION_BINARY_DIR names the build)");
    }

    // A gibibyte of noise with a valid frame every 8 KiB: the sender is slowed to
    // what the station takes, its memory stays where it was, and every frame is
    // answered.
    void noiseFloodIsTakenInBoundedMemory()
    {
        Flood flood("127.0.73.3");
        QVERIFY(flood.listening());
        const QByteArray block = noiseBlock();
        const qint64 total = qint64(1) << 30;
        flood.start(block, total, true);
        StationProcess station(m_dir.path());
        QVERIFY(startStation(station, "127.0.73.3"));
        QTRY_VERIFY_WITH_TIMEOUT(flood.connected, 20000);

        qint64 peakKb = 0;
        const bool bounded = watch(flood, station, 240000, peakKb);
        flood.stop();
        QVERIFY2(bounded,
            qPrintable(QString("%1 MB resident at the most; %2 of %3 MB sent, %4 answers")
                           .arg(peakKb / 1024)
                           .arg(flood.bytesSent / (1 << 20))
                           .arg(total / (1 << 20))
                           .arg(flood.answers)));
        QVERIFY(!flood.ended);
        QCOMPARE(flood.answers.load(), total / block.size());
        qInfo("%lld MB of noise, %lld frames answered in %lld ms; at most %lld MB resident",
            static_cast<long long>(total >> 20), static_cast<long long>(flood.answers.load()), station.sinceStartMs(),
            static_cast<long long>(peakKb / 1024));
    }

    // Frames back to back as fast as the station takes them, from a peer that reads
    // its answers: each is answered, and the answers keep pace with the frames, so
    // the cap on unsent answers never ends a connection whose peer reads.
    void denseFloodIsAnsweredWhole()
    {
        Flood flood("127.0.73.5");
        QVERIFY(flood.listening());
        QByteArray frames;
        for (int i = 0; i < 128; ++i)
            frames += liveFrame(quint16(i + 1));
        const qint64 total = qint64(1000000) * frame::Size;
        flood.start(frames, total, true);
        StationProcess station(m_dir.path());
        QVERIFY(startStation(station, "127.0.73.5"));
        QTRY_VERIFY_WITH_TIMEOUT(flood.connected, 20000);

        qint64 peakKb = 0;
        const bool bounded = watch(flood, station, 180000, peakKb);
        flood.stop();
        QVERIFY2(bounded,
            qPrintable(QString("%1 MB resident at the most; %2 frames sent, %3 answers, connection %4")
                           .arg(peakKb / 1024)
                           .arg(flood.bytesSent / frame::Size)
                           .arg(flood.answers)
                           .arg(flood.ended ? "reset" : "kept")));
        QVERIFY(!flood.ended);
        QCOMPARE(flood.answers.load(), total / frame::Size);
        qInfo("%lld frames answered in %lld ms; at most %lld MB resident", static_cast<long long>(flood.answers.load()),
            station.sinceStartMs(), static_cast<long long>(peakKb / 1024));
    }

    // A peer that sends frames as fast as it can and never reads the answers: the
    // station resets the connection once its unsent answers pass the cap, and its
    // memory stays bounded.
    void answersNobodyReadsEndTheConnection()
    {
        Flood flood("127.0.73.4", 4096);
        QVERIFY(flood.listening());
        QByteArray frames;
        for (int i = 0; i < 128; ++i)
            frames += liveFrame(quint16(i + 1));
        flood.start(frames, qint64(1) << 40, false);
        StationProcess station(m_dir.path());
        QVERIFY(startStation(station, "127.0.73.4"));
        QTRY_VERIFY_WITH_TIMEOUT(flood.connected, 20000);

        qint64 peakKb = 0;
        const bool bounded = watch(flood, station, 60000, peakKb);
        flood.stop();
        QVERIFY2(bounded,
            qPrintable(QString("%1 MB resident at the most; %2 frames sent, connection %3")
                           .arg(peakKb / 1024)
                           .arg(flood.bytesSent / frame::Size)
                           .arg(flood.ended ? "reset" : "kept")));
        QVERIFY(flood.ended);
        QVERIFY(station.running());
        qInfo("reset after %lld frames; at most %lld MB resident",
            static_cast<long long>(flood.bytesSent / frame::Size), static_cast<long long>(peakKb / 1024));
    }
};

QTEST_GUILESS_MAIN(StationMemoryTest)
#include "tst_station_memory.moc"
