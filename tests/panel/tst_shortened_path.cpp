#include "panel/ShortenedPath.h"

#include <QTest>

namespace {

// 6 pixels a character: within 224 pixels, 37 characters fit.
int narrowFont(const QString &text)
{
    return int(text.size()) * 6;
}

} // namespace

class ShortenedPathTest : public QObject {
    Q_OBJECT

private slots:
    void fit_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<QString>("shown");

        const QString longRootName = QStringLiteral("C:\\self-discharge-results-of-cell-42.txt");
        const QString longName = QStringLiteral("self-discharge-results-of-cell-42.txt");

        QTest::newRow("empty") << QString() << 224 << QString();
        QTest::newRow("fits whole") << QStringLiteral("C:\\data\\cell.txt") << 224
                                    << QStringLiteral("C:\\data\\cell.txt");
        QTest::newRow("exactly the limit") << QString(37, u'x') << 224 << QString(37, u'x');
        QTest::newRow("long path on a drive")
            << QStringLiteral("C:\\Documents and Settings\\operator\\results\\cell-42.txt") << 224
            << QStringLiteral("C:\\ ...\\cell-42.txt");
        QTest::newRow("long name in a drive's root, cut")
            << longRootName << 224 << longRootName.left(34) + QStringLiteral("...");
        QTest::newRow("long path and long name, cut") << QStringLiteral("D:\\measurements\\2024\\") +
                longName << 224 << (QStringLiteral("D:\\ ...\\") + longName).left(34) + QStringLiteral("...");
        // A leading backslash is never taken for the name's: the whole path is the name.
        QTest::newRow("first character never searched") << QStringLiteral("\\") +
                longName << 224 << (QStringLiteral("\\se ...\\\\") + longName).left(34) + QStringLiteral("...");
        QTest::newRow("slash path") << QStringLiteral("/home/operator/measurements/2024/cell-42.txt") << 224
                                    << QStringLiteral("/ho .../cell-42.txt");
        QTest::newRow("slash path in the root, cut") << QStringLiteral("/") +
                longName << 224 << (QStringLiteral("/") + longName).left(34) + QStringLiteral("...");
        QTest::newRow("nothing fits") << QStringLiteral("C:\\dir\\file.txt") << 0 << QStringLiteral("...");
    }

    void fit()
    {
        QFETCH(QString, path);
        QFETCH(int, maxWidth);
        QFETCH(QString, shown);
        QCOMPARE(shortenPathToWidth(path, maxWidth, narrowFont), shown);
    }
};

QTEST_GUILESS_MAIN(ShortenedPathTest)
#include "tst_shortened_path.moc"
