#include "alarms/AlarmSettings.h"

#include "support/FileNodes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

LoadedAlarmSettings loadFrom(const QTemporaryDir &dir, const QByteArray &text)
{
    const QString path = stationIniPath(dir.path());
    // A failed write ends the program: a missing file loads as the defaults without any problem,
    // which could let a test pass for the wrong reason.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    // Closing writes out the buffered text before the loader opens the same path; otherwise it
    // could read an incomplete file.
    file.close();
    return loadAlarmSettings(path);
}

} // namespace

class AlarmSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void missingFileGivesTheDefaults()
    {
        QTemporaryDir dir;
        const LoadedAlarmSettings loaded = loadAlarmSettings(stationIniPath(dir.path()));
        QVERIFY(loaded.problems.isEmpty());
        const AlarmSettings &settings = loaded.settings;
        for (AlarmKind kind : AllAlarmKinds)
            QVERIFY(settings.isEnabled(kind));
        QCOMPARE(settings.linkLostAfter, 10min);
        QCOMPARE(settings.noMeasurementPeriods, 2.0);
        QCOMPARE(settings.resultsNotSavedAfter, 5min);
        QCOMPARE(settings.hookTimeout, 30s);
        QVERIFY(settings.alarmCommand.isEmpty());
    }

    void everyKeyIsRead()
    {
        QTemporaryDir dir;
        const LoadedAlarmSettings loaded = loadFrom(dir,
            "[other]\nx=1\n"
            "[alarms]\n"
            "link_lost=false\nno_measurement=no\nresults_not_saved=0\nmemory_overflow=off\n"
            "memory_80_percent=true\nverdict_reject=false\ninstrument_restarted=off\nverdict_final=false\ntest_ended="
            "false\n"
            "link_lost_minutes=1,5\nno_measurement_periods=3\nresults_not_saved_minutes=0\n"
            "hook_timeout_seconds=2.5\n"
            "alarm_command=/opt/lab/alarm mail, --to, \"lab, night shift\", $(reboot)\n");
        QCOMPARE(loaded.problems, QStringList());
        const AlarmSettings &settings = loaded.settings;
        for (AlarmKind kind : AllAlarmKinds)
            QCOMPARE(settings.isEnabled(kind), kind == AlarmKind::MemoryNearlyFull);
        QCOMPARE(settings.linkLostAfter, 90s);
        QCOMPARE(settings.noMeasurementPeriods, 3.0);
        QCOMPARE(settings.resultsNotSavedAfter, 0ms);
        QCOMPARE(settings.hookTimeout, 2500ms);
        QCOMPARE(settings.alarmCommand, (QStringList{"/opt/lab/alarm mail", "--to", "lab, night shift", "$(reboot)"}));
    }

    void badValuesAreReportedAndTheDefaultUsed_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("message");
        // Each row breaks one key only. The message is compared in full: it names the key, quotes
        // the value where that helps and tells which default is used.
        QTest::newRow("not a number") << QByteArray("link_lost_minutes=ten")
                                      << "Station.ini, [alarms] link_lost_minutes: «ten» не число; используется 10.";
        QTest::newRow("negative") << QByteArray("results_not_saved_minutes=-5")
                                  << "Station.ini, [alarms] results_not_saved_minutes: -5 меньше нуля; используется 5.";
        // Infinity is a valid floating-point value, but no millisecond count can hold it, so it is
        // reported like text that is no number.
        QTest::newRow("not finite") << QByteArray("link_lost_minutes=inf")
                                    << "Station.ini, [alarms] link_lost_minutes: «inf» не число; используется 10.";
        // The value is finite but above the limit of 525600 minutes, which is 365 days. The
        // message repeats it as written, 1e12.
        QTest::newRow("too large") << QByteArray("link_lost_minutes=1e12")
                                   << "Station.ini, [alarms] link_lost_minutes: 1e12 больше 525600; используется 10.";
        QTest::newRow("zero periods")
            << QByteArray("no_measurement_periods=0")
            << "Station.ini, [alarms] no_measurement_periods: должно быть больше нуля; используется 2.";
        QTest::newRow("zero timeout")
            << QByteArray("hook_timeout_seconds=0")
            << "Station.ini, [alarms] hook_timeout_seconds: должно быть больше нуля; используется 30.";
        QTest::newRow("empty number") << QByteArray("hook_timeout_seconds=")
                                      << "Station.ini, [alarms] hook_timeout_seconds: «» не число; используется 30.";
        QTest::newRow("not a switch") << QByteArray("link_lost=maybe")
                                      << "Station.ini, [alarms] link_lost: «maybe» не «true» и не «false»; "
                                         "используется true.";
        // One letter short of a real key: without a message such a slip would silently leave the
        // default in force.
        QTest::newRow("unknown key") << QByteArray("link_lost_minute=3")
                                     << "Station.ini, [alarms] link_lost_minute: неизвестный ключ; не используется.";
        // The list starts with a comma, so its first item, the program, is empty. The whole
        // command is dropped; the next item must not move up into its place.
        QTest::newRow("no program") << QByteArray("alarm_command=, --to, lab")
                                    << "Station.ini, [alarms] alarm_command: нет имени программы; команда "
                                       "оповещения не запускается.";
    }
    void badValuesAreReportedAndTheDefaultUsed()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const LoadedAlarmSettings loaded = loadFrom(dir, "[alarms]\n" + line + "\n");
        // Exactly one message: a bad value must not bring further complaints about keys that are
        // simply absent.
        QCOMPARE(loaded.problems, QStringList{message});
        const AlarmSettings defaults;
        const AlarmSettings &settings = loaded.settings;
        // Every setting is compared, not just the broken one, so a bad line cannot disturb its
        // neighbours unnoticed.
        QCOMPARE(settings.enabled, defaults.enabled);
        QCOMPARE(settings.linkLostAfter, defaults.linkLostAfter);
        QCOMPARE(settings.noMeasurementPeriods, defaults.noMeasurementPeriods);
        QCOMPARE(settings.resultsNotSavedAfter, defaults.resultsNotSavedAfter);
        QCOMPARE(settings.hookTimeout, defaults.hookTimeout);
        QVERIFY(settings.alarmCommand.isEmpty());
    }

    // Written above any section, as it is easy to do, the key would do nothing.
    void keysOutsideTheSectionAreReported()
    {
        QTemporaryDir dir;
        const LoadedAlarmSettings loaded = loadFrom(dir, "alarm_command=/usr/local/bin/alarm\n[alarms]\n");
        // Here the message starts with the file alone, because the key belongs to no section.
        QCOMPARE(loaded.problems,
            QStringList{"Station.ini: ключ alarm_command стоит вне раздела [alarms]; не используется."});
        QVERIFY(loaded.settings.alarmCommand.isEmpty());
    }

    // INI takes an unquoted ";" for the start of a comment: the command was cut there
    // without a word. It is said, with the command as it is taken; quoted, it is kept.
    void semicolonCuttingTheCommandIsReported()
    {
        QTemporaryDir dir;
        const LoadedAlarmSettings cut =
            loadFrom(dir, "[alarms]\nalarm_command=/usr/local/bin/notify, --text=a;b, --to, lab\n");
        QCOMPARE(cut.settings.alarmCommand, (QStringList{"/usr/local/bin/notify", "--text=a"}));
        QCOMPARE(cut.problems,
            QStringList{"Station.ini, [alarms] alarm_command: «;» без кавычек начинает комментарий, и всё после "
                        "него («b, --to, lab») не часть команды; команда: «/usr/local/bin/notify, --text=a». Если «;» "
                        "нужна в команде, возьмите значение в двойные кавычки."});
        const LoadedAlarmSettings quoted =
            loadFrom(dir, "[alarms]\nalarm_command=/usr/local/bin/notify, \"--text=a;b\", --to, lab\n");
        QCOMPARE(quoted.settings.alarmCommand, (QStringList{"/usr/local/bin/notify", "--text=a;b", "--to", "lab"}));
        QVERIFY(quoted.problems.isEmpty());
    }

    // Station.ini that is a FIFO or a device is read by nobody: the defaults, and why.
    void notAFileGivesTheDefaults()
    {
        QTemporaryDir dir;
        const QString path = stationIniPath(dir.path());
        const filenodes::Made made = filenodes::make("fifo", path);
        if (made == filenodes::Made::NotHere)
            QSKIP(qPrintable(filenodes::notHereReason("fifo")));
        QCOMPARE(made, filenodes::Made::Yes);
        const LoadedAlarmSettings loaded = loadAlarmSettings(path);
        QCOMPARE(loaded.settings, AlarmSettings());
        QCOMPARE(loaded.problems.size(), 1);
        QVERIFY2(loaded.problems.front().startsWith("«" + path + "» не прочитан: это канал FIFO"),
            qPrintable(loaded.problems.front()));
        QVERIFY(!saveAlarmThresholds(path, AlarmSettings()));
        QCOMPARE(filenodes::kindAt(path), QStringLiteral("fifo"));
    }

    void emptyCommandMeansNoHook()
    {
        QTemporaryDir dir;
        // An empty value is the plain way to have no command, unlike an empty number, which is
        // reported.
        const LoadedAlarmSettings loaded = loadFrom(dir, "[alarms]\nalarm_command=\n");
        QVERIFY(loaded.problems.isEmpty());
        QVERIFY(loaded.settings.alarmCommand.isEmpty());
    }
};

QTEST_GUILESS_MAIN(AlarmSettingsTest)
#include "tst_alarm_settings.moc"
