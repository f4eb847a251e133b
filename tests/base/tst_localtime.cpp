#include "base/Colour.h"
#include "base/LocalTimeText.h"

#include <QTest>

class LocalTimeTest : public QObject {
    Q_OBJECT

private slots:
    void longTimeHasSecondsAndNoZone_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("russian") << "ru_RU"
                                 << "07:05:09";
        QTest::newRow("english") << "en_US"
                                 << "7:05:09 AM";
    }

    void longTimeHasSecondsAndNoZone()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QCOMPARE(longTimeText(QTime(7, 5, 9), QLocale(locale)), text);
    }

    void shortDateFollowsTheLocale()
    {
        QCOMPARE(shortDateText(QDate(2026, 12, 15), QLocale("ru_RU")), QStringLiteral("15.12.2026"));
    }

    void coloursKeepRedInTheLowestByte()
    {
        QVERIFY((rgbFromBgr(65280) == Rgb{0, 255, 0}));
        QVERIFY((rgbFromBgr(0x123456) == Rgb{0x56, 0x34, 0x12}));
        QCOMPARE(bgrFromRgb({128, 128, 128}), 8421504u);
    }
};

QTEST_APPLESS_MAIN(LocalTimeTest)
#include "tst_localtime.moc"
