#include "alarms/AlarmCheckLoop.h"
#include "alarms/AlarmMonitor.h"
#include "alarms/StationSnapshot.h"
#include "link/StationState.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

// Durations are plain millisecond counts, so they add to the fixture's clock and go to addMSecs()
// without conversion.
constexpr qint64 Second = 1000;
constexpr qint64 Minute = 60 * Second;
constexpr qint64 Period = Minute;
// A fixed UTC start keeps expected times independent of the machine's clock and time zone: a check
// at 90 000 ms is stamped 08:01:30.
const QDateTime Epoch = QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC);

// A station in the middle of a test, checked once a second. Measurements arrive
// every check unless stalled.
class Station {
public:
    // The starting state is healthy: link up, test running, results file chosen. No alarm
    // condition holds, so whatever fires later comes from what the test changed.
    explicit Station(const AlarmSettings &settings = {}) : monitor(settings)
    {
        snapshot.linkAlive = true;
        snapshot.instrumentHeard = true;
        snapshot.testRunning = true;
        snapshot.measurementPeriodMs = Period;
        snapshot.resultsFileChosen = true;
        snapshot.objectName = QStringLiteral("АКБ-7");
    }

    // The millisecond count and the wall-clock time come from the same `now`, so a test can
    // predict an event's time as Epoch plus a count.
    AlarmTime time() const { return {now, Epoch.addMSecs(now)}; }

    QList<AlarmEvent> check()
    {
        // The stamp is set before the check, so flowing measurements have age zero when the
        // monitor looks. When they stall, the last stamp stays, and the no-measurement delay
        // counts from it.
        if (measurementsFlow && snapshot.testRunning)
            snapshot.lastMeasurementMs = now;
        QList<AlarmEvent> events = monitor.check(snapshot, time());
        // The history also keeps events whose return value a test throws away, so that tests can
        // count everything since construction.
        all += events;
        return events;
    }

    // Checks once a second for `ms`; the events of all those checks.
    QList<AlarmEvent> run(qint64 ms)
    {
        QList<AlarmEvent> events;
        // The clock moves before the check: run(Second) makes exactly one check, at now + 1000,
        // and the starting moment is not checked again. A span that is not in whole seconds is
        // rounded up, so run(1500) advances by 2000.
        for (qint64 end = now + ms; now < end;) {
            now += Second;
            events += check();
        }
        return events;
    }

    // Runs until the first event; the time it came, or -1 within `limit`.
    qint64 runUntilEvent(qint64 limit)
    {
        // On success `now` stays at the check that fired, so the test goes on from that moment.
        // The events themselves are found in `all`, as only the time is returned.
        for (qint64 end = now + limit; now < end;) {
            now += Second;
            if (!check().isEmpty())
                return now;
        }
        return -1;
    }

    QList<AlarmEvent> acknowledge(AlarmKind kind)
    {
        // Acknowledging neither moves the clock nor runs a check, so it carries the time of the
        // check before it.
        QList<AlarmEvent> events = monitor.acknowledge(kind, time());
        all += events;
        return events;
    }

    AlarmMonitor monitor;
    StationSnapshot snapshot;
    // When false, the stamp of the last measurement stays put while the test still counts as
    // running.
    bool measurementsFlow = true;
    qint64 now = 0;
    QList<AlarmEvent> all;
};

// One way to raise an alarm and to take its cause away again. `set` only changes the fixture's
// inputs; the monitor learns of it at the next check.
struct Scenario {
    const char *name;
    AlarmKind kind;
    qint64 delay; // from the change that begins the condition to the alarm
    std::function<void(Station &, bool)> set; // true: the condition begins; false: it is gone
};

const QList<Scenario> &scenarios()
{
    static const QList<Scenario> all{
        {"link lost", AlarmKind::LinkLost, 10 * Minute, [](Station &s, bool on) { s.snapshot.linkAlive = !on; }},
        {"no measurement", AlarmKind::NoMeasurement, 2 * Period, [](Station &s, bool on) { s.measurementsFlow = !on; }},
        {"results not saved", AlarmKind::ResultsNotSaved, 5 * Minute,
            [](Station &s, bool on) { s.snapshot.resultsSaveFailing = on; }},
        {"memory overflow", AlarmKind::MemoryOverflow, 0, [](Station &s, bool on) { s.snapshot.memoryOverflow = on; }},
        {"buffer overflow", AlarmKind::MemoryOverflow, 0, [](Station &s, bool on) { s.snapshot.bufferOverflow = on; }},
        {"memory 80 %", AlarmKind::MemoryNearlyFull, 0, [](Station &s, bool on) { s.snapshot.memoryNearlyFull = on; }},
        // A БРАК fires once it is final; a final verdict of any kind is news of its own.
        {"verdict БРАК", AlarmKind::VerdictReject, 0,
            [](Station &s, bool on) {
                s.snapshot.verdict = on ? Verdict::Fail : Verdict::Warning;
                s.snapshot.verdictFinal = on;
            }},
        {"final verdict", AlarmKind::VerdictFinal, 0,
            [](Station &s, bool on) {
                s.snapshot.verdict = Verdict::Pass;
                s.snapshot.verdictFinal = on;
            }},
        {"test ended", AlarmKind::TestEnded, 0, [](Station &s, bool on) { s.snapshot.testRunning = !on; }},
    };
    return all;
}

// Comparing the phases alone checks the number and the order of events in one step.
QList<AlarmPhase> phases(const QList<AlarmEvent> &events)
{
    QList<AlarmPhase> result;
    for (const AlarmEvent &event : events)
        result.append(event.phase);
    return result;
}

} // namespace

class AlarmMonitorTest : public QObject {
    Q_OBJECT

private slots:
    // A final БРАК is also a final verdict: its scenario runs without that news.
    static AlarmSettings alone(const Scenario &scenario)
    {
        AlarmSettings settings;
        if (scenario.kind == AlarmKind::VerdictReject)
            settings.setEnabled(AlarmKind::VerdictFinal, false);
        return settings;
    }

    void scenarioRows()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < scenarios().size(); ++i)
            QTest::newRow(scenarios()[i].name) << i;
    }

    void firesOnceLatchesIsAcknowledgedAndEnds_data() { scenarioRows(); }
    void firesOnceLatchesIsAcknowledgedAndEnds()
    {
        QFETCH(int, index);
        const Scenario &scenario = scenarios()[index];
        Station station(alone(scenario));
        QVERIFY(station.run(30 * Second).isEmpty());

        scenario.set(station, true);
        const qint64 began = station.now;
        // The condition began somewhere in the second before the next check, which
        // sees it: the alarm comes within one check interval of its moment.
        const qint64 fired = station.runUntilEvent(scenario.delay + 10 * Second);
        QVERIFY2(fired >= began + scenario.delay && fired <= began + scenario.delay + Second,
            qPrintable(QString::number(fired - began)));
        QCOMPARE(station.all.size(), 1);
        const AlarmEvent start = station.all.front();
        QCOMPARE(start.kind, scenario.kind);
        QCOMPARE(start.phase, AlarmPhase::Start);
        QCOMPARE(start.time, Epoch.addMSecs(fired));
        QCOMPARE(start.objectName, QStringLiteral("АКБ-7"));
        QVERIFY(!start.text.isEmpty());
        QCOMPARE(station.monitor.entry(scenario.kind)->status, AlarmStatus::Active);

        // Latched: a condition that goes on does not fire again.
        QVERIFY(station.run(20 * Minute).isEmpty());

        const QList<AlarmEvent> acknowledged = station.acknowledge(scenario.kind);
        QCOMPARE(phases(acknowledged), QList{AlarmPhase::Acknowledge});
        QCOMPARE(acknowledged.front().startedAt, start.time);
        QCOMPARE(station.monitor.entry(scenario.kind)->status, AlarmStatus::Acknowledged);
        QVERIFY(station.acknowledge(scenario.kind).isEmpty());
        QVERIFY(station.run(5 * Second).isEmpty());

        scenario.set(station, false);
        const QList<AlarmEvent> ended = station.run(Second);
        QCOMPARE(phases(ended), QList{AlarmPhase::End});
        QCOMPARE(ended.front().kind, scenario.kind);
        QVERIFY(!station.monitor.entry(scenario.kind));
        QVERIFY(station.monitor.entries().isEmpty());
        QVERIFY(station.run(20 * Minute).isEmpty());
    }

    // Ended before anyone looked: still shown until acknowledged; begun anew, it
    // fires again.
    void endsBeforeAcknowledgedAndFiresAgain_data() { scenarioRows(); }
    void endsBeforeAcknowledgedAndFiresAgain()
    {
        QFETCH(int, index);
        const Scenario &scenario = scenarios()[index];
        Station station(alone(scenario));
        station.run(10 * Second);
        scenario.set(station, true);
        QVERIFY(station.runUntilEvent(scenario.delay + 10 * Second) > 0);
        scenario.set(station, false);
        QCOMPARE(phases(station.run(Second)), QList{AlarmPhase::End});
        std::optional<AlarmEntry> entry = station.monitor.entry(scenario.kind);
        QVERIFY(entry);
        QCOMPARE(entry->status, AlarmStatus::Ended);
        QCOMPARE(entry->endedAt, Epoch.addMSecs(station.now));
        QVERIFY(station.run(20 * Minute).isEmpty());

        scenario.set(station, true);
        const qint64 again = station.runUntilEvent(scenario.delay + 10 * Second);
        QVERIFY(again > 0);
        QCOMPARE(phases(station.all.mid(2)), QList{AlarmPhase::Start});
        entry = station.monitor.entry(scenario.kind);
        QCOMPARE(entry->status, AlarmStatus::Active);
        QCOMPARE(entry->occurrences, 2);
        QCOMPARE(entry->startedAt, Epoch.addMSecs(again));
        QVERIFY(!entry->endedAt);

        scenario.set(station, false);
        station.run(Second);
        QCOMPARE(phases(station.acknowledge(scenario.kind)), QList{AlarmPhase::Acknowledge});
        QVERIFY(!station.monitor.entry(scenario.kind));
    }

    void disabledConditionsStaySilent_data() { scenarioRows(); }
    void disabledConditionsStaySilent()
    {
        QFETCH(int, index);
        const Scenario &scenario = scenarios()[index];
        AlarmSettings settings = alone(scenario);
        settings.setEnabled(scenario.kind, false);
        Station station(settings);
        station.run(5 * Second);
        scenario.set(station, true);
        QVERIFY(station.run(scenario.delay + Minute).isEmpty());

        // Switched on, it fires; switched off again, it ends.
        settings.setEnabled(scenario.kind, true);
        station.monitor.setSettings(settings);
        QCOMPARE(phases(station.run(Second)), QList{AlarmPhase::Start});
        settings.setEnabled(scenario.kind, false);
        station.monitor.setSettings(settings);
        QCOMPARE(phases(station.run(Second)), QList{AlarmPhase::End});
    }

    void thresholdsAreTheSettings()
    {
        AlarmSettings settings;
        settings.linkLostAfter = std::chrono::seconds(90);
        // A delay of zero is valid and means the first check that sees the failure raises the
        // alarm.
        settings.resultsNotSavedAfter = std::chrono::seconds(0);
        // 1.5 periods of 60 s make 90 s, the same as the link limit above. The two alarms then
        // differ only in the moment they count from.
        settings.noMeasurementPeriods = 1.5;
        Station station(settings);
        station.run(5 * Second);
        station.snapshot.linkAlive = false;
        station.snapshot.resultsSaveFailing = true;
        station.measurementsFlow = false;
        const qint64 began = station.now;
        // Three minutes leave room for both 90-second limits, so all three alarms are in the
        // history, in order of time.
        station.run(3 * Minute);
        QCOMPARE(station.all.size(), 3);
        QCOMPARE(station.all[0].kind, AlarmKind::ResultsNotSaved);
        QCOMPARE(station.all[0].time, Epoch.addMSecs(began + Second));
        // The last measurement came at the last check before the stall; the lost
        // link is first seen at the check after.
        QCOMPARE(station.all[1].kind, AlarmKind::NoMeasurement);
        QCOMPARE(station.all[1].time, Epoch.addMSecs(began + 90 * Second));
        QCOMPARE(station.all[2].kind, AlarmKind::LinkLost);
        QCOMPARE(station.all[2].time, Epoch.addMSecs(began + 91 * Second));
        // The limit of 90 s is shown as 1.5 minutes with the locale's decimal sign. The expected
        // text takes the same sign, so the test does not depend on the machine's language.
        QCOMPARE(station.all[2].text,
            QStringLiteral("Нет связи с прибором дольше 1,5 мин").replace(u',', QLocale().decimalPoint()));
    }

    void linkLostMattersOnlyWhileATestRunsOrRecordsWait_data()
    {
        QTest::addColumn<bool>("testRunning");
        QTest::addColumn<int>("recordsWaiting");
        QTest::addColumn<bool>("fires");
        QTest::newRow("idle, nothing waiting") << false << 0 << false;
        QTest::newRow("idle, records waiting") << false << 12 << true;
        QTest::newRow("test running") << true << 0 << true;
    }
    void linkLostMattersOnlyWhileATestRunsOrRecordsWait()
    {
        QFETCH(bool, testRunning);
        QFETCH(int, recordsWaiting);
        QFETCH(bool, fires);
        AlarmSettings settings;
        // The two kinds are off so that the count concerns the link alone. Waiting records of an
        // idle instrument can also raise the test-ended alarm, as startedWhileRecordsWait shows.
        settings.setEnabled(AlarmKind::NoMeasurement, false);
        settings.setEnabled(AlarmKind::TestEnded, false);
        Station station(settings);
        station.snapshot.testRunning = testRunning;
        station.snapshot.recordsWaiting = recordsWaiting;
        station.run(5 * Second);
        station.snapshot.linkAlive = false;
        // Eleven minutes pass the default limit of ten, with a minute to spare.
        const QList<AlarmEvent> events = station.run(11 * Minute);
        QCOMPARE(events.size(), fires ? 1 : 0);
    }

    // Nothing heard yet: a results file kept from the last run says a test may be
    // going on, so a link that never comes up is an alarm.
    void linkNeverUpAfterStart_data()
    {
        QTest::addColumn<bool>("resultsFileChosen");
        QTest::newRow("results file kept") << true;
        QTest::newRow("no results file") << false;
    }
    void linkNeverUpAfterStart()
    {
        QFETCH(bool, resultsFileChosen);
        Station station;
        // The fixture's healthy state is replaced before the first check, so the monitor sees a
        // station that has heard nothing since it started.
        station.snapshot = StationSnapshot{};
        station.snapshot.resultsFileChosen = resultsFileChosen;
        // This check at time zero is where the missing link begins to count, so the alarm is due
        // at exactly 600 000. Without it the first check would come at 1000.
        station.check();
        const qint64 fired = station.runUntilEvent(20 * Minute);
        if (!resultsFileChosen) {
            // The run of twenty minutes is twice the limit, so -1 means no alarm rather than a
            // late one.
            QCOMPARE(fired, -1);
            return;
        }
        QCOMPARE(fired, 10 * Minute);
        QCOMPARE(station.all.front().kind, AlarmKind::LinkLost);

        // The instrument turns out to be idle with nothing to deliver.
        station.snapshot.linkAlive = true;
        station.snapshot.instrumentHeard = true;
        QCOMPARE(phases(station.run(Second)), QList{AlarmPhase::End});
        // Only the link's start and end: an idle instrument without waiting records must not be
        // taken for a test that has just finished.
        QCOMPARE(station.all.size(), 2);
    }

    // The station was closed while the test ended: the instrument is idle and holds
    // the records for the results file the settings kept.
    void startedWhileRecordsWait_data()
    {
        QTest::addColumn<bool>("resultsFileChosen");
        QTest::addColumn<int>("recordsWaiting");
        QTest::addColumn<bool>("testEnded");
        QTest::newRow("records for the kept file") << true << 40 << true;
        QTest::newRow("no results file") << false << 40 << false;
        QTest::newRow("nothing waiting") << true << 0 << false;
    }
    void startedWhileRecordsWait()
    {
        QFETCH(bool, resultsFileChosen);
        QFETCH(int, recordsWaiting);
        QFETCH(bool, testEnded);
        Station station;
        station.snapshot = StationSnapshot{};
        station.snapshot.resultsFileChosen = resultsFileChosen;
        // Three seconds without a link are far below its limit, so they add no alarm of their own.
        station.run(3 * Second);
        station.snapshot.linkAlive = true;
        station.snapshot.instrumentHeard = true;
        station.snapshot.recordsWaiting = recordsWaiting;
        station.snapshot.measurementPeriodMs = Period;
        const QList<AlarmEvent> events = station.run(Second);
        // Kept file and waiting records are needed together; either one alone says nothing about a
        // test that ended.
        QCOMPARE(events.size(), testEnded ? 1 : 0);
        if (testEnded) {
            QCOMPARE(events.front().kind, AlarmKind::TestEnded);
            // The text differs from that of an end seen live, because the monitor never saw this
            // test running.
            QCOMPARE(events.front().text, QStringLiteral("Тест завершён, пока станция не работала"));
        }
        // Records are delivered and the name dropped: nothing more happens.
        station.snapshot.recordsWaiting = 0;
        station.snapshot.resultsFileChosen = false;
        // Not even an end event may come: delivering the records does not end the alarm for a
        // finished test, which lasts until another test starts.
        QVERIFY(station.run(15 * Minute).isEmpty());
    }

    // The record keeps the last state heard: the end shows when the link returns.
    void testEndedWhileTheLinkWasLost()
    {
        Station station;
        station.run(Minute);
        station.snapshot.linkAlive = false;
        station.measurementsFlow = false;
        // Fifteen minutes cover both limits, two minutes for the measurements and ten for the
        // link, which gives the order checked below.
        station.run(15 * Minute);
        QCOMPARE(station.all.size(), 2);
        QCOMPARE(station.all[0].kind, AlarmKind::NoMeasurement);
        QCOMPARE(station.all[1].kind, AlarmKind::LinkLost);

        station.snapshot.linkAlive = true;
        station.snapshot.testRunning = false;
        const QList<AlarmEvent> events = station.run(Second);
        // A single check yields all three. Ends come before the start, so a receiver handling them
        // in order sees the old faults closed first.
        QCOMPARE(events.size(), 3);
        QCOMPARE(events[0].kind, AlarmKind::LinkLost);
        QCOMPARE(events[0].phase, AlarmPhase::End);
        QCOMPARE(events[1].kind, AlarmKind::NoMeasurement);
        QCOMPARE(events[1].phase, AlarmPhase::End);
        QCOMPARE(events[2].kind, AlarmKind::TestEnded);
        QCOMPARE(events[2].phase, AlarmPhase::Start);
        QCOMPARE(events[2].text, QStringLiteral("Тест завершён прибором"));
        // All three wait for the operator; the finished test comes last.
        const QList<AlarmEntry> entries = station.monitor.entries();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.back().kind, AlarmKind::TestEnded);
        QCOMPARE(station.monitor.acknowledgeAll(station.time()).size(), 3);
        // Acknowledging removes the two ended alarms. The finished test is still a fact, so its
        // entry stays with a new status.
        QCOMPARE(station.monitor.entries().size(), 1); // the finished test, acknowledged
        QCOMPARE(station.monitor.entries().front().status, AlarmStatus::Acknowledged);

        // The next test ends the finished one's alarm.
        station.snapshot.testRunning = true;
        station.measurementsFlow = true;
        // For this kind a running test is the condition being gone. The entry was acknowledged
        // before, so it disappears together with the end event.
        QCOMPARE(phases(station.run(Second)), QList{AlarmPhase::End});
        QVERIFY(station.monitor.entries().isEmpty());
    }

    // The finished test's last records clear the Object name field before the check.
    void finishedTestKeepsItsObjectsName()
    {
        Station station;
        station.run(Minute);
        station.snapshot.testRunning = false;
        station.snapshot.objectName.clear();
        const QList<AlarmEvent> events = station.run(Second);
        QCOMPARE(events.size(), 1);
        // The snapshot has no name at the check that sees the end, so this one must come from a
        // check made while the test ran; the minute before provides it.
        QCOMPARE(events.front().objectName, QStringLiteral("АКБ-7"));
    }

    // A provisional БРАК (the relaxation may still be talking) raises nothing; once
    // final it is a fault and, like any final verdict, news the lab's command hears.
    void verdictAlarmsOnlyWhenFinal()
    {
        Station station;
        station.snapshot.verdict = Verdict::Fail;
        QVERIFY(station.run(Minute).isEmpty());
        station.snapshot.verdictFinal = true;
        const QList<AlarmEvent> events = station.run(Second);
        QCOMPARE(events.size(), 2);
        QCOMPARE(events[0].kind, AlarmKind::VerdictReject);
        QCOMPARE(events[1].kind, AlarmKind::VerdictFinal);
        QVERIFY(!isGoodNews(AlarmKind::VerdictReject) && isGoodNews(AlarmKind::VerdictFinal));
        QCOMPARE(events[1].text, QStringLiteral("Окончательный вердикт: БРАК"));
        QVERIFY(station.run(60 * Minute).isEmpty());

        Station passing;
        passing.snapshot.verdict = Verdict::Pass;
        passing.snapshot.verdictFinal = true;
        const QList<AlarmEvent> news = passing.run(Second);
        QCOMPARE(news.size(), 1);
        QCOMPARE(news[0].kind, AlarmKind::VerdictFinal);
        QCOMPARE(news[0].text, QStringLiteral("Окончательный вердикт: ГОДЕН"));
    }

    void operatorStopIsNoAlarm()
    {
        Station station;
        station.run(Minute);
        station.snapshot.stoppedByOperator = true;
        // One check sees the stop flag while the test still runs, so the end that follows is
        // already known to be wanted.
        station.run(Second);
        station.snapshot.testRunning = false;
        QVERIFY(station.run(30 * Minute).isEmpty());
    }

    // A measurement of the last test does not hold off the alarm of the next.
    void noMeasurementCountsFromTheTestsStart()
    {
        Station station;
        station.snapshot.testRunning = false;
        // By the time the next test starts this stamp is ten periods old; counting from it would
        // raise the alarm at once.
        station.snapshot.lastMeasurementMs = 0;
        station.measurementsFlow = false;
        station.run(10 * Minute);
        QVERIFY(station.all.isEmpty());
        station.snapshot.testRunning = true;
        // The start of the test is the check that first sees it running: 600 000 + 1000 = 601 000,
        // which makes the alarm due at 721 000.
        const qint64 began = station.now + Second;
        QCOMPARE(station.runUntilEvent(5 * Minute), began + 2 * Period);
        QCOMPARE(station.all.front().kind, AlarmKind::NoMeasurement);

        // A measurement period not known yet: nothing to measure against.
        Station unknown;
        // Two periods of zero length would be over immediately, so an unknown period must switch
        // the condition off.
        unknown.snapshot.measurementPeriodMs = 0;
        unknown.measurementsFlow = false;
        QVERIFY(unknown.run(30 * Minute).isEmpty());
    }

    void textFollowsTheConditionWhileItHolds()
    {
        Station station;
        station.snapshot.bufferOverflow = true;
        station.run(Second);
        QCOMPARE(station.monitor.entry(AlarmKind::MemoryOverflow)->text, QStringLiteral("Переполнение буфера прибора"));
        station.snapshot.memoryOverflow = true;
        // Both flags belong to one alarm kind: the second changes the text of the open entry but
        // is no new event.
        QVERIFY(station.run(Second).isEmpty());
        QCOMPARE(station.monitor.entry(AlarmKind::MemoryOverflow)->text,
            QStringLiteral("Переполнение памяти записей и буфера прибора"));
    }

    void snapshotFromTheStateRecord()
    {
        StationState state;
        state.linkAlive = 1;
        state.testActive = 1;
        state.eepromRecordCount = 417;
        state.eeprom80Percent = 1;
        state.bufferOverflow = 1;
        state.measurePeriodTicks = 468750; // 60 s
        state.resultsFileName = QStringLiteral("/data/akb7.txt");
        SessionFacts facts;
        facts.instrumentHeard = true;
        facts.lastMeasurementMs = 1234;
        facts.verdict = Verdict::Fail;
        facts.objectName = QStringLiteral("АКБ-7");
        const StationSnapshot snapshot = snapshotOf(state, facts);
        QVERIFY(snapshot.linkAlive);
        QVERIFY(snapshot.testRunning);
        QCOMPARE(snapshot.recordsWaiting, 417);
        QVERIFY(snapshot.memoryNearlyFull);
        QVERIFY(!snapshot.memoryOverflow);
        QVERIFY(snapshot.bufferOverflow);
        QCOMPARE(snapshot.measurementPeriodMs, 60000);
        QVERIFY(snapshot.resultsFileChosen);
        QCOMPARE(snapshot.lastMeasurementMs, std::optional<qint64>(1234));
        QCOMPARE(snapshot.verdict, Verdict::Fail);
        QCOMPARE(snapshot.objectName, QStringLiteral("АКБ-7"));

        // A failed save is over once the test's results file is let go.
        facts.resultsSaveFailing = true;
        QVERIFY(snapshotOf(state, facts).resultsSaveFailing);
        state.resultsFileName.clear();
        QVERIFY(!snapshotOf(state, facts).resultsSaveFailing);
    }

    void serviceAnnouncesEventsAndChanges()
    {
        StationSnapshot snapshot;
        snapshot.linkAlive = true;
        snapshot.instrumentHeard = true;
        qint64 now = 0;
        AlarmCheckLoop service({}, [&] { return snapshot; });
        service.setClock([&] { return AlarmTime{now, Epoch.addMSecs(now)}; });
        QList<AlarmEvent> events;
        connect(&service, &AlarmCheckLoop::alarmEvent, this, [&](const AlarmEvent &event) { events.append(event); });
        QSignalSpy changes(&service, &AlarmCheckLoop::entriesChanged);

        service.start();
        QVERIFY(events.isEmpty());
        QCOMPARE(changes.size(), 0);
        snapshot.memoryNearlyFull = true;
        now += 1000;
        service.checkNow();
        service.checkNow();
        QCOMPARE(phases(events), QList{AlarmPhase::Start});
        QCOMPARE(changes.size(), 1);
        service.acknowledge(AlarmKind::MemoryNearlyFull);
        QCOMPARE(phases(events), (QList{AlarmPhase::Start, AlarmPhase::Acknowledge}));
        QCOMPARE(changes.size(), 2);
        QCOMPARE(service.entries().front().status, AlarmStatus::Acknowledged);
        service.stop();
    }
};

// Runs under QCoreApplication, so no display is needed. The .moc file is included below because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(AlarmMonitorTest)
#include "tst_alarm_monitor.moc"
