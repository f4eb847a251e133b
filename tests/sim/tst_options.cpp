#include "SimOptions.h"

#include <QRegularExpression>
#include <QTest>

class OptionsTest : public QObject {
    Q_OBJECT

private slots:
    void defaultsMakeAPleasantDemo()
    {
        const ParsedSimOptions parsed = parseSimOptions({"instrument-sim"});
        QVERIFY2(parsed.options, qPrintable(parsed.error));
        const SimOptions &o = *parsed.options;
        QCOMPARE(o.address, QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(o.port, 5003);
        QCOMPARE(o.framesPerSecond, 10.0);
        QCOMPARE(o.speed, 1.0);
        QCOMPARE(o.instrument.measurePeriodSeconds, 60.0);
        QCOMPARE(o.instrument.battery.startVolts, 12.6);
        QCOMPARE(o.instrument.battery.floorVolts, 10.5);
        QCOMPARE(o.instrument.battery.timeConstantSeconds, 864000.0);
        QCOMPARE(o.instrument.battery.noiseVolts, 0.002);
        QVERIFY(!o.faults.any());
        QVERIFY(!o.quiet);
    }

    void everyOptionReachesItsPlace()
    {
        const ParsedSimOptions parsed = parseSimOptions({"instrument-sim", "--address", "127.0.4.2", "--port", "0",
            "--rate", "25", "--speed", "600", "--period", "5", "--start-voltage", "4.2", "--floor-voltage", "3.0",
            "--time-constant", "3600", "--noise", "0", "--self-discharge", "0.05", "--seed", "18446744073709551615",
            "--split-frames", "--split-pause", "7", "--noise-bytes", "8", "--bad-checksum-every", "5", "--drop-every",
            "30", "--stall-every", "20", "--stall-for", "4", "--quiet"});
        QVERIFY2(parsed.options, qPrintable(parsed.error));
        const SimOptions &o = *parsed.options;
        QCOMPARE(o.address, QHostAddress("127.0.4.2"));
        QCOMPARE(o.port, 0);
        QCOMPARE(o.framesPerSecond, 25.0);
        QCOMPARE(o.speed, 600.0);
        QCOMPARE(o.instrument.measurePeriodSeconds, 5.0);
        QCOMPARE(o.instrument.battery.startVolts, 4.2);
        QCOMPARE(o.instrument.battery.floorVolts, 3.0);
        QCOMPARE(o.instrument.battery.timeConstantSeconds, 3600.0);
        QCOMPARE(o.instrument.battery.noiseVolts, 0.0);
        QCOMPARE(o.instrument.battery.selfDischargeVoltsPerDay, 0.05);
        QCOMPARE(o.seed, std::numeric_limits<quint64>::max());
        QCOMPARE(o.instrument.battery.seed, o.seed);
        QVERIFY(o.faults.splitFrames);
        QCOMPARE(o.faults.splitPauseMs, 7);
        QCOMPARE(o.faults.noiseBytes, 8);
        QCOMPARE(o.faults.badChecksumEvery, 5);
        QCOMPARE(o.faults.dropEverySeconds, 30.0);
        QCOMPARE(o.faults.stallEverySeconds, 20.0);
        QCOMPARE(o.faults.stallForSeconds, 4.0);
        QVERIFY(o.quiet);
    }

    void badValuesAreNamed_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");

        QTest::newRow("port too large") << QStringList{"--port", "70000"} << "--port: \"70000\"";
        QTest::newRow("port not whole") << QStringList{"--port", "50.5"} << "--port: \"50.5\"";
        QTest::newRow("no rate") << QStringList{"--rate", "0"} << "--rate: \"0\"";
        QTest::newRow("speed not a number") << QStringList{"--speed", "fast"} << "--speed: \"fast\"";
        QTest::newRow("period below a second") << QStringList{"--period", "0.5"} << "--period: \"0.5\"";
        QTest::newRow("no time constant") << QStringList{"--time-constant", "0"} << "--time-constant: \"0\"";
        QTest::newRow("negative noise") << QStringList{"--noise", "-1"} << "--noise: \"-1\"";
        QTest::newRow("host name") << QStringList{"--address", "instrument.local"} << "--address: \"instrument.local\"";
        QTest::newRow("negative seed") << QStringList{"--seed", "-1"} << "--seed: \"-1\"";
        QTest::newRow("half a noise byte") << QStringList{"--noise-bytes", "1.5"} << "--noise-bytes: \"1.5\"";
        QTest::newRow("unknown option") << QStringList{"--turbo"} << "turbo";
        QTest::newRow("stray argument") << QStringList{"5003"} << "\"5003\"";
    }

    void badValuesAreNamed()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const ParsedSimOptions parsed = parseSimOptions(QStringList{"instrument-sim"} + arguments);
        QVERIFY(!parsed.options);
        QVERIFY(!parsed.helpRequested);
        QVERIFY2(parsed.error.contains(error), qPrintable(parsed.error));
    }

    void helpAndVersionStartNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("help");
        QTest::newRow("--help") << QStringList{"--help"} << true;
        QTest::newRow("--version") << QStringList{"--version"} << false;
        QTest::newRow("--help beside other options") << QStringList{"--speed", "600", "--help"} << true;
    }

    void helpAndVersionStartNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, help);
        const ParsedSimOptions parsed = parseSimOptions(QStringList{"instrument-sim"} + arguments);
        QVERIFY(!parsed.options);
        QCOMPARE(parsed.helpRequested, help);
        QCOMPARE(parsed.versionRequested, !help);
        QVERIFY(parsed.error.isEmpty());
    }

    // Every option the parser takes is in the usage, and nothing the usage offers is refused.
    void usageListsEveryOption()
    {
        const QString usage = simUsage();
        QVERIFY(usage.startsWith(QStringLiteral("Использование: instrument-sim")));
        const QRegularExpression optionLine(QStringLiteral("^  --([a-z-]+)"), QRegularExpression::MultilineOption);
        QStringList listed;
        for (auto match = optionLine.globalMatch(usage); match.hasNext();)
            listed += match.next().captured(1);
        QCOMPARE(listed.size(), 22);
        for (const QString &name : listed) {
            const ParsedSimOptions parsed = parseSimOptions({"instrument-sim", "--" + name});
            QVERIFY2(!parsed.error.contains(QStringLiteral("неизвестный")), qPrintable(name));
        }
        for (const QString &line : usage.split(u'\n'))
            QVERIFY2(line.size() <= 79 && !line.endsWith(u' '), qPrintable(line));
    }
};

QTEST_GUILESS_MAIN(OptionsTest)
#include "tst_options.moc"
