#include "AlarmMonitor.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// The Russian text is itself the lookup key. The context must match the one in the
// QT_TRANSLATE_NOOP marks below, or the translations are not found.
QString inWindowLanguage(const char *russian)
{
    return QCoreApplication::translate("AlarmMonitor", russian);
}

AlarmWording worded(const char *russian)
{
    return {QString::fromUtf8(russian), inWindowLanguage(russian)};
}

AlarmWording worded(const char *russian, const QString &argument)
{
    return {QString::fromUtf8(russian).arg(argument), inWindowLanguage(russian).arg(argument)};
}

AlarmWording worded(const char *russian, const AlarmWording &argument)
{
    return {QString::fromUtf8(russian).arg(argument.text), inWindowLanguage(russian).arg(argument.shown)};
}

AlarmWording worded(const char *russian, const AlarmWording &first, const AlarmWording &second)
{
    // Both arguments go into a single arg() call, so a "%2" inside the first one is not taken for
    // a placeholder.
    return {QString::fromUtf8(russian).arg(first.text, second.text),
        inWindowLanguage(russian).arg(first.shown, second.shown)};
}

// "10 мин", "30 с", "1,5 мин": a threshold in the operator's words.
AlarmWording duration(qint64 ms)
{
    // The default locale formats the number for both the Russian text and the window's text.
    const QLocale locale;
    constexpr qint64 Minute = 60000;
    const char *const minutes = QT_TRANSLATE_NOOP("AlarmMonitor", "%1 мин");
    const char *const seconds = QT_TRANSLATE_NOOP("AlarmMonitor", "%1 с");
    if (ms >= Minute && ms % Minute == 0)
        return worded(minutes, locale.toString(ms / Minute));
    // Not a whole number of minutes: one decimal is kept, so 90000 ms reads as 1.5 and 61000 ms as
    // 1.0.
    if (ms >= Minute)
        return worded(minutes, locale.toString(double(ms) / double(Minute), 'f', 1));
    if (ms % 1000 == 0)
        return worded(seconds, locale.toString(ms / 1000));
    return worded(seconds, locale.toString(double(ms) / 1000.0, 'f', 1));
}

} // namespace

AlarmMonitor::AlarmMonitor(const AlarmSettings &settings) : m_settings(settings) { }

void AlarmMonitor::track(const StationSnapshot &snapshot, qint64 now)
{
    // Keeps the first moment a state was seen. While the state lasts the start is left alone; once
    // it stops the start is cleared, so the next occurrence counts from zero.
    auto since = [now](std::optional<qint64> &start, bool state) {
        if (!state)
            start.reset();
        else if (!start)
            start = now;
    };
    // These three come before the instrumentHeard check below, so a link that has been down since
    // the station started is timed too.
    since(m_linkLostSince, !snapshot.linkAlive);
    since(m_testRunningSince, snapshot.testRunning);
    since(m_saveFailingSince, snapshot.resultsSaveFailing);
    // The window clears the name as the finished test's last records come in; the
    // test's own alarms still name its Object.
    if (!snapshot.objectName.isEmpty())
        m_objectName = snapshot.objectName;

    // Until the instrument has been heard, testRunning proves nothing about a test's end, so none
    // is deduced.
    if (!snapshot.instrumentHeard)
        return;
    // The first heard snapshot has no earlier running state to compare with, so a finished test is
    // inferred from what it left behind. Later snapshots look for the change from running to idle.
    if (!m_heard) {
        m_heard = true;
        // Idle with records waiting for a results file the settings kept: the test
        // ended while the station was not running (a STOP would have dropped the name).
        if (!snapshot.testRunning && snapshot.recordsWaiting > 0 && snapshot.resultsFileChosen &&
            !snapshot.stoppedByOperator)
            m_testEnded = worded(QT_TRANSLATE_NOOP("AlarmMonitor", "Тест завершён, пока станция не работала"));
    } else if (m_testWasRunning && !snapshot.testRunning && !snapshot.stoppedByOperator) {
        // Also when the link was lost meanwhile: the record keeps the last state heard.
        m_testEnded = worded(QT_TRANSLATE_NOOP("AlarmMonitor", "Тест завершён прибором"));
    }
    // A running test withdraws the news about the previous one; check() then finds the condition
    // gone and ends that alarm.
    if (snapshot.testRunning)
        m_testEnded.reset();
    // Updated last, because the comparison above needs the value from the previous snapshot.
    m_testWasRunning = snapshot.testRunning;
}

std::optional<AlarmWording> AlarmMonitor::condition(AlarmKind kind, const StationSnapshot &snapshot, qint64 now) const
{
    if (!m_settings.isEnabled(kind))
        return std::nullopt;
    switch (kind) {
    case AlarmKind::LinkLost: {
        // Before the first frame nothing is known; a results file kept from the last
        // run says a test may be going on.
        const bool mattersNow = snapshot.testRunning || snapshot.recordsWaiting > 0 ||
            (!snapshot.instrumentHeard && snapshot.resultsFileChosen);
        const qint64 limit = m_settings.linkLostAfter.count();
        if (mattersNow && m_linkLostSince && now - *m_linkLostSince >= limit)
            return worded(QT_TRANSLATE_NOOP("AlarmMonitor", "Нет связи с прибором дольше %1"), duration(limit));
        return std::nullopt;
    }
    case AlarmKind::NoMeasurement: {
        if (!snapshot.testRunning || snapshot.measurementPeriodMs <= 0 || !m_testRunningSince)
            return std::nullopt;
        const qint64 limit = std::llround(m_settings.noMeasurementPeriods * double(snapshot.measurementPeriodMs));
        // A measurement from before this test does not count for it.
        const qint64 from = std::max(*m_testRunningSince, snapshot.lastMeasurementMs.value_or(*m_testRunningSince));
        if (now - from >= limit)
            return worded(QT_TRANSLATE_NOOP("AlarmMonitor", "Нет новых измерений дольше %1 (период измерения %2)"),
                duration(limit), duration(snapshot.measurementPeriodMs));
        return std::nullopt;
    }
    case AlarmKind::ResultsNotSaved: {
        const qint64 limit = m_settings.resultsNotSavedAfter.count();
        // The count of measurements waiting in the instrument, which fills meanwhile.
        if (m_saveFailingSince && now - *m_saveFailingSince >= limit)
            return worded(QT_TRANSLATE_NOOP("AlarmMonitor",
                              "Файл результатов не сохраняется дольше %1; измерений в памяти прибора: %2"),
                duration(limit), {QString::number(snapshot.recordsWaiting), QString::number(snapshot.recordsWaiting)});
        return std::nullopt;
    }
    case AlarmKind::MemoryOverflow:
        if (snapshot.memoryOverflow && snapshot.bufferOverflow)
            return worded(QT_TRANSLATE_NOOP("AlarmMonitor", "Переполнение памяти записей и буфера прибора"));
        if (snapshot.memoryOverflow)
            return worded(QT_TRANSLATE_NOOP("AlarmMonitor", "Переполнение памяти записей прибора"));
        if (snapshot.bufferOverflow)
            return worded(QT_TRANSLATE_NOOP("AlarmMonitor", "Переполнение буфера прибора"));
        return std::nullopt;
    case AlarmKind::MemoryNearlyFull:
        if (snapshot.memoryNearlyFull)
            return worded(QT_TRANSLATE_NOOP("AlarmMonitor", "Память записей прибора заполнена более чем на 80 %"));
        return std::nullopt;
    case AlarmKind::VerdictReject:
        // Only a final БРАК: a provisional one may still be the relaxation talking.
        if (snapshot.verdictFinal && snapshot.verdict == Verdict::Fail)
            return worded(QT_TRANSLATE_NOOP("AlarmMonitor", "Заключение по тесту: БРАК"));
        return std::nullopt;
    case AlarmKind::VerdictFinal:
        if (!snapshot.verdictFinal)
            return std::nullopt;
        switch (snapshot.verdict) {
        case Verdict::Pass: return worded(QT_TRANSLATE_NOOP("AlarmMonitor", "Окончательный вердикт: ГОДЕН"));
        case Verdict::Warning: return worded(QT_TRANSLATE_NOOP("AlarmMonitor", "Окончательный вердикт: ВНИМАНИЕ"));
        case Verdict::Fail: return worded(QT_TRANSLATE_NOOP("AlarmMonitor", "Окончательный вердикт: БРАК"));
        case Verdict::NoData: return std::nullopt;
        }
        return std::nullopt;
    case AlarmKind::TestEnded: return m_testEnded;
    }
    return std::nullopt;
}

AlarmEvent AlarmMonitor::event(AlarmKind kind, AlarmPhase phase, const AlarmTime &now) const
{
    // The slot must have an entry here. That is why check() fills it in before a start event, and
    // why both callers build the event before they reset the entry.
    const AlarmEntry &entry = *slot(kind).entry;
    AlarmEvent result;
    result.kind = kind;
    result.phase = phase;
    result.time = now.utc.toUTC();
    result.monotonicMs = now.monotonicMs;
    result.text = entry.text;
    result.shownText = entry.shownText;
    // The last non-empty name, not the snapshot's current one, which may already be cleared.
    result.objectName = m_objectName;
    result.startedAt = entry.startedAt;
    return result;
}

QList<AlarmEvent> AlarmMonitor::check(const StationSnapshot &snapshot, const AlarmTime &now)
{
    // Must come first: condition() reads the start times and the test-ended wording set here.
    track(snapshot, now.monotonicMs);
    QList<AlarmEvent> events;
    for (AlarmKind kind : AllAlarmKinds) {
        Slot &current = slot(kind);
        const std::optional<AlarmWording> wording = condition(kind, snapshot, now.monotonicMs);
        // The condition now and at the last check give four cases: newly true starts the alarm,
        // still true refreshes its words, newly false ends it, and still false does nothing.
        if (wording && !current.holds) {
            current.holds = true;
            // An entry found here has status Ended, since an acknowledged one is removed when its
            // condition ends. It is reused with a new start time, and its count goes from 1 to 2,
            // for example.
            if (current.entry) {
                // Ended but not acknowledged yet: it has happened again.
                current.entry->status = AlarmStatus::Active;
                current.entry->acknowledgedAt.reset();
                current.entry->endedAt.reset();
                ++current.entry->occurrences;
            } else {
                current.entry = AlarmEntry{kind, AlarmStatus::Active, QString(), QDateTime(), {}, {}, 1, QString()};
            }
            current.entry->text = wording->text;
            current.entry->shownText = wording->shown;
            current.entry->startedAt = now.utc.toUTC();
            events.append(event(kind, AlarmPhase::Start, now));
        } else if (wording) {
            // While holds is true the entry exists, even after acknowledgement. Its words can
            // still change, as when a buffer overflow joins a memory overflow; the entry follows,
            // but no event is made.
            current.entry->text = wording->text;
            current.entry->shownText = wording->shown;
        } else if (current.holds) {
            current.holds = false;
            events.append(event(kind, AlarmPhase::End, now));
            // An alarm the operator has acknowledged vanishes with its condition. Any other stays
            // as Ended until acknowledge() removes it.
            if (current.entry->status == AlarmStatus::Acknowledged) {
                current.entry.reset();
            } else {
                current.entry->status = AlarmStatus::Ended;
                current.entry->endedAt = now.utc.toUTC();
            }
        }
    }
    return events;
}

QList<AlarmEvent> AlarmMonitor::acknowledge(AlarmKind kind, const AlarmTime &now)
{
    Slot &current = slot(kind);
    if (!current.entry || current.entry->status == AlarmStatus::Acknowledged)
        return {};
    // Built before the changes below, because it copies from the entry that an ended alarm is
    // about to lose.
    const AlarmEvent acknowledged = event(kind, AlarmPhase::Acknowledge, now);
    // An ended alarm has nothing left to show once acknowledged. An active one keeps its entry
    // until check() sees the condition gone.
    if (current.entry->status == AlarmStatus::Ended) {
        current.entry.reset();
    } else {
        current.entry->status = AlarmStatus::Acknowledged;
        current.entry->acknowledgedAt = now.utc.toUTC();
    }
    return {acknowledged};
}

QList<AlarmEvent> AlarmMonitor::acknowledgeAll(const AlarmTime &now)
{
    QList<AlarmEvent> events;
    for (AlarmKind kind : AllAlarmKinds)
        events.append(acknowledge(kind, now));
    return events;
}

QList<AlarmEntry> AlarmMonitor::entries() const
{
    QList<AlarmEntry> result;
    // Slots lie in enumerator order, so the list comes out in order of importance without sorting.
    for (const Slot &each : m_slots) {
        if (each.entry)
            result.append(*each.entry);
    }
    return result;
}

std::optional<AlarmEntry> AlarmMonitor::entry(AlarmKind kind) const
{
    return slot(kind).entry;
}

qint64 alarmClockMs()
{
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set, but its starting point is
    // arbitrary: only differences between its values mean anything.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
