#include "e2e/station_fixture.h"
#include "support/ShellScripts.h"

#include "InstrumentServer.h"

#include "station/AlarmFeed.h"
#include "station/EventJournal.h"
#include "station/StationWatch.h"
#include "window/AlarmDisplay.h"
#include "window/AlarmListPanel.h"
#include "window/StationWindow.h"

#include "base/TextFile.h"
#include "link/StationState.h"
#include "results/ResultsFile.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

using namespace e2e;

namespace {

constexpr int Timeout = 30000;

// A hook that writes its environment, one line a run.
const QByteArray RecordingHook =
    "#!/bin/sh\n"
    "printf '%s|%s|%s|%s|%s|%s|%s|%s\\n' \"$STATION_ALARM_EVENT\" \"$STATION_ALARM_KIND\" "
    "\"$STATION_ALARM_SEVERITY\" \"$STATION_OBJECT\" \"$STATION_DIR\" "
    "\"$STATION_ALARM_TIME\" \"$STATION_ALARM_STARTED\" \"$STATION_ALARM_TEXT\" >> hook.log\n";

bool writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner);
    return true;
}

struct RecordedRun {
    QString event;
    QString kind;
    QString severity;
    QString object;
    QString directory;
    QDateTime time;
    QDateTime started;
    QString text;
};

// The runs as one line each, for a failure's message.
QString describe(const QList<RecordedRun> &runs)
{
    QStringList lines;
    for (const RecordedRun &run : runs)
        lines << run.time.toString(Qt::ISODateWithMs) + u' ' + run.event + u' ' + run.kind + u' ' + run.text;
    return lines.join(QStringLiteral(" | "));
}

QList<RecordedRun> hookRuns(const QString &directory)
{
    QList<RecordedRun> runs;
    QFile file(QDir(directory).filePath("hook.log"));
    if (!file.open(QIODevice::ReadOnly))
        return runs;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'|');
        if (f.size() < 8)
            continue;
        runs.append({f[0], f[1], f[2], f[3], f[4], QDateTime::fromString(f[5], Qt::ISODate),
            QDateTime::fromString(f[6], Qt::ISODate), f.mid(7).join(u'|')});
    }
    return runs;
}

int count(const QList<RecordedRun> &runs, const QString &event, const QString &kind)
{
    return int(std::count_if(
        runs.cbegin(), runs.cend(), [&](const RecordedRun &run) { return run.event == event && run.kind == kind; }));
}

// The journal's lines on a stream (standard output merged with errors): the stamped ones.
QStringList stampedLines(const QString &output)
{
    static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z "));
    QStringList lines;
    for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts))
        if (stamp.match(line).hasMatch())
            lines << line;
    return lines;
}

QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// "event kind" of each alarm line in the journal, in order.
QStringList journalAlarmEvents(const QStringList &journal)
{
    static const QRegularExpression alarm(QStringLiteral(" тревога (start|ack|end) ([a-z0-9_]+): "));
    QStringList events;
    for (const QString &line : journal)
        if (const QRegularExpressionMatch match = alarm.match(line); match.hasMatch())
            events << match.captured(1) + u' ' + match.captured(2);
    return events;
}

QStringList hookEvents(const QList<RecordedRun> &runs)
{
    QStringList events;
    for (const RecordedRun &run : runs)
        events << run.event + u' ' + run.kind;
    return events;
}

// An alarm whose condition may come and go, as the monitor raises it: a start only
// while the condition is not held, an end only while it is, and an acknowledgement
// only while an alarm waits for one (once after each start). Empty when the runs of
// `kind` keep to it, else the first run that does not.
QString episodeFault(const QList<RecordedRun> &runs, const QString &kind)
{
    bool holds = false;
    bool waitsForAcknowledgement = false;
    for (const RecordedRun &run : runs) {
        if (run.kind != kind)
            continue;
        const bool fits = run.event == "start" ? !holds : run.event == "end" ? holds : waitsForAcknowledgement;
        if (!fits)
            return run.event + QStringLiteral(" out of turn at ") + run.time.toString(Qt::ISODate);
        if (run.event == "start")
            holds = waitsForAcknowledgement = true;
        else if (run.event == "end")
            holds = false;
        else
            waitsForAcknowledgement = false;
    }
    return QString();
}

} // namespace

// The alarms of an unattended test, end to end against the simulator: each fires
// once when its condition begins and within a check interval of its threshold,
// stays until acknowledged with one click, and the lab's command hears every event.
class StationAlarmsTest : public QObject {
    Q_OBJECT

    QString m_previousDir;

private slots:
    void initTestCase()
    {
        m_previousDir = QDir::currentPath();
        QLocale::setDefault(QLocale::c());
        if (stationExecutable().isEmpty() || simulatorExecutable().isEmpty())
            QFAIL("build the station and instrument-sim targets first (STATION_BINARY_DIR names the build)");
    }
    void cleanup() { QDir::setCurrent(m_previousDir); }

    // The window through a test that goes wrong in every way the instrument and the
    // disk allow: a БРАК verdict, the link lost, no new measurements, the results
    // folder gone, the instrument's memory filling and overflowing.
    void windowThroughAFailingTest()
    {
        SKIP_WITHOUT_SHELL_SCRIPTS();
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        SimOptions options = instrumentOptions("127.0.88.10");
        options.port = 0;
        options.framesPerSecond = 50;
        options.speed = 2400;
        options.instrument.measurePeriodSeconds = 60;
        // A cell that relaxes by 20 mV in hours and loses 200 mV a day beneath.
        options.instrument.battery.floorVolts = 12.58;
        options.instrument.battery.timeConstantSeconds = 7200;
        options.instrument.battery.selfDischargeVoltsPerDay = 0.2;
        InstrumentServer instrument(options);
        QVERIFY(instrument.listen());
        QVERIFY(writeFile(dir.filePath("hook.sh"), RecordingHook, true));
        QVERIFY(writeFile(dir.filePath("Station.ini"),
            "[alarms]\nalarm_command=./hook.sh\nlink_lost_minutes=0.05\nno_measurement_periods=0.1\n"
            "results_not_saved_minutes=0.05\n[Analysis]\nPassLimit=0.001\nWarningLimit=0.002\nMinimumTestDays=0\n"));
        QVERIFY(textfile::writeLines(dir.filePath("Settings.bin"), settingsLines("127.0.88.10", false)));
        StationState state;
        FakePrompts prompts;
        const std::unique_ptr<StationWindow> owned = buildStationWindow(state, prompts, instrument.port());
        StationWindow &window = *owned;
        const auto click = [&](const char *name) {
            auto *button = window.findChild<QAbstractButton *>(QLatin1String(name));
            return button && QTest::qWaitFor([button] { return button->isEnabled(); }, Timeout) &&
                (QTest::mouseClick(button, Qt::LeftButton), true);
        };
        AlarmFeed &alarms = window.watch().alarms();
        const auto entry = [&](AlarmKind kind) { return alarms.service().monitor().entry(kind); };
        const auto active = [&](AlarmKind kind) {
            const auto found = entry(kind);
            return found && found->status == AlarmStatus::Active;
        };
        AlarmListPanel &list = window.alarmDisplay().list();
        const auto acknowledge = [&](AlarmKind kind) {
            auto *button = list.findChild<QPushButton *>("AlarmAcknowledge_" + alarmKindName(kind));
            return button && (QTest::mouseClick(button, Qt::LeftButton), true);
        };

        QVERIFY(click("BConnect"));
        QVERIFY(QDir().mkpath(dir.filePath("data")));
        prompts.saveAnswers << OperatorPrompts::SaveChoice{dir.filePath("data/cell.txt"), 0};
        QVERIFY(click("ButtonSelfRezFile"));
        auto *objectName = window.findChild<QLineEdit *>("EditOBJName");
        QTRY_VERIFY_WITH_TIMEOUT(objectName->isEnabled(), Timeout);
        QTest::keyClicks(objectName, "Cell 8");
        // Hours: the test must outlast every phase below at this speed.
        window.findChild<QLineEdit *>("EditDCHSelfEndT")->setText("300");
        QVERIFY(click("ButtonSTART1"));

        // A cell losing a couple of hundred mV a day against limits of 2 µV a day: БРАК
        // once final, when the daily swing can be told apart (its checks from half a
        // day of the test on, some 40 s here).
        QTRY_VERIFY_WITH_TIMEOUT(active(AlarmKind::VerdictReject), 4 * Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(active(AlarmKind::VerdictFinal), Timeout);
        QTRY_COMPARE_WITH_TIMEOUT(count(hookRuns(dir.path()), "start", "verdict_reject"), 1, Timeout);
        QVERIFY(acknowledge(AlarmKind::VerdictReject));
        QCOMPARE(entry(AlarmKind::VerdictReject)->status, AlarmStatus::Acknowledged);

        // The link lost: the alarm three seconds after the watchdog gave it up.
        instrument.setTelemetryPaused(true);
        QTRY_VERIFY_WITH_TIMEOUT(state.linkAlive == 0, Timeout);
        const QDateTime lost = QDateTime::currentDateTimeUtc();
        QTRY_VERIFY_WITH_TIMEOUT(active(AlarmKind::LinkLost), Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(active(AlarmKind::NoMeasurement), Timeout);
        instrument.setTelemetryPaused(false);
        QTRY_COMPARE_WITH_TIMEOUT(entry(AlarmKind::LinkLost)->status, AlarmStatus::Ended, Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(entry(AlarmKind::NoMeasurement)->status == AlarmStatus::Ended, Timeout);
        QVERIFY(acknowledge(AlarmKind::LinkLost));
        QVERIFY(acknowledge(AlarmKind::NoMeasurement));
        QVERIFY(!entry(AlarmKind::LinkLost) && !entry(AlarmKind::NoMeasurement));

        // The results folder gone: saves fail, records pile up in the instrument.
        QVERIFY(QDir(dir.filePath("data")).removeRecursively());
        QTRY_VERIFY_WITH_TIMEOUT(active(AlarmKind::ResultsNotSaved), Timeout);
        // The alarm says how many measurements wait in the instrument.
        QVERIFY2(entry(AlarmKind::ResultsNotSaved)->text.contains(QStringLiteral("; измерений в памяти прибора: ")),
            qPrintable(entry(AlarmKind::ResultsNotSaved)->text));
        QTRY_VERIFY_WITH_TIMEOUT(active(AlarmKind::MemoryNearlyFull), Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(active(AlarmKind::MemoryOverflow), Timeout);
        QVERIFY(QDir().mkpath(dir.filePath("data")));
        QTRY_COMPARE_WITH_TIMEOUT(entry(AlarmKind::ResultsNotSaved)->status, AlarmStatus::Ended, Timeout);
        QTest::mouseClick(list.findChild<QPushButton *>("AlarmAcknowledgeAll"), Qt::LeftButton);
        for (AlarmKind kind : {AlarmKind::ResultsNotSaved, AlarmKind::MemoryNearlyFull, AlarmKind::MemoryOverflow})
            QVERIFY(!entry(kind) || entry(kind)->status != AlarmStatus::Active);
        // The alarms raise no box of their own; the only box is the results file's own
        // message, once for the whole time the file did not save.
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages.front().startsWith(ResultsFile::SaveFailedMessage + u'\n'));

        // The command ran once for each event the journal has, in its order (one run at
        // a time: it has caught up once it ran the journal's last), with the event in its environment.
        const auto journal = [&] {
            window.watch().journal().flush();
            return fileLines(dir.filePath("station.log"));
        };
        QTRY_COMPARE_WITH_TIMEOUT(hookEvents(hookRuns(dir.path())), journalAlarmEvents(journal()), Timeout);
        const QList<RecordedRun> runs = hookRuns(dir.path());
        for (const char *kind : {"link_lost", "results_not_saved", "memory_80_percent", "memory_overflow"}) {
            QVERIFY2(count(runs, "start", kind) == 1 && count(runs, "ack", kind) == 1,
                qPrintable(QString::fromLatin1(kind) + QStringLiteral(": ") + describe(runs)));
        }
        QVERIFY2(count(runs, "start", "verdict_reject") >= 1 && count(runs, "ack", "verdict_reject") >= 1,
            qPrintable(describe(runs)));
        for (const char *kind : {"verdict_reject", "link_lost", "no_measurement", "results_not_saved",
                 "memory_80_percent", "memory_overflow"}) {
            const QString fault = episodeFault(runs, QString::fromLatin1(kind));
            QVERIFY2(fault.isEmpty(),
                qPrintable(QString::fromLatin1(kind) + u' ' + fault + QStringLiteral(": ") + describe(runs)));
        }
        QCOMPARE(count(runs, "end", "link_lost"), 1);
        QCOMPARE(count(runs, "end", "results_not_saved"), 1);
        QVERIFY(count(runs, "start", "no_measurement") >= 1);
        for (const RecordedRun &run : runs) {
            // A memory overflow may end the test in the instrument: the good news then comes too.
            const bool news = run.kind == "test_ended" || run.kind == "verdict_final";
            QCOMPARE(run.severity, news ? QStringLiteral("info") : QStringLiteral("fault"));
            QCOMPARE(run.object, QStringLiteral("Cell 8"));
            QCOMPARE(QDir(run.directory).canonicalPath(), QDir(dir.path()).canonicalPath());
            QVERIFY(run.time.isValid() && run.time.timeSpec() == Qt::UTC);
            QVERIFY(run.started.isValid() && run.started <= run.time);
            QVERIFY(!run.text.isEmpty());
        }
        // Not before its threshold, and within a check interval of it (with room for a busy machine).
        const auto linkLost = std::find_if(runs.cbegin(), runs.cend(),
            [](const RecordedRun &run) { return run.kind == "link_lost" && run.event == "start"; });
        const qint64 afterLoss = lost.msecsTo(linkLost->started);
        QVERIFY2(afterLoss >= 3000 - 1000 && afterLoss <= 3000 + 1000 + 4000, qPrintable(QString::number(afterLoss)));

        // The journal has the same events, in the same words as standard output would.
        const QStringList lines = journal();
        // Every failed save was a line of its own (303 a minute): now one line when
        // the saves begin to fail and one when they work again.
        const QStringList notSaved =
            lines.filter(QRegularExpression(QStringLiteral(" файл результатов .* не сохраняется")));
        QCOMPARE(notSaved.size(), 1);
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral(" файл результатов .* снова сохраняется$"))).size(), 1);
        for (const char *kind : {"verdict_reject", "link_lost", "results_not_saved", "memory_overflow"}) {
            const QString name = QString::fromLatin1(kind);
            QCOMPARE(lines.filter(QRegularExpression(QStringLiteral(" тревога start %1: ").arg(kind))).size(),
                count(runs, "start", name));
            QCOMPARE(lines.filter(QRegularExpression(QStringLiteral(" тревога ack %1: ").arg(kind))).size(),
                count(runs, "ack", name));
        }
    }

    // The headless station: a test that the instrument ends by time raises the one
    // piece of good news on standard output, in the journal and through the command;
    // standard output and station.log carry the same lines.
    void headlessTestEnded()
    {
        SKIP_WITHOUT_SHELL_SCRIPTS();
        QTemporaryDir dir;
        QProcess simulator;
        simulator.setProcessChannelMode(QProcess::MergedChannels);
        simulator.start(simulatorExecutable(),
            {"--address", "127.0.88.11", "--speed", "4000", "--period", "120", "--start-test", "36000", "--rate", "50",
                "--seed", "3"});
        QVERIFY(simulator.waitForStarted(Timeout));
        QByteArray simulatorOutput;
        QTRY_VERIFY_WITH_TIMEOUT(
            (simulatorOutput += simulator.readAll()).contains("listening on 127.0.88.11"), Timeout);

        const QString results = dir.filePath("cell.txt");
        QVERIFY(textfile::writeLines(results, resultsHeader("Cell 9")));
        QVERIFY(textfile::writeLines(
            dir.filePath("Settings.bin"), settingsLines("127.0.88.11", true, results, QStringLiteral("Cell 9"))));
        QVERIFY(writeFile(dir.filePath("hook.sh"), RecordingHook, true));
        QVERIFY(writeFile(dir.filePath("Station.ini"), "[alarms]\nalarm_command=./hook.sh\n"));
        StationProcess station(dir.path());
        QVERIFY(station.start({"--headless"}));
        QString output;
        QTRY_VERIFY_WITH_TIMEOUT(count(hookRuns(dir.path()), "start", "test_ended") == 1, Timeout);
        QTRY_COMPARE_WITH_TIMEOUT(readResults(results).days.size(), 36000 / 120 + 1, Timeout);
        const QList<RecordedRun> runs = hookRuns(dir.path());
        const RecordedRun &ended = runs[int(std::find_if(runs.cbegin(), runs.cend(), [](const RecordedRun &run) {
            return run.kind == "test_ended";
        }) - runs.cbegin())];
        QCOMPARE(ended.severity, QStringLiteral("info"));
        QCOMPARE(ended.object, QStringLiteral("Cell 9"));

        station.send(SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!station.running(), Timeout);
        QCOMPARE(station.exitCode(), 0);
        // The station gone, no run can come any more: the command ran once.
        QCOMPARE(count(hookRuns(dir.path()), "start", "test_ended"), 1);
        QCOMPARE(readResults(results).days.size(), 36000 / 120 + 1);
        output += station.output();
        const QStringList printed = stampedLines(output);
        QCOMPARE(printed, fileLines(dir.filePath("station.log")));
        QCOMPARE(printed.filter(" тревога start test_ended: ").size(), 1);
        QCOMPARE(printed.filter(" измерение записано: запись ").size(), 36000 / 120 + 1);
        QCOMPARE(printed.filter(" тест завершён: файл результатов закрыт").size(), 1);
        // Ten hours: checks of the verdict at 4 and 8 h, a provisional verdict journalled.
        QVERIFY(printed.filter(QRegularExpression(" вердикт: предварительно ")).size() >= 1);
        // On the way out: the signal, then Settings.bin written.
        const auto lineEndingWith = [&printed](const QString &text, int from = 0) {
            for (int i = from; i < printed.size(); ++i)
                if (printed[i].endsWith(text))
                    return i;
            return -1;
        };
        const int signalled = lineEndingWith(QStringLiteral(" сигнал 15: станция останавливается"));
        QVERIFY(signalled >= 0);
        QVERIFY(lineEndingWith(QStringLiteral(" настройки сохранены в Settings.bin"), signalled) > signalled);
        simulator.terminate();
        simulator.waitForFinished(5000);
    }

    // A command that prints megabytes and hangs, thresholds that are no numbers, and a
    // disk that takes no more than a few kilobytes a file: the link answers every
    // frame, each problem is reported once, and the results file goes on.
    void headlessBadHookBadThresholdsFullDisk()
    {
        SKIP_WITHOUT_SHELL_SCRIPTS();
        QTemporaryDir dir;
        SimOptions options = instrumentOptions("127.0.88.12");
        options.framesPerSecond = 50;
        // Two days a measurement every 5 minutes, 40 a second: the verdict final within a
        // day of the test.
        options.speed = 12000;
        options.instrument.measurePeriodSeconds = 300;
        options.instrument.testAtPowerUpSeconds = 172800;
        options.instrument.battery.floorVolts = 12.58;
        options.instrument.battery.timeConstantSeconds = 7200;
        options.instrument.battery.selfDischargeVoltsPerDay = 0.2;
        InstrumentServer instrument(options);
        QVERIFY(instrument.listen());

        const QString results = dir.filePath("cell.txt");
        QVERIFY(textfile::writeLines(results, resultsHeader("Cell 10")));
        QVERIFY(textfile::writeLines(
            dir.filePath("Settings.bin"), settingsLines("127.0.88.12", true, results, QStringLiteral("Cell 10"))));
        QVERIFY(writeFile(
            dir.filePath("noisy.sh"), "#!/bin/sh\nhead -c 3000000 /dev/zero | tr '\\0' x\nsleep 1000\n", true));
        QVERIFY(writeFile(dir.filePath("Station.ini"),
            "[alarms]\nalarm_command=./noisy.sh\nhook_timeout_seconds=2\nlink_lost_minutes=abc\nverdict_final=false\n"
            "no_measurement_periods=-3\n[Analysis]\nPassLimit=0.001\nWarningLimit=0.002\nMinimumTestDays=0\n"));
        StationProcess station(dir.path());
        constexpr qint64 Limit = 24 * 1024;
        station.limitFileSize(Limit);
        QVERIFY(station.start({"--headless"}));

        QString output;
        QTRY_VERIFY_WITH_TIMEOUT((output += station.output()).contains("не удаётся записать"), Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(readResults(results).days.size() >= 300, Timeout * 2);
        QVERIFY(station.running());
        const InstrumentServer::WireCounts &counts = instrument.counts();
        instrument.setTelemetryPaused(true);
        QTRY_COMPARE_WITH_TIMEOUT(counts.controlFramesReceived, counts.validFramesSent, 5000);
        instrument.setTelemetryPaused(false);
        // The final БРАК's command has hung for its two seconds and been stopped.
        QTRY_VERIFY_WITH_TIMEOUT(
            (output += station.output()).contains(" не закончила работу за 2 с и остановлена"), Timeout);
        station.send(SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!station.running(), Timeout);
        output += station.output();

        const QStringList printed = stampedLines(output);
        QCOMPARE(printed.filter("link_lost_minutes: «abc» не число; используется 10.").size(), 1);
        QCOMPARE(printed.filter("no_measurement_periods: -3 меньше нуля").size(), 1);
        QCOMPARE(printed.filter(" тревога start verdict_reject: ").size(), 1);
        QCOMPARE(printed.filter(QRegularExpression("Журнал событий .* не удаётся записать")).size(), 1);
        QVERIFY(QFileInfo(dir.filePath("station.log")).size() <= Limit);
        const ResultsReading reading = readResults(results);
        QVERIFY2(reading.problem.isEmpty(), qPrintable(reading.problem));
        for (int i = 1; i < reading.days.size(); ++i)
            QVERIFY(reading.days[i] > reading.days[i - 1]);
        // The command hung: stopped and reported once; its output cut to a line of bounded length.
        QCOMPARE(printed.filter(" не закончила работу за 2 с и остановлена").size(), 1);
        const QStringList outputLines = printed.filter("Команда оповещения (start verdict_reject) вывела: ");
        QCOMPARE(outputLines.size(), 1);
        QVERIFY(outputLines[0].size() < 70 * 1024);
    }
};

QTEST_MAIN(StationAlarmsTest)
#include "tst_station_alarms.moc"
