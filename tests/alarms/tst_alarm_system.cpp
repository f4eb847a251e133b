#include "alarms/AlarmSystem.h"
#include "support/ShellScripts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Station.ini, the checks, the hook and the journal's lines together.
class AlarmSystemTest : public QObject {
    Q_OBJECT

private slots:
    void journalHearsEverything()
    {
        SKIP_WITHOUT_SHELL_SCRIPTS();
        QTemporaryDir dir;
        QFile script(dir.filePath(QStringLiteral("alarm.sh")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"$STATION_ALARM_EVENT $STATION_ALARM_KIND $STATION_OBJECT\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile ini(dir.filePath(QStringLiteral("Station.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[alarms]\nalarm_command=./alarm.sh\nlink_lost_minutes=-1\n");
        ini.close();

        StationSnapshot snapshot;
        snapshot.linkAlive = true;
        snapshot.instrumentHeard = true;
        snapshot.memoryNearlyFull = true;
        snapshot.objectName = QStringLiteral("АКБ-7");
        AlarmSystem alarms(dir.path(), [&] { return snapshot; });
        QStringList journal;
        connect(&alarms, &AlarmSystem::journalLine, this, [&](const QString &line) { journal.append(line); });
        QCOMPARE(alarms.settings().linkLostAfter, AlarmSettings::DefaultLinkLostAfter);

        alarms.start();
        QCOMPARE(journal.size(), 2);
        QCOMPARE(
            journal[0], QStringLiteral("Station.ini, [alarms] link_lost_minutes: -1 меньше нуля; используется 10."));
        QCOMPARE(journal[1],
            QStringLiteral("тревога start memory_80_percent: Память записей прибора заполнена более чем на 80 %"));
        QTRY_COMPARE_WITH_TIMEOUT(journal.size(), 3, 20000);
        QCOMPARE(journal[2],
            QStringLiteral("Команда оповещения (start memory_80_percent) вывела: start "
                           "memory_80_percent АКБ-7"));

        alarms.service().acknowledge(AlarmKind::MemoryNearlyFull);
        QTRY_COMPARE_WITH_TIMEOUT(journal.size(), 5, 20000);
        QVERIFY(journal[3].startsWith(QStringLiteral("тревога ack memory_80_percent: ")));
        QVERIFY(journal[4].endsWith(QStringLiteral("вывела: ack memory_80_percent АКБ-7")));
    }

    void longOutputIsMarkedCut()
    {
        HookRun run;
        run.event.kind = AlarmKind::TestEnded;
        run.output = QStringLiteral("x\n");
        run.outputBytes = 2;
        QCOMPARE(hookOutputLine(run), QStringLiteral("Команда оповещения (start test_ended) вывела: x"));
        run.outputBytes = 5000000;
        QCOMPARE(hookOutputLine(run),
            QStringLiteral("Команда оповещения (start test_ended) вывела: x … (показано начало, всего байт: 5000000)"));
        run.output = QStringLiteral("\n");
        run.outputBytes = 1;
        QVERIFY(hookOutputLine(run).isEmpty());
    }

    // A chatty command added a line of 66,309 characters to the journal at each event:
    // now its first lines, never more than a page, and the byte count.
    void chattyOutputIsCutToItsFirstLines_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("shown");
        QString many;
        for (int i = 1; i <= 100; ++i)
            many += QStringLiteral("строка %1\n").arg(i);
        QStringList first;
        for (int i = 1; i <= HookOutputLines; ++i)
            first << QStringLiteral("строка %1").arg(i);
        QTest::newRow("many lines") << many << first.join(u'\n');
        const QString oneLong(AlarmHook::OutputLimit, u'x');
        QTest::newRow("one long line") << oneLong << oneLong.left(HookOutputCharacters);
    }

    void chattyOutputIsCutToItsFirstLines()
    {
        QFETCH(QString, output);
        QFETCH(QString, shown);
        HookRun run;
        run.event.kind = AlarmKind::TestEnded;
        run.output = output;
        run.outputBytes = output.toUtf8().size();
        QCOMPARE(hookOutputLine(run),
            QStringLiteral("Команда оповещения (start test_ended) вывела: %1 … (показано начало, всего байт: %2)")
                .arg(shown)
                .arg(run.outputBytes));
    }
};

QTEST_GUILESS_MAIN(AlarmSystemTest)
#include "tst_alarm_system.moc"
