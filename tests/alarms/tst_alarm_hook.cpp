#include "alarms/AlarmHook.h"
#include "support/ShellScripts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

constexpr quint16 InstrumentPort = 5003;

namespace {

const QDateTime Started = QDateTime(QDate(2024, 3, 1), QTime(8, 0, 5), Qt::UTC);

// startedAt stays fixed while time moves, so several phases describe one alarm. The offset also
// lets a test tell its events apart.
AlarmEvent linkLost(AlarmPhase phase, int secondsLater = 0)
{
    AlarmEvent event;
    event.kind = AlarmKind::LinkLost;
    event.phase = phase;
    event.time = Started.addSecs(secondsLater);
    event.startedAt = Started;
    event.text = QStringLiteral("Нет связи с прибором дольше 10 мин");
    event.objectName = QStringLiteral("АКБ-7 «ночная»");
    return event;
}

// A station directory with hook scripts in it.
class HookFixture {
public:
    HookFixture() { QVERIFY(dir.isValid()); }

    QString script(const QString &name, const QByteArray &body, bool executable = true)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        // QVERIFY cannot be used here because it returns without a value, and this method must
        // return a path.
        if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n" + body) < 0)
            qFatal("cannot write %s", qPrintable(path));
        // Closed before anything runs it: the system refuses to execute a file that is still open
        // for writing.
        file.close();
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            permissions |= QFile::ExeOwner;
        file.setPermissions(permissions);
        return path;
    }

    void write(const QString &name, const QByteArray &text)
    {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QByteArray read(const QString &name) const
    {
        QFile file(dir.filePath(name));
        // A missing file reads as empty, so a test can poll for a file its script has yet to
        // create.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The hook, with every run and report collected.
    AlarmHook &hook(const QStringList &command, std::chrono::milliseconds timeout = 30s,
        int queueLimit = AlarmHook::DefaultQueueLimit)
    {
        // A second call replaces the hook but keeps the lists, which go on growing.
        m_hook = std::make_unique<AlarmHook>(command, timeout, dir.path(), nullptr, queueLimit);
        QObject::connect(m_hook.get(), &AlarmHook::finished, [this](const HookRun &run) { runs.append(run); });
        QObject::connect(m_hook.get(), &AlarmHook::problem, [this](const QString &text) { problems.append(text); });
        QObject::connect(m_hook.get(), &AlarmHook::recovered, [this](const QString &text) { recoveries.append(text); });
        return *m_hook;
    }
    void dropHook() { m_hook.reset(); }

    QTemporaryDir dir;
    QList<HookRun> runs;
    QStringList problems;
    QStringList recoveries;

private:
    // Declared last, so it is destroyed first, while the lists its signals append to and the
    // directory still exist.
    std::unique_ptr<AlarmHook> m_hook;
};

// Parses KEY=value lines, splitting at the first equals sign so that a value may contain more of
// them. A repeated key joins its values with a bar: two ARG lines "a" and "b" become "a|b".
QMap<QString, QString> lines(const QByteArray &text)
{
    QMap<QString, QString> result;
    for (const QString &line : QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(u'=');
        const QString key = line.left(equals);
        result[key] = result.contains(key) ? result[key] + u'|' + line.mid(equals + 1) : line.mid(equals + 1);
    }
    return result;
}

bool processGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // A killed process nobody has reaped yet is gone all the same.
    const QByteArray text = stat.readAll();
    // The state letter follows the process name, which stands in parentheses and may itself
    // contain spaces or parentheses; hence the search from the end. In "12 (sleep) Z 1" the offset
    // of 2 skips ") " and lands on Z.
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

} // namespace

class AlarmHookTest : public QObject {
    Q_OBJECT

private slots:
    void runsOncePerEventWithTheEventInItsEnvironment()
    {
        SKIP_WITHOUT_SHELL_SCRIPTS();
        HookFixture station;
        const QString script = station.script(QStringLiteral("alarm.sh"),
            "n=$(ls runs | wc -l)\n"
            "{ env | grep '^STATION_'; printf 'ARG=%s\\n' \"$@\"; printf 'PWD=%s\\n' \"$(pwd)\"; } > runs/$n\n"
            "echo \"printed for $STATION_ALARM_EVENT\"\n");
        QVERIFY(QDir(station.dir.path()).mkdir(QStringLiteral("runs")));
        AlarmHook &hook = station.hook({script, QStringLiteral("$(touch pwned); x"), QStringLiteral("two words")});

        hook.post(linkLost(AlarmPhase::Start));
        hook.post(linkLost(AlarmPhase::Acknowledge, 60));
        hook.post(linkLost(AlarmPhase::End, 120));
        QTRY_COMPARE_WITH_TIMEOUT(station.runs.size(), 3, 20000);

        const QStringList phases{"start", "ack", "end"};
        for (int n = 0; n < 3; ++n) {
            const auto seen = lines(station.read(QStringLiteral("runs/%1").arg(n)));
            QCOMPARE(seen["STATION_ALARM_KIND"], "link_lost");
            QCOMPARE(seen["STATION_ALARM_EVENT"], phases[n]);
            QCOMPARE(seen["STATION_ALARM_SEVERITY"], "fault");
            QCOMPARE(seen["STATION_ALARM_TEXT"], "Нет связи с прибором дольше 10 мин");
            QCOMPARE(seen["STATION_ALARM_TIME"], Started.addSecs(60 * n).toString(Qt::ISODate));
            QCOMPARE(seen["STATION_ALARM_STARTED"], "2024-03-01T08:00:05Z");
            QCOMPARE(seen["STATION_OBJECT"], "АКБ-7 «ночная»");
            QCOMPARE(seen["STATION_DIR"], station.dir.path());
            // Each argument arrives whole and untouched: no shell saw it.
            QCOMPARE(seen["ARG"], "$(touch pwned); x|two words");
            QCOMPARE(seen["PWD"], station.dir.path());

            const HookRun &run = station.runs[n];
            QCOMPARE(run.outcome, HookRun::Outcome::Succeeded);
            QCOMPARE(run.event.phase, AlarmPhase(n));
            QCOMPARE(run.output, QStringLiteral("printed for %1\n").arg(phases[n]));
            QVERIFY(run.error.isEmpty());
        }
        QVERIFY(!QFile::exists(station.dir.filePath(QStringLiteral("pwned"))));
        QVERIFY(station.problems.isEmpty());
    }

    void commandThatCannotStartIsReportedOnce_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "missing.sh"
                                 << "файл не найден";
        QTest::newRow("not executable") << "plain.sh"
                                        << "нет права на выполнение";
        QTest::newRow("a directory") << "runs/"
                                     << "нет права на выполнение";
        QTest::newRow("not in PATH") << "no-such-station-alarm-program"
                                     << "программа не найдена в PATH";
    }
    void commandThatCannotStartIsReportedOnce()
    {
        SKIP_WITHOUT_SHELL_SCRIPTS();
        QFETCH(QString, program);
        QFETCH(QString, reason);
        HookFixture station;
        station.script(QStringLiteral("plain.sh"), "exit 0\n", false);
        QDir(station.dir.path()).mkdir(QStringLiteral("runs"));
        const QString command = program.contains(u'.') || program.endsWith(u'/') ? "./" + program : program;
        AlarmHook &hook = station.hook({command});
        for (int n = 0; n < 3; ++n)
            hook.post(linkLost(AlarmPhase::Start, n));
        QTRY_COMPARE_WITH_TIMEOUT(station.runs.size(), 3, 20000);
        for (const HookRun &run : std::as_const(station.runs)) {
            QCOMPARE(run.outcome, HookRun::Outcome::FailedToStart);
            QVERIFY2(run.error.endsWith(reason), qPrintable(run.error));
        }
        QCOMPARE(station.problems.size(), 1);
        QVERIFY2(station.problems.front().contains(reason), qPrintable(station.problems.front()));
        QVERIFY(!hook.isRunning());
    }

    // A hang costs the station nothing: post() returns at once, the timeout kills
    // the command with whatever it started, and the next event runs.
    void hangingCommandIsKilledAtItsTimeout()
    {
        SKIP_WITHOUT_SHELL_SCRIPTS();
        HookFixture station;
        const QString script =
            station.script(QStringLiteral("hang.sh"), "sleep 300 &\necho $! >> children\necho waiting\nwait\n");
        AlarmHook &hook = station.hook({script}, 300ms);
        hook.post(linkLost(AlarmPhase::Start));
        hook.post(linkLost(AlarmPhase::End, 1));
        QVERIFY(hook.isRunning());
        QVERIFY(station.runs.isEmpty());
        QCOMPARE(hook.queued(), 1);

        QTRY_COMPARE_WITH_TIMEOUT(station.runs.size(), 2, 20000);
        for (const HookRun &run : std::as_const(station.runs)) {
            QCOMPARE(run.outcome, HookRun::Outcome::TimedOut);
            QCOMPARE(run.output, QStringLiteral("waiting\n"));
        }
        QCOMPARE(station.problems.size(), 1);
        QVERIFY2(station.problems.front().contains(QStringLiteral("не закончила работу за")),
            qPrintable(station.problems.front()));
        const QList<QByteArray> children = station.read(QStringLiteral("children")).split('\n');
        QCOMPARE(children.size(), 3);
        for (const QByteArray &child : children.mid(0, 2))
            QTRY_VERIFY_WITH_TIMEOUT(processGone(child.toLongLong()), 10000);
    }

    // Children that left the command's process group (setsid, a job of their own)
    // or lost their parent (a double fork) survived the timeout's kill. Now the
    // timeout, and the station closing, end all of them.
    void everythingTheCommandStartedEnds_data()
    {
        QTest::addColumn<bool>("byTimeout"); // else: the station closes
        QTest::newRow("at the timeout") << true;
        QTest::newRow("when the station closes") << false;
    }

    void everythingTheCommandStartedEnds()
    {
        SKIP_WITHOUT_SHELL_SCRIPTS();
        QFETCH(bool, byTimeout);
        HookFixture station;
        const QString script = station.script(QStringLiteral("spawn.sh"),
            "sleep 300 &\necho $! >> children\n"
            "setsid sleep 300 &\necho $! >> children\n"
            "( setsid sh -c 'echo $$ >> children; exec sleep 300' & )\n"
            "sh -c 'set -m; sleep 300 & echo $! >> children; wait' &\n"
            "wait\n");
        AlarmHook &hook = station.hook({script}, byTimeout ? 5s : 300s);
        hook.post(linkLost(AlarmPhase::Start));
        const auto children = [&] {
            QList<qint64> pids;
            for (const QByteArray &line : station.read(QStringLiteral("children")).split('\n'))
                if (!line.trimmed().isEmpty())
                    pids << line.trimmed().toLongLong();
            return pids;
        };
        QTRY_COMPARE_WITH_TIMEOUT(children().size(), 4, 20000);
        for (const qint64 pid : children())
            QVERIFY2(!processGone(pid), "started");
        if (byTimeout) {
            QTRY_COMPARE_WITH_TIMEOUT(station.runs.size(), 1, 30000);
            QCOMPARE(station.runs.front().outcome, HookRun::Outcome::TimedOut);
        } else {
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression(QStringLiteral("Destroyed while process .* is still running")));
            station.dropHook();
        }
        for (const qint64 pid : children())
            QTRY_VERIFY2_WITH_TIMEOUT(processGone(pid), qPrintable(QString::number(pid)), 10000);
    }

    // The same on every platform, with the platform's own shell: what the command left
    // running in the background ends with it at the timeout (a process group on Linux,
    // a job object on Windows). Two simulators stand for its children: they hold their
    // addresses while they live.
    void aTimeoutEndsWhatTheCommandLeftRunning()
    {
        // Absolute with its drive: the command runs in another folder (another drive on Windows).
        const QString simulator =
            QFileInfo(QDir(qEnvironmentVariable("STATION_BINARY_DIR"))
                          .filePath(QStringLiteral("sim/instrument-sim" STATION_EXECUTABLE_SUFFIX)))
                .absoluteFilePath();
        if (!QFileInfo(simulator).isExecutable())
            QSKIP("build instrument-sim first (STATION_BINARY_DIR names the build)");
        HookFixture station;
        const QStringList addresses{QStringLiteral("127.0.97.21"), QStringLiteral("127.0.97.22")};
        const auto simulatorOn = [&](const QString &address) {
            return QStringList{simulator, QStringLiteral("--address"), address, QStringLiteral("--port"),
                QString::number(InstrumentPort)};
        };
        const QString script = writeBackgroundScript(
            station.dir.path(), QStringLiteral("leaves"), simulatorOn(addresses[0]), simulatorOn(addresses[1]));
        QVERIFY(!script.isEmpty());
        const auto held = [](const QString &address) {
            QTcpServer probe;
            return !probe.listen(QHostAddress(address), InstrumentPort);
        };
        AlarmHook &hook = station.hook({script}, 3s);
        hook.post(linkLost(AlarmPhase::Start));
        QTRY_VERIFY_WITH_TIMEOUT(held(addresses[0]) && held(addresses[1]), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(station.runs.size(), 1, 20000);
        QCOMPARE(station.runs.front().outcome, HookRun::Outcome::TimedOut);
        QTRY_VERIFY_WITH_TIMEOUT(!held(addresses[0]) && !held(addresses[1]), 10000);
    }

    void commandStillRunningWhenTheStationCloses()
    {
        SKIP_WITHOUT_SHELL_SCRIPTS();
        HookFixture station;
        const QString script = station.script(QStringLiteral("hang.sh"), "sleep 300 &\necho $! > child\nwait\n");
        AlarmHook &hook = station.hook({script});
        hook.post(linkLost(AlarmPhase::Start));
        QTRY_VERIFY_WITH_TIMEOUT(!station.read(QStringLiteral("child")).trimmed().isEmpty(), 20000);
        // Qt says so while it reaps the process the hook has just killed.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("Destroyed while process .* is still running")));
        station.dropHook();
        QTRY_VERIFY_WITH_TIMEOUT(processGone(station.read(QStringLiteral("child")).trimmed().toLongLong()), 10000);
    }

    void megabytesOfOutputAreCutAtTheLimit()
    {
        SKIP_WITHOUT_SHELL_SCRIPTS();
        HookFixture station;
        const QString script =
            station.script(QStringLiteral("chatty.sh"), "head -c 5000000 /dev/zero | tr '\\0' x\necho end >&2\n");
        AlarmHook &hook = station.hook({script});
        hook.post(linkLost(AlarmPhase::Start));
        QTRY_COMPARE_WITH_TIMEOUT(station.runs.size(), 1, 30000);
        const HookRun &run = station.runs.front();
        QCOMPARE(run.outcome, HookRun::Outcome::Succeeded);
        QCOMPARE(run.output.size(), AlarmHook::OutputLimit);
        QCOMPARE(run.output, QString(AlarmHook::OutputLimit, u'x'));
        QCOMPARE(run.outputBytes, 5000000 + 4);
        QVERIFY(run.outputTruncated());
    }

    // One report when the command starts failing, one when it works again.
    void failuresAreReportedOnceUntilARunSucceeds()
    {
        SKIP_WITHOUT_SHELL_SCRIPTS();
        HookFixture station;
        const QString script = station.script(QStringLiteral("exit.sh"), "echo trying\nexit $(cat code)\n");
        AlarmHook &hook = station.hook({script});
        auto runWith = [&](const QByteArray &code, int events) {
            station.write(QStringLiteral("code"), code);
            const qsizetype before = station.runs.size();
            for (int n = 0; n < events; ++n)
                hook.post(linkLost(AlarmPhase::Start, n));
            QTRY_COMPARE_WITH_TIMEOUT(station.runs.size(), before + events, 20000);
        };

        runWith("3", 3);
        QCOMPARE(station.runs.back().outcome, HookRun::Outcome::ExitedWithError);
        QCOMPARE(station.runs.back().exitCode, 3);
        QCOMPARE(station.runs.back().output, QStringLiteral("trying\n"));
        QCOMPARE(station.problems.size(), 1);
        QVERIFY(station.problems.front().contains(QStringLiteral("завершилась с кодом 3")));
        QVERIFY(station.recoveries.isEmpty());

        runWith("0", 2);
        QCOMPARE(station.problems.size(), 1);
        QCOMPARE(station.recoveries,
            QStringList{QStringLiteral("Команда оповещения снова выполняется успешно (неудачных запусков: 3).")});

        runWith("4", 1);
        QCOMPARE(station.problems.size(), 2);
    }

    // The queue keeps the oldest events; what does not fit is counted and reported.
    void fullQueueDropsNewEvents()
    {
        SKIP_WITHOUT_SHELL_SCRIPTS();
        HookFixture station;
        const QString script = station.script(
            QStringLiteral("slow.sh"), "while [ ! -e go ]; do sleep 0.05; done\necho $STATION_ALARM_TIME\n");
        AlarmHook &hook = station.hook({script}, 30s, 2);
        for (int n = 0; n < 5; ++n)
            hook.post(linkLost(AlarmPhase::Start, n));
        QCOMPARE(hook.queued(), 2);
        QCOMPARE(station.problems.size(), 1);
        QVERIFY(station.problems.front().contains(QStringLiteral("очередь событий заполнена")));

        station.write(QStringLiteral("go"), "");
        QTRY_COMPARE_WITH_TIMEOUT(station.runs.size(), 3, 20000);
        for (int n = 0; n < 3; ++n)
            QCOMPARE(station.runs[n].output.trimmed(), Started.addSecs(n).toString(Qt::ISODate));
        QCOMPARE(station.problems.size(), 2);
        QCOMPARE(station.problems.back(), QStringLiteral("Команде оповещения не передано событий: 2."));
    }

    void noCommandRunsNothing()
    {
        HookFixture station;
        AlarmHook &hook = station.hook({});
        QVERIFY(!hook.isConfigured());
        // With an empty command, post() neither starts nor queues anything, so callers need not
        // check isConfigured() first.
        hook.post(linkLost(AlarmPhase::Start));
        QVERIFY(!hook.isRunning());
        QCOMPARE(hook.queued(), 0);
    }
};

// The hook needs an event loop but no window, so the tests run without a display.
QTEST_GUILESS_MAIN(AlarmHookTest)
#include "tst_alarm_hook.moc"
