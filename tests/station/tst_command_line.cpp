#include "station/StationCommandLine.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void parses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("headless");
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("language");

        QTest::newRow("nothing: the window in the current directory") << QStringList{} << false << false << ""
                                                                      << "";
        QTest::newRow("headless in a directory")
            << QStringList{"--headless", "--dir", "/var/lib/station/a"} << false << true << "/var/lib/station/a"
            << "";
        QTest::newRow("--dir=") << QStringList{"--dir=lab 2"} << false << false << "lab 2"
                                << "";
        QTest::newRow("English") << QStringList{"--lang", "en"} << false << false << ""
                                 << "en";
        QTest::newRow("an unknown option") << QStringList{"--bogus"} << true << false << ""
                                           << "";
        QTest::newRow("a stray argument") << QStringList{"Settings.bin"} << true << false << ""
                                          << "";
        QTest::newRow("a language we do not have") << QStringList{"--lang", "de"} << true << false << ""
                                                   << "";
        QTest::newRow("--dir without a directory") << QStringList{"--dir"} << true << false << ""
                                                   << "";
        QTest::newRow("--dir empty") << QStringList{"--dir="} << true << false << ""
                                     << "";
    }

    void parses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, refused);
        const StationOptions options = parseStationCommandLine(arguments);
        QCOMPARE(!options.error.isEmpty(), refused);
        if (refused)
            return;
        QFETCH(bool, headless);
        QFETCH(QString, directory);
        QFETCH(QString, language);
        QCOMPARE(options.headless, headless);
        QCOMPARE(options.directory, directory);
        QCOMPARE(options.language, language);
    }

    // --lang, else Station.ini's language=, else Russian.
    void languageComesFromTheCommandLineThenStationIni()
    {
        QTemporaryDir dir;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        QCOMPARE(stationLanguage(parseStationCommandLine({})), QString("ru"));
        {
            QSettings ini(QStringLiteral("Station.ini"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("language"), QStringLiteral("en"));
        }
        QCOMPARE(stationLanguage(parseStationCommandLine({})), QString("en"));
        QCOMPARE(stationLanguage(parseStationCommandLine({"--lang", "ru"})), QString("ru"));
        {
            QSettings ini(QStringLiteral("Station.ini"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("language"), QStringLiteral("klingon"));
        }
        QCOMPARE(stationLanguage(parseStationCommandLine({})), QString("ru"));
        QVERIFY(QDir::setCurrent(before));
    }

    void helpAndVersionAnswerWithoutStarting()
    {
        for (const char *option : {"--help", "--version"}) {
            QString outText, errText;
            QTextStream out(&outText), err(&errText);
            const StationOptions options = parseStationCommandLine({QLatin1String(option)});
            QCOMPARE(settleStationOptions(options, out, err), std::optional(0));
            QVERIFY(!outText.isEmpty());
            QVERIFY(errText.isEmpty());
        }
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        QCOMPARE(settleStationOptions(parseStationCommandLine({"--bogus"}), out, err), std::optional(2));
        QVERIFY(errText.contains(stationUsage()));
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"
