#include "analysis/AnalysisSettings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

// Needed for the type to be held in a QVariant, which is how addColumn and QFETCH carry a row's
// values.
Q_DECLARE_METATYPE(AnalysisSettings)
Q_DECLARE_METATYPE(AnalysisWindow)

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

void writeFile(const QString &path, const QByteArray &content)
{
    // The file is closed when this local goes out of scope, so the content is on disk before the
    // caller loads it. A failed QVERIFY here records the failure but returns from this helper
    // only, not from the calling test.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class AnalysisSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void missingFileGivesDefaults()
    {
        QTemporaryDir dir;
        const AnalysisSettings settings = AnalysisSettings::load(AnalysisSettings::pathIn(dir.path()));
        QCOMPARE(settings, AnalysisSettings());
        QCOMPARE(settings.window.mode, WindowMode::LastQuarter);
        QVERIFY(limitsProblem(settings.limits).isEmpty());
        QVERIFY(!QFile::exists(AnalysisSettings::pathIn(dir.path()))); // reading creates nothing
    }

    // Saved and loaded back unchanged, beside other groups of the same file that stay.
    void roundTripKeepsOtherGroups()
    {
        QTemporaryDir dir;
        const QString path = AnalysisSettings::pathIn(dir.path());
        QCOMPARE(path, dir.filePath(QStringLiteral("Station.ini")));
        writeFile(path, "[Other]\nKey=kept\n");

        AnalysisSettings settings;
        settings.window = {WindowMode::FromDay, 2.5};
        settings.limits = {0.75, 12.125};
        settings.showFitOnChart = true;
        settings.minimumTestDays = 2.5;
        settings.settlingHours = 6;
        QVERIFY(settings.save(path));
        QCOMPARE(AnalysisSettings::load(path), settings);

        settings.window = {WindowMode::LastHours, 36};
        settings.limits = {NaN, 3}; // as typed: not a number
        QVERIFY(settings.save(path));
        const AnalysisSettings loaded = AnalysisSettings::load(path);
        QCOMPARE(loaded, settings);
        QVERIFY(std::isnan(loaded.limits.pass));

        QSettings raw(path, QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("Other/Key")).toString(), QStringLiteral("kept"));
        QCOMPARE(raw.value(QStringLiteral("Analysis/WindowValue")).toString(), QStringLiteral("36"));
        QCOMPARE(raw.value(QStringLiteral("Analysis/MinimumTestDays")).toString(), QStringLiteral("2.5"));
        QCOMPARE(raw.value(QStringLiteral("Analysis/SettlingHours")).toString(), QStringLiteral("6"));
    }

    // A file edited by hand: what is not a number stays not a number (no verdict
    // against a limit nobody set), a comma is read as the decimal separator, an
    // unknown mode is the default one.
    void handEditedFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<AnalysisSettings>("expected");
        AnalysisSettings commaAndDays;
        commaAndDays.window = {WindowMode::LastDays, 7};
        commaAndDays.limits = {2.5, 6};
        commaAndDays.showFitOnChart = true;
        QTest::newRow("comma, days, shown")
            << QByteArray("[Analysis]\nWindow=days\nWindowValue=7\nPassLimit=2,5\nWarningLimit=6\nShowFitOnChart=1\n")
            << commaAndDays;
        AnalysisSettings garbage;
        garbage.window = {WindowMode::LastQuarter, NaN};
        garbage.limits = {NaN, NaN};
        QTest::newRow("garbage") << QByteArray("[Analysis]\nWindow=weekly\nWindowValue=abc\nPassLimit="
                                               "nan\nWarningLimit=inf\nShowFitOnChart=maybe\n")
                                 << garbage;
        AnalysisSettings partial;
        partial.limits.warning = 9;
        QTest::newRow("partial") << QByteArray("[Analysis]\nWarningLimit= 9 \n") << partial;
        AnalysisSettings times;
        times.minimumTestDays = 0.5;
        times.settlingHours = NaN;
        QTest::newRow("times") << QByteArray("[Analysis]\nMinimumTestDays=0,5\nSettlingHours=soon\n") << times;
        QTest::newRow("not an ini file") << QByteArray("\x01\x02\xff[[[=\n") << AnalysisSettings();
    }
    void handEditedFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(AnalysisSettings, expected);
        QTemporaryDir dir;
        const QString path = AnalysisSettings::pathIn(dir.path());
        writeFile(path, content);
        QCOMPARE(AnalysisSettings::load(path), expected);
    }

    // Times out of range are refused with the reason, and the analysis takes the default.
    void times_data()
    {
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("settling");
        QTest::addColumn<bool>("usable");
        QTest::newRow("defaults") << 1.0 << 0.0 << true;
        QTest::newRow("no minimum") << 0.0 << 12.0 << true;
        QTest::newRow("negative minimum") << -1.0 << 0.0 << false;
        QTest::newRow("minimum beyond a year") << 400.0 << 0.0 << false;
        QTest::newRow("settling not a number") << 1.0 << NaN << false;
        QTest::newRow("settling infinite") << 1.0 << Inf << false;
    }
    void times()
    {
        QFETCH(double, minimum);
        QFETCH(double, settling);
        QFETCH(bool, usable);
        AnalysisSettings settings;
        settings.minimumTestDays = minimum;
        settings.settlingHours = settling;
        QCOMPARE(timesProblem(settings).isEmpty(), usable);
        const SettingsFieldCheck check = checkSettingsFields(settings);
        QCOMPARE(check.minimumTestBad || check.settlingBad, !usable);
        QCOMPARE(usableMinimumTestDays(settings), check.minimumTestBad ? 1.0 : minimum);
        QCOMPARE(usableSettlingDays(settings), check.settlingBad ? 0.0 : settling / 24.0);
    }

    void unwritablePathFails()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("file")), "x");
        // A directory that cannot exist: its parent is a file.
        QVERIFY(!AnalysisSettings().save(dir.filePath(QStringLiteral("file/Station.ini"))));
    }

    void limits_data()
    {
        QTest::addColumn<double>("pass");
        QTest::addColumn<double>("warning");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<bool>("passRed");
        QTest::addColumn<bool>("warningRed");
        // An empty problem text means the limits are accepted. Equal limits and zero are allowed.
        // A wrong order marks both fields, since either could be the mistaken one, while a single
        // bad number marks just its own field; two bad numbers share one message.
        QTest::newRow("defaults") << 2.0 << 5.0 << QString() << false << false;
        QTest::newRow("equal") << 3.0 << 3.0 << QString() << false << false;
        QTest::newRow("zero") << 0.0 << 0.0 << QString() << false << false;
        QTest::newRow("wrong order") << 5.0 << 2.0 << QStringLiteral("Предел ГОДЕН больше предела ВНИМАНИЕ") << true
                                     << true;
        QTest::newRow("pass nan") << NaN << 5.0 << QStringLiteral("Предел ГОДЕН: нужно число мВ/сут не меньше нуля")
                                  << true << false;
        QTest::newRow("warning inf") << 2.0 << Inf
                                     << QStringLiteral("Предел ВНИМАНИЕ: нужно число мВ/сут не меньше нуля") << false
                                     << true;
        QTest::newRow("negative") << -1.0 << 5.0 << QStringLiteral("Предел ГОДЕН: нужно число мВ/сут не меньше нуля")
                                  << true << false;
        QTest::newRow("both bad") << -Inf << NaN
                                  << QStringLiteral("Пределы ГОДЕН и ВНИМАНИЕ: нужны числа мВ/сут не меньше нуля")
                                  << true << true;
    }
    void limits()
    {
        QFETCH(double, pass);
        QFETCH(double, warning);
        QFETCH(QString, problem);
        QFETCH(bool, passRed);
        QFETCH(bool, warningRed);
        QCOMPARE(limitsProblem({pass, warning}), problem);
        AnalysisSettings settings;
        settings.limits = {pass, warning};
        const SettingsFieldCheck check = checkSettingsFields(settings);
        QCOMPARE(check.passBad, passRed);
        QCOMPARE(check.warningBad, warningRed);
        // The window is left at its default, which is valid, so bad limits must not spill over
        // into the window's flag.
        QVERIFY(!check.windowValueBad);
    }

    void window_data()
    {
        QTest::addColumn<AnalysisWindow>("window");
        QTest::addColumn<bool>("valid");
        // LastQuarter needs no number, so even NaN passes there. Hours and days must be finite and
        // above zero, because a window of zero length holds no span; FromDay may be 0, which is
        // the start of the test.
        QTest::newRow("quarter ignores its value") << AnalysisWindow{WindowMode::LastQuarter, NaN} << true;
        QTest::newRow("hours") << AnalysisWindow{WindowMode::LastHours, 0.5} << true;
        QTest::newRow("zero hours") << AnalysisWindow{WindowMode::LastHours, 0} << false;
        QTest::newRow("days nan") << AnalysisWindow{WindowMode::LastDays, NaN} << false;
        QTest::newRow("days inf") << AnalysisWindow{WindowMode::LastDays, Inf} << false;
        QTest::newRow("from day 0") << AnalysisWindow{WindowMode::FromDay, 0} << true;
        QTest::newRow("from day -1") << AnalysisWindow{WindowMode::FromDay, -1} << false;
    }
    void window()
    {
        QFETCH(AnalysisWindow, window);
        QFETCH(bool, valid);
        QCOMPARE(windowProblem(window).isEmpty(), valid);
        AnalysisSettings settings;
        settings.window = window;
        // The flag must be the exact opposite of an empty problem text for every row.
        QCOMPARE(checkSettingsFields(settings).windowValueBad, !valid);
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value"); // NaN: refused
        // Comma and point are both accepted under the Russian locale. Grouped digits are refused
        // rather than guessed at, and 1e400 is refused because it exceeds the range of a double,
        // about 1.8e308.
        QTest::newRow("comma") << QStringLiteral("2,5") << 2.5;
        QTest::newRow("point") << QStringLiteral("2.5") << 2.5;
        QTest::newRow("integer") << QStringLiteral("12") << 12.0;
        QTest::newRow("empty") << QString() << NaN;
        QTest::newRow("word") << QStringLiteral("два") << NaN;
        QTest::newRow("grouped") << QStringLiteral("1 000") << NaN;
        QTest::newRow("nan") << QStringLiteral("nan") << NaN;
        QTest::newRow("inf") << QStringLiteral("inf") << NaN;
        QTest::newRow("huge") << QStringLiteral("1e400") << NaN;
        QTest::newRow("trailing") << QStringLiteral("2,5x") << NaN;
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        const std::optional<double> parsed = parseSettingNumber(text, QLocale(QLocale::Russian));
        if (std::isnan(value)) {
            QVERIFY(!parsed);
        } else {
            QVERIFY(parsed);
            QCOMPARE(*parsed, value);
            // What the program prints must be readable by its own parser: 2.5 goes to text and
            // back in the same locale and has to give the same number.
            QCOMPARE(parseSettingNumber(settingNumberText(value, QLocale(QLocale::Russian)), QLocale(QLocale::Russian)),
                parsed);
        }
    }
};

QTEST_GUILESS_MAIN(AnalysisSettingsTest)
#include "tst_analysis_settings.moc"
