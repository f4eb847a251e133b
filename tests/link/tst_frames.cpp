/*
 * Checks the 64-byte frames of the link: how a control frame is composed from StationState, how it
 * is sealed with a checksum, and how numbers are laid out in it. raiseRequest marks a wish in the
 * state, composeControlFrame turns it into bits of bytes 1 to 3 and clears it, and
 * sendControlFrame hands the result to a FrameSink. The last two bytes hold the sum of the 62
 * before them, high byte first.
 */
#include "link/ControlFrame.h"
#include "link/Frame.h"
#include "link/StationState.h"

#include <QTest>

#include <cmath>
#include <limits>

// Lets whole frames be a column of test data.
Q_DECLARE_METATYPE(frame::Bytes)

namespace {

// The bytes go to the start of the frame and the rest stays zero. The text must not decode to more
// bytes than a frame holds.
frame::Bytes bytesOf(const QByteArray &hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    frame::Bytes f{};
    std::copy(raw.begin(), raw.end(), f.begin());
    return f;
}

// A control frame with nothing of the start values in it: only requests show.
StationState zeroedState()
{
    StationState s;
    // These fields start with nonzero values and are sent in every frame, so they would enter the
    // checksums worked out by hand below.
    s.endTimeTicksToSend = 0;
    s.endCodeToSend = 0;
    s.coefficientToSendNoDivider = s.coefficientToSendDiv5 = s.coefficientToSendDiv25 = s.coefficientToSendDiv125 =
        0.0f;
    return s;
}

} // namespace

class FrameTest : public QObject {
    Q_OBJECT

private slots:
    // Byte 0 is 3 even when there is nothing to say; as the only nonzero byte it is also the whole
    // sum.
    void allZeroControlFrameHasChecksumThree()
    {
        StationState s = zeroedState();
        const frame::Bytes f = composeControlFrame(s, false);
        frame::Bytes expected{};
        expected[0] = 3;
        expected[63] = 3;
        QCOMPARE(f, expected);
        QVERIFY(frame::isValid(f.data()));
    }

    void startValuesTravelBigEndian()
    {
        StationState s;
        const frame::Bytes f = composeControlFrame(s, false);
        const QByteArray body = QByteArray(reinterpret_cast<const char *>(f.data()), 64);
        // From byte 4: six bytes of end time, 100000 = 0x0186A0; two of end code, 890 = 0x037A;
        // then the coefficients 625, 125, 25 and 5 as four-byte floats, from no divider to 1:125.
        QCOMPARE(body.mid(4, 24).toHex(' '),
            QByteArray("00 00 00 01 86 a0 03 7a 44 1c 40 00 42 fa 00 00 41 c8 00 00 40 a0 00 00"));
        QCOMPARE(f[1], 0);
        QCOMPARE(f[2], 0);
        QCOMPARE(f[3], 0);
        QVERIFY(frame::isValid(f.data()));
    }

    void requestBits_data()
    {
        QTest::addColumn<QList<int>>("requests");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<int>("byte1");
        QTest::addColumn<int>("byte2");
        QTest::addColumn<int>("byte3");

        using R = Request;
        // Manual mode alone sets 0x81 in byte 1 and 0x20 in byte 3; requests are added to these,
        // so switching on gives 0x20 + 0x10 = 0x30 in the next row.
        QTest::newRow("manual, nothing pending") << QList<int>{} << true << 0x81 << 0x00 << 0x20;
        QTest::newRow("switch on in manual") << QList<int>{int(R::MeasuringSwitchOn)} << true << 0x81 << 0x00 << 0x30;
        // A request is a flag and not a counter: raised twice before a frame goes out, it is still
        // sent once.
        QTest::newRow("switch raised twice")
            << QList<int>{int(R::MeasuringSwitchOn), int(R::MeasuringSwitchOn)} << false << 0 << 0 << 0x10;
        // Opposite requests do not cancel each other: 0x40 for on and 0x20 for off travel together
        // as 0x60.
        QTest::newRow("both twins of a pair") << QList<int>{int(R::Div5On), int(R::Div5Off)} << false << 0x60 << 0 << 0;
        // 0x20 for 1:5 off, 0x10 for 1:25 on and 0x02 for 1:125 off make 0x32. In the 3 V row 1:25
        // off brings 0x08 instead of 0x10, hence 0x2A.
        QTest::newRow("start with 75 V range")
            << QList<int>{int(R::Div5Off), int(R::Div25On), int(R::Div125Off), int(R::TestStart)} << false << 0x32 << 0
            << 0x80;
        QTest::newRow("start with 3 V range")
            << QList<int>{int(R::Div5Off), int(R::Div25Off), int(R::Div125Off), int(R::TestStart)} << false << 0x2A << 0
            << 0x80;
        QTest::newRow("stop") << QList<int>{int(R::TestStop), int(R::Div5Off), int(R::Div25Off), int(R::Div125Off)}
                              << false << 0x2A << 0 << 0x40;
        QTest::newRow("every coefficient") << QList<int>{int(R::CoefficientNoDivider), int(R::CoefficientDiv5),
                                                  int(R::CoefficientDiv25), int(R::CoefficientDiv125)}
                                           << false << 0 << 0xF0 << 0;
        QTest::newRow("1:125 in, switch off")
            << QList<int>{int(R::Div125On), int(R::MeasuringSwitchOff)} << false << 0x04 << 0 << 0x08;
    }

    void requestBits()
    {
        QFETCH(QList<int>, requests);
        QFETCH(bool, manual);
        QFETCH(int, byte1);
        QFETCH(int, byte2);
        QFETCH(int, byte3);

        StationState s;
        for (int r : requests)
            raiseRequest(s, Request(r));
        // Composing changes the state, so the second frame must come from the same one to show
        // that the requests are gone.
        const frame::Bytes first = composeControlFrame(s, manual);
        QCOMPARE(first[1], byte1);
        QCOMPARE(first[2], byte2);
        QCOMPARE(first[3], byte3);
        QVERIFY(frame::isValid(first.data()));

        // Carried once, then cleared: only the manual-mode bits remain.
        const frame::Bytes second = composeControlFrame(s, manual);
        QCOMPARE(second[1], manual ? 0x81 : 0);
        QCOMPARE(second[2], 0);
        QCOMPARE(second[3], manual ? 0x20 : 0);
    }

    // The number of the last record goes into bytes 60 and 61 and counts in the sum: 3 + 18 + 52 =
    // 73 fits one byte, so byte 62 stays zero.
    void recordAcknowledgement()
    {
        StationState s = zeroedState();
        s.lastRecordNumber = 0x1234;
        const frame::Bytes f = composeControlFrame(s, false);
        QCOMPARE(f[60], 0x12);
        QCOMPARE(f[61], 0x34);
        QCOMPARE(f[62], 0x00);
        QCOMPARE(f[63], 3 + 0x12 + 0x34);
    }

    void endTimeKeepsLow48Bits()
    {
        StationState s = zeroedState();
        // 0x7ABC lies above the 48 bits the field has room for and must be dropped without
        // disturbing the six bytes below it.
        s.endTimeTicksToSend = (qint64(0x7ABC) << 48) | 0x0102'0304'0506;
        const frame::Bytes f = composeControlFrame(s, false);
        QCOMPARE(frame::read48(&f[4]), quint64(0x0102'0304'0506));
    }

    void sendHandsTheFrameToTheSink()
    {
        // Keeps a copy of each frame, so the count shows that one call sends exactly one.
        struct Recorder : FrameSink {
            QList<frame::Bytes> sent;
            void sendFrame(const frame::Bytes &b) override { sent.append(b); }
        } sink;
        StationState s;
        raiseRequest(s, Request::TestStart);
        sendControlFrame(s, false, sink);
        QCOMPARE(sink.sent.size(), 1);
        QCOMPARE(sink.sent[0][3], 0x80);
        // Sending clears the request just as composing does; otherwise the next frame would start
        // the test again.
        QCOMPARE(s.requestTestStart, 0);
    }

    void checksumValidity_data()
    {
        QTest::addColumn<frame::Bytes>("frame");
        QTest::addColumn<bool>("valid");

        // The values wrap past 255, from 200 up to 255 and on from 0 to 5. They add up to 12755 =
        // 0x31D3, whose two bytes differ, as the swapped row needs.
        frame::Bytes good{};
        for (int i = 0; i < 62; ++i)
            good[i] = quint8(200 + i);
        frame::seal(good.data());
        QTest::newRow("sealed") << good << true;

        frame::Bytes swapped = good;
        std::swap(swapped[62], swapped[63]);
        QTest::newRow("checksum bytes swapped") << swapped << false;

        // The fill covers the checksum bytes too, and seal overwrites them. 62 * 255 = 15810 shows
        // that they are not summed and that the sum cannot overflow 16 bits.
        frame::Bytes maximal{};
        maximal.fill(0xFF);
        frame::seal(maximal.data());
        QTest::newRow("largest sum 15810") << maximal << true;
        QCOMPARE(frame::checksum(maximal.data()), 15810);

        frame::Bytes symmetric{}; // sum 1 + 255 + 1 = 0x0101
        symmetric[0] = 0x01;
        symmetric[10] = 0xFF;
        symmetric[11] = 0x01;
        frame::seal(symmetric.data());
        QCOMPARE(symmetric[62], symmetric[63]);
        // The swap changes nothing when both bytes are 0x01, so the frame must still be valid.
        std::swap(symmetric[62], symmetric[63]);
        QTest::newRow("equal checksum bytes survive a swap") << symmetric << true;
    }

    void checksumValidity()
    {
        // This variable has the name of the namespace; frame::isValid still compiles because a
        // name before :: is looked up only among namespaces and types.
        QFETCH(frame::Bytes, frame);
        QFETCH(bool, valid);
        QCOMPARE(frame::isValid(frame.data()), valid);
    }

    void integersAreBigEndian()
    {
        const frame::Bytes f = bytesOf("0102030405060708");
        QCOMPARE(frame::read16(&f[0]), quint16(0x0102));
        QCOMPARE(frame::read24(&f[0]), quint32(0x010203));
        QCOMPARE(frame::read32(&f[0]), quint32(0x01020304));
        QCOMPARE(frame::read48(&f[0]), quint64(0x010203040506));

        frame::Bytes out{};
        frame::write48(&out[0], 0xA1A2A3A4A5A6);
        // Written right behind the six bytes: out[5] and out[6] both keep their values only if
        // neither write runs over its field.
        frame::write24(&out[6], 0xB1B2B3);
        QCOMPARE(out[0], 0xA1);
        QCOMPARE(out[5], 0xA6);
        QCOMPARE(out[6], 0xB1);
        QCOMPARE(out[8], 0xB3);
    }

    void floatsKeepTheirBitPattern_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("625") << 625.0f << QByteArray("441c4000");
        QTest::newRow("negative") << -25.0f << QByteArray("c1c80000");
        QTest::newRow("infinity") << std::numeric_limits<float>::infinity() << QByteArray("7f800000");
        QTest::newRow("minus infinity") << -std::numeric_limits<float>::infinity() << QByteArray("ff800000");
    }

    void floatsKeepTheirBitPattern()
    {
        QFETCH(float, value);
        QFETCH(QByteArray, hex);
        frame::Bytes f{};
        frame::writeFloat(&f[16], value);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&f[16]), 4).toHex(), hex);
        QCOMPARE(frame::readFloat(&f[16]), value);
    }

    // A NaN is unequal even to itself, so the bytes are compared. The low bits 0x1234 show that it
    // is copied bit by bit and not replaced by a standard NaN.
    void nanPatternPassesUnchanged()
    {
        const frame::Bytes f = bytesOf("7fc01234");
        const float nan = frame::readFloat(&f[0]);
        QVERIFY(std::isnan(nan));
        frame::Bytes out{};
        frame::writeFloat(&out[0], nan);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&out[0]), 4).toHex(), QByteArray("7fc01234"));
    }

    void reversedFloatBytesGiveAnotherValue()
    {
        // These are the bytes of 625, 44 1c 40 00, back to front; a reader with the wrong byte
        // order would return 625 here.
        const frame::Bytes f = bytesOf("00401c44");
        QVERIFY(frame::readFloat(&f[0]) != 625.0f);
    }
};

QTEST_APPLESS_MAIN(FrameTest)
#include "tst_frames.moc"
