#include "link/FixedPoint.h"
#include "link/TextFile.h"

#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

class TextTest : public QObject {
    Q_OBJECT

private slots:
    void fixedPoint_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("significant");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");

        QTest::newRow("one decimal, comma") << 12.3456 << 1 << 10 << "ru_RU"
                                            << "12,3";
        QTest::newRow("three decimals, point") << 12.3456 << 3 << 10 << "C"
                                               << "12.346";
        QTest::newRow("no decimals") << 12.5 << 0 << 10 << "C"
                                     << "13";
        QTest::newRow("pads zeros") << 625.0 << 3 << 10 << "ru_RU"
                                    << "625,000";
        QTest::newRow("half up after 10 digits") << 0.12345678949 << 9 << 10 << "C"
                                                 << "0.123456790";
        QTest::newRow("10 digits cut before decimals") << 1234567.89151 << 4 << 10 << "C"
                                                       << "1234567.8920";
        QTest::newRow("carry into new digit") << 9.9996 << 3 << 10 << "C"
                                              << "10.000";
        QTest::newRow("negative") << -3.14159 << 2 << 10 << "ru_RU"
                                  << "-3,14";
        QTest::newRow("negative rounds to zero") << -0.0004 << 3 << 10 << "C"
                                                 << "0.000";
        QTest::newRow("zero") << 0.0 << 1 << 10 << "C"
                              << "0.0";
        QTest::newRow("small value") << 0.00012 << 5 << 10 << "C"
                                     << "0.00012";
        QTest::newRow("no group separators") << 1234567.0 << 1 << 10 << "ru_RU"
                                             << "1234567,0";
        QTest::newRow("ten integer digits stay fixed") << 9999999999.0 << 1 << 10 << "C"
                                                       << "9999999999.0";
        QTest::newRow("eleven integer digits go exponent") << 12345678901.0 << 1 << 10 << "C"
                                                           << "1.234567890E+10";
        QTest::newRow("days, 15 digits") << 1.5 << 8 << 15 << "ru_RU"
                                         << "1,50000000";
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
        QCOMPARE(bytes.size(), text.size());
        QCOMPARE(quint8(bytes.at(0)), quint8(0xD1)); // С
        QCOMPARE(textfile::fromWindows1251(bytes), text);
    }

    // Every byte reads as the code page's converter reads it, in any company.
    void windows1251DecodesAsTheConverter()
    {
        QByteArray bytes;
        for (int round = 0; round < 3; ++round)
            for (int b = 255; b >= 0; --b)
                bytes.append(char(b)).append(char((b * 7 + round) & 0xFF));
        QStringDecoder converter("windows-1251");
        QCOMPARE(textfile::fromWindows1251(bytes), converter.decode(bytes));
        QCOMPARE(textfile::fromWindows1251(QByteArray()), QString());
    }

    void unmappableCharacterBecomesQuestionMark()
    {
        QCOMPARE(textfile::toWindows1251(QStringLiteral("a€b✓c")),
            QByteArray("a\x88"
                       "b?c"));
        QCOMPARE(textfile::toWindows1251(QStringLiteral("中")), QByteArray("?"));
    }

    void splitLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("crlf") << "a\r\nb\r\n" << QStringList{"a", "b"};
        QTest::newRow("lf only") << "a\nb\n" << QStringList{"a", "b"};
        QTest::newRow("cr only") << "a\rb\r" << QStringList{"a", "b"};
        QTest::newRow("no final end") << "a\r\nb" << QStringList{"a", "b"};
        QTest::newRow("empty lines kept") << "\r\n\r\nx\n\n" << QStringList{"", "", "x", ""};
        QTest::newRow("lf cr is two ends") << "a\n\rb" << QStringList{"a", "", "b"};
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

QTEST_APPLESS_MAIN(TextTest)
#include "tst_text.moc"
