#include "link/FixedPoint.h"
#include "link/TextFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

// Every line end (CR LF, lone CR, lone LF) as CR LF, the last line ended too.
QByteArray withCrLf(const QByteArray &bytes)
{
    // Works on bytes and apart from the textfile functions, so it can serve as the expected value
    // for them. "a\rb\n\nc" becomes "a\r\nb\r\n\r\nc\r\n".
    QByteArray result;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n') {
            result.append(c);
            continue;
        }
        result.append("\r\n");
        // An LF right after a CR belongs to the same line end and is skipped. The reverse pair, LF
        // CR, counts as two ends, as in the rows of splitLines_data().
        if (c == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
            ++i;
    }
    // Empty input stays empty: it holds no line that would need an end.
    if (!bytes.isEmpty() && !bytes.endsWith('\r') && !bytes.endsWith('\n'))
        result.append("\r\n");
    return result;
}

class TextTest : public QObject {
    Q_OBJECT

private slots:
    void fixedPoint_data()
    {
        // The values streamed into a row must follow the order and the types of these columns, and
        // QFETCH asks for them by the same names.
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("significant");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");

        QTest::newRow("one decimal, comma") << 12.3456 << 1 << 10 << "ru_RU"
                                            << "12,3";
        QTest::newRow("three decimals, point") << 12.3456 << 3 << 10 << "C"
                                               << "12.346";
        // 12.5 is exact in binary, so this is a true tie. It goes away from zero to 13, where
        // rounding to even would give 12.
        QTest::newRow("no decimals") << 12.5 << 0 << 10 << "C"
                                     << "13";
        QTest::newRow("pads zeros") << 625.0 << 3 << 10 << "ru_RU"
                                    << "625,000";
        // Rounding happens twice: ten significant digits give 0.1234567895, and nine decimals of
        // that give 0.123456790. Rounding once to nine decimals would give 0.123456789.
        QTest::newRow("half up after 10 digits") << 0.12345678949 << 9 << 10 << "C"
                                                 << "0.123456790";
        // Seven integer digits leave three of the ten for decimals: 1234567.89151 becomes
        // 1234567.892, and the fourth decimal is filled with a zero. A single rounding would give
        // 1234567.8915.
        QTest::newRow("10 digits cut before decimals") << 1234567.89151 << 4 << 10 << "C"
                                                       << "1234567.8920";
        QTest::newRow("carry into new digit") << 9.9996 << 3 << 10 << "C"
                                              << "10.000";
        QTest::newRow("negative") << -3.14159 << 2 << 10 << "ru_RU"
                                  << "-3,14";
        // The sign goes when all the digits shown are zero, so no "-0.000" appears.
        QTest::newRow("negative rounds to zero") << -0.0004 << 3 << 10 << "C"
                                                 << "0.000";
        QTest::newRow("zero") << 0.0 << 1 << 10 << "C"
                              << "0.0";
        QTest::newRow("small value") << 0.00012 << 5 << 10 << "C"
                                     << "0.00012";
        // Russian formatting normally groups the digits of large numbers, which must not happen
        // here.
        QTest::newRow("no group separators") << 1234567.0 << 1 << 10 << "ru_RU"
                                             << "1234567,0";
        QTest::newRow("ten integer digits stay fixed") << 9999999999.0 << 1 << 10 << "C"
                                                       << "9999999999.0";
        // Eleven integer digits do not fit into ten significant ones, so the form changes: the
        // mantissa gets all ten digits, 1.234567890, and the one decimal asked for no longer
        // counts. The row above, with exactly ten, is the last that stays fixed.
        QTest::newRow("eleven integer digits go exponent") << 12345678901.0 << 1 << 10 << "C"
                                                           << "1.234567890E+10";
        QTest::newRow("days, 15 digits") << 1.5 << 8 << 15 << "ru_RU"
                                         << "1,50000000";
        // With 15 digits allowed the first rounding leaves this value as it is, and only the eight
        // decimals cut it: 0.12345678|91 goes up to 0.12345679.
        QTest::newRow("days rounding") << 0.1234567891234 << 8 << 15 << "C"
                                       << "0.12345679";
        QTest::newRow("operating hours") << 38177.2822732800 << 1 << 15 << "C"
                                         << "38177.3";
    }

    void fixedPoint()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(int, significant);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QCOMPARE(formatFixed(value, decimals, significant, QLocale(locale)), text);
    }

    void fixedPointUsesTheDefaultLocale()
    {
        // A default-constructed QLocale takes the default of this moment, so it has to be made
        // before the first setDefault(). The default belongs to the whole process and would
        // otherwise reach the tests that follow.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        QCOMPARE(formatFixed(1.25, 2), QStringLiteral("1,25"));
        QLocale::setDefault(QLocale::c());
        QCOMPARE(formatFixed(1.25, 2), QStringLiteral("1.25"));
        QLocale::setDefault(saved);
    }

    void nonFiniteValues()
    {
        QCOMPARE(formatFixed(std::numeric_limits<double>::quiet_NaN(), 3), QStringLiteral("NAN"));
        QCOMPARE(formatFixed(-std::numeric_limits<double>::infinity(), 3), QStringLiteral("-INF"));
    }

    void windows1251RoundTrip()
    {
        const QString text = QStringLiteral("Саморазряд до 1В или 1ч ёЁ №");
        const QByteArray bytes = textfile::toWindows1251(text);
        // One byte for each character: in UTF-8 the Cyrillic letters would take two.
        QCOMPARE(bytes.size(), text.size());
        // Both sides are unsigned, because a plain char may be signed and would then hold 0xD1 as
        // a negative number.
        QCOMPARE(quint8(bytes.at(0)), quint8(0xD1)); // С
        QCOMPARE(textfile::fromWindows1251(bytes), text);
    }

    void unmappableCharacterBecomesQuestionMark_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // The literal is split after \x88 because a hex escape takes every hex digit that follows,
        // and the letter b is one.
        QTest::newRow("euro kept, check mark not") << QStringLiteral("a€b✓c")
                                                   << QByteArray("a\x88"
                                                                 "b?c");
        QTest::newRow("ideograph") << QStringLiteral("中") << QByteArray("?");
        // The emoji is a surrogate pair, two QChars, yet gives a single '?': four QChars become
        // three bytes, so the lengths of text and bytes may differ.
        QTest::newRow("one character outside the plane") << QStringLiteral("a😀b") << QByteArray("a?b");
        // Half a pair is replaced by itself and must not swallow the x after it.
        QTest::newRow("lone surrogate") << (QString(QChar(0xD800)) + u'x') << QByteArray("?x");
        QTest::newRow("replacement character") << QStringLiteral("\uFFFD") << QByteArray("?");
        // An encoder that finds lost characters by a substitute mark must not take a real 0x1A in
        // the text for one.
        QTest::newRow("substitute control is a character") << QStringLiteral("a\x1A") << QByteArray("a\x1A");
    }

    void unmappableCharacterBecomesQuestionMark()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(textfile::toWindows1251(text), bytes);
        // The line encoder must replace characters just as the plain one does, and adds nothing
        // but the line end.
        QCOMPARE(textfile::encodeLines({text}), bytes + "\r\n");
    }

    // Whatever bytes a file holds come back unchanged when it is rewritten.
    void everyByteRoundTrips()
    {
        // Zero is among the 256 values, so neither direction may take it for the end of the text.
        QByteArray every;
        for (int byte = 0; byte < 256; ++byte)
            every.append(char(byte));
        const QString text = textfile::fromWindows1251(every);
        QCOMPARE(text.size(), every.size());
        QCOMPARE(text.at(0x98), QChar(0x98)); // the one byte without a letter keeps its place
        QCOMPARE(textfile::toWindows1251(text), every);
    }

    // The table is the code page's: where the system converter knows a byte, both agree.
    void agreesWithTheSystemConverter()
    {
        // Whether Qt finds this name depends on how it was built, hence the skip instead of a
        // failure.
        QStringDecoder system("windows-1251");
        if (!system.isValid())
            QSKIP("this Qt has no Windows-1251 converter to compare with");
        for (int byte = 0; byte < 256; ++byte) {
            // One byte at a time, so that a mismatch shows up at the byte that causes it.
            const QByteArray one(1, char(byte));
            QCOMPARE(textfile::fromWindows1251(one), QString(system.decode(one)));
        }
    }

    void randomBytesRoundTrip()
    {
        // The fixed seed gives the same bytes in each run, so a failure can be repeated.
        QRandomGenerator generator(1251);
        // The size, 1,048,576 bytes, is a multiple of four, so the 262,144 numbers written next
        // fill the whole uninitialized buffer.
        QByteArray bytes(1 << 20, Qt::Uninitialized);
        generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        QCOMPARE(textfile::toWindows1251(textfile::fromWindows1251(bytes)), bytes);

        // Through the files: only the line ends change, to CR LF.
        QTemporaryDir dir;
        const QString from = dir.filePath("from.txt");
        const QString to = dir.filePath("to.txt");
        QFile file(from);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        // Random bytes hold thousands of lone CRs and LFs and, at one chance in 65,536 per
        // position, about 16 CR LF pairs, so every kind of line end goes through the reader.
        const auto lines = textfile::readLines(from);
        QVERIFY(lines.has_value());
        QVERIFY(textfile::writeLines(to, *lines));
        QFile written(to);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), withCrLf(bytes));
    }

    void splitLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("crlf") << "a\r\nb\r\n" << QStringList{"a", "b"};
        QTest::newRow("lf only") << "a\nb\n" << QStringList{"a", "b"};
        QTest::newRow("cr only") << "a\rb\r" << QStringList{"a", "b"};
        QTest::newRow("no final end") << "a\r\nb" << QStringList{"a", "b"};
        // The last LF ends an empty fourth line and does not open a fifth.
        QTest::newRow("empty lines kept") << "\r\n\r\nx\n\n" << QStringList{"", "", "x", ""};
        QTest::newRow("lf cr is two ends") << "a\n\rb" << QStringList{"a", "", "b"};
        // An empty text has no lines at all, not one empty line.
        QTest::newRow("empty text") << "" << QStringList{};
    }

    void splitLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(textfile::splitLines(text), lines);
    }

    void joinEndsEveryLine()
    {
        // Each line is ended rather than separated from the next, so an empty last line survives
        // being split again.
        QCOMPARE(textfile::joinLines({"a", "", "b"}), QStringLiteral("a\r\n\r\nb\r\n"));
        QCOMPARE(textfile::joinLines({}), QString());
    }

    void fileRoundTripIsByteExact()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("r.txt");
        QVERIFY(textfile::writeLines(path, {QStringLiteral("Объект: Б-1"), QString()}));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The bytes are checked before the file is read back, since matching mistakes in writing
        // and reading would cancel out.
        QCOMPARE(f.readAll(), QByteArray("\xCE\xE1\xFA\xE5\xEA\xF2: \xC1-1\r\n\r\n"));
        QCOMPARE(textfile::readLines(path), std::optional<QStringList>({QStringLiteral("Объект: Б-1"), QString()}));
    }

    void missingFileReadsAsNothing()
    {
        QTemporaryDir dir;
        QVERIFY(!textfile::readLines(dir.filePath("none.txt")).has_value());
    }

    void failedWriteKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("keep.txt");
        QVERIFY(textfile::writeLines(path, {"old"}));
        QVERIFY(!textfile::writeLines(dir.filePath("missing/x.txt"), {"new"}));
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        const bool written = textfile::writeLines(path, {"new"});
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (written)
            QSKIP("the file system lets this user write into a read-only folder (running as root)");
        QCOMPARE(textfile::readLines(path), std::optional<QStringList>(QStringList{"old"}));
    }
};

// No application object is created: the tests need no event loop, and the one background read uses
// a standard thread.
QTEST_APPLESS_MAIN(TextTest)
#include "tst_text.moc"
