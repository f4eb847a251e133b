#include "ControlFrameReader.h"
#include "FaultInjector.h"

#include "support/Telemetry.h"

#include <QTest>

namespace {

frame::Bytes numberedFrame(quint16 n)
{
    frame::Bytes f{};
    frame::write16(&f[20], quint16(n * 7919));
    return sealedTelemetry(f, n);
}

QByteArray joined(const QList<WireChunk> &chunks)
{
    QByteArray all;
    for (const WireChunk &c : chunks)
        all += c.bytes;
    return all;
}

} // namespace

class WireTest : public QObject {
    Q_OBJECT

private slots:
    // Whatever the faults do to the stream, a checksum search finds exactly
    // the frames that were not damaged, in order, and nothing else.
    void faultsLeaveTheIntactFramesFindable_data()
    {
        QTest::addColumn<bool>("split");
        QTest::addColumn<int>("noiseBytes");
        QTest::addColumn<int>("badEvery");

        QTest::newRow("no faults") << false << 0 << 0;
        QTest::newRow("split") << true << 0 << 0;
        QTest::newRow("noise") << false << 40 << 0;
        QTest::newRow("bad checksum every 3rd") << false << 0 << 3;
        QTest::newRow("all together") << true << 300 << 4;
    }

    void faultsLeaveTheIntactFramesFindable()
    {
        QFETCH(bool, split);
        QFETCH(int, noiseBytes);
        QFETCH(int, badEvery);

        FaultOptions options;
        options.splitFrames = split;
        options.splitPauseMs = 15;
        options.noiseBytes = noiseBytes;
        options.badChecksumEvery = badEvery;
        options.seed = 42;
        FaultInjector faults(options);

        constexpr int frameCount = 200;
        QByteArray stream;
        for (int n = 1; n <= frameCount; ++n) {
            const QList<WireChunk> chunks = faults.prepare(numberedFrame(quint16(n)));
            QCOMPARE(chunks.size(), split ? 2 : 1);
            QCOMPARE(chunks.first().pauseBeforeMs, 0);
            if (split) {
                QCOMPARE(chunks.last().pauseBeforeMs, 15);
                QVERIFY(!chunks.first().bytes.isEmpty() && !chunks.last().bytes.isEmpty());
            }
            QCOMPARE(joined(chunks).size(), noiseBytes + frame::Size);
            stream += joined(chunks);
        }

        ControlFrameReader reader;
        reader.feed(stream);
        QList<int> found;
        while (const auto f = reader.next())
            found << frame::read16(&(*f)[frame::telemetry::Sequence]);

        QList<int> expected;
        for (int n = 1; n <= frameCount; ++n)
            if (badEvery == 0 || n % badEvery != 0)
                expected << n;
        QCOMPARE(found, expected);
        QCOMPARE(faults.framesCorrupted(), quint64(frameCount - expected.size()));
    }

    void readerJoinsAFrameSplitAnywhere()
    {
        const frame::Bytes f = numberedFrame(9);
        const QByteArray bytes(reinterpret_cast<const char *>(f.data()), frame::Size);
        for (int cut = 1; cut < frame::Size; ++cut) {
            ControlFrameReader reader;
            reader.feed(QByteArray("\x07\x01", 2) + bytes.left(cut));
            QVERIFY(!reader.next());
            reader.feed(bytes.mid(cut) + bytes);
            QCOMPARE(reader.next(), std::optional(f));
            QCOMPARE(reader.next(), std::optional(f));
            QVERIFY(!reader.next());
            QCOMPARE(reader.bytesSkipped(), 2);
        }
    }
};

QTEST_GUILESS_MAIN(WireTest)
#include "tst_wire.moc"
