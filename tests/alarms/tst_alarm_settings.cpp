#include "alarms/AlarmSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

LoadedAlarmSettings loadFrom(const QTemporaryDir &dir, const QByteArray &text)
{
    const QString path = stationIniPath(dir.path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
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
            "memory_80_percent=true\nverdict_reject=false\nverdict_final=false\ntest_ended=false\n"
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
        QTest::newRow("not a number") << QByteArray("link_lost_minutes=ten")
                                      << "Station.ini, [alarms] link_lost_minutes: «ten» не число; используется 10.";
        QTest::newRow("negative") << QByteArray("results_not_saved_minutes=-5")
                                  << "Station.ini, [alarms] results_not_saved_minutes: -5 меньше нуля; используется 5.";
        QTest::newRow("not finite") << QByteArray("link_lost_minutes=inf")
                                    << "Station.ini, [alarms] link_lost_minutes: «inf» не число; используется 10.";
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
        QTest::newRow("unknown key") << QByteArray("link_lost_minute=3")
                                     << "Station.ini, [alarms] link_lost_minute: неизвестный ключ; не используется.";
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
        QCOMPARE(loaded.problems, QStringList{message});
        const AlarmSettings defaults;
        const AlarmSettings &settings = loaded.settings;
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
        QCOMPARE(loaded.problems,
            QStringList{"Station.ini: ключ alarm_command стоит вне раздела [alarms]; не используется."});
        QVERIFY(loaded.settings.alarmCommand.isEmpty());
    }

    void emptyCommandMeansNoHook()
    {
        QTemporaryDir dir;
        const LoadedAlarmSettings loaded = loadFrom(dir, "[alarms]\nalarm_command=\n");
        QVERIFY(loaded.problems.isEmpty());
        QVERIFY(loaded.settings.alarmCommand.isEmpty());
    }
};

QTEST_GUILESS_MAIN(AlarmSettingsTest)
#include "tst_alarm_settings.moc"
