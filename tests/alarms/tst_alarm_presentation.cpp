#include "alarms/AlarmPresentation.h"

#include <QTest>

using Look = AlarmBannerView::Look;

namespace {

AlarmEntry entry(AlarmKind kind, AlarmStatus status, const QString &text, int hour = 8)
{
    return AlarmEntry{kind, status, text, QDateTime(QDate(2024, 3, 1), QTime(hour, 0), Qt::UTC), {}, {}, 1, {}};
}

const AlarmEntry LinkLost = entry(AlarmKind::LinkLost, AlarmStatus::Active, QStringLiteral("Нет связи"));
const AlarmEntry LinkLostSeen = entry(AlarmKind::LinkLost, AlarmStatus::Acknowledged, QStringLiteral("Нет связи"));
const AlarmEntry MemoryGone = entry(AlarmKind::MemoryNearlyFull, AlarmStatus::Ended, QStringLiteral("Память 80 %"));
const AlarmEntry Finished = entry(AlarmKind::TestEnded, AlarmStatus::Active, QStringLiteral("Тест завершён"));
const AlarmEntry FinishedSeen = entry(AlarmKind::TestEnded, AlarmStatus::Acknowledged, QStringLiteral("Тест завершён"));
// Later in the day than the ones above.
const AlarmEntry FinishedLater = entry(AlarmKind::TestEnded, AlarmStatus::Active, QStringLiteral("Тест завершён"), 10);
const AlarmEntry OverflowLater =
    entry(AlarmKind::MemoryOverflow, AlarmStatus::Active, QStringLiteral("Переполнение памяти"), 9);
const BannerNotice NotSaved{QStringLiteral("Результаты не сохраняются"), QStringLiteral("Файл: /data/r.txt")};

} // namespace

class AlarmPresentationTest : public QObject {
    Q_OBJECT

private slots:
    void banner_data()
    {
        QTest::addColumn<QList<AlarmEntry>>("entries");
        QTest::addColumn<bool>("notice");
        QTest::addColumn<int>("look");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QList<AlarmEntry>{} << false << int(Look::Hidden) << QString();
        QTest::newRow("fault") << QList{LinkLost} << false << int(Look::Fault) << "Нет связи";
        QTest::newRow("fault before good news")
            << QList{Finished, LinkLost} << false << int(Look::Fault) << "Нет связи (+1)";
        QTest::newRow("waiting faults, newest first")
            << QList{LinkLost, OverflowLater} << false << int(Look::Fault) << "Переполнение памяти (+1)";
        // The finished test waits; the lost link is acknowledged and still there.
        QTest::newRow("good news before an acknowledged fault")
            << QList{LinkLostSeen, Finished} << false << int(Look::GoodNews) << "Тест завершён (+1)";
        QTest::newRow("ended, not acknowledged")
            << QList{LinkLostSeen, MemoryGone} << false << int(Look::Fault) << "Память 80 % (окончена) (+1)";
        // An old fault, over but not yet acknowledged, does not hide the newer news.
        QTest::newRow("newer test end before an old ended fault")
            << QList{MemoryGone, FinishedLater} << false << int(Look::GoodNews) << "Тест завершён (+1)";
        QTest::newRow("every fault acknowledged")
            << QList{LinkLostSeen, FinishedSeen} << false << int(Look::Acknowledged) << "Нет связи (квитирована) (+1)";
        QTest::newRow("finished test acknowledged") << QList{FinishedSeen} << false << int(Look::Hidden) << QString();
        // A results file that does not save, before its alarm: after the waiting
        // faults, before everything else.
        QTest::newRow("notice alone") << QList<AlarmEntry>{} << true << int(Look::Fault) << "Результаты не сохраняются";
        QTest::newRow("notice after a waiting fault")
            << QList{LinkLost} << true << int(Look::Fault) << "Нет связи (+1)";
        QTest::newRow("notice before good news")
            << QList{Finished, LinkLostSeen} << true << int(Look::Fault) << "Результаты не сохраняются (+2)";
    }
    void banner()
    {
        QFETCH(QList<AlarmEntry>, entries);
        QFETCH(bool, notice);
        QFETCH(int, look);
        QFETCH(QString, text);
        const AlarmBannerView view = alarmBannerView(entries, notice ? std::optional(NotSaved) : std::nullopt);
        QCOMPARE(int(view.look), look);
        QCOMPARE(view.text + view.more, text);
        if (notice && view.text == NotSaved.text)
            QCOMPARE(view.detail, NotSaved.detail);
    }

    void listInTheBannersOrder()
    {
        const QList<AlarmEntry> ordered =
            alarmsInDisplayOrder({LinkLostSeen, MemoryGone, FinishedLater, LinkLost, OverflowLater});
        QList<AlarmKind> kinds;
        for (const AlarmEntry &each : ordered)
            kinds << each.kind;
        QCOMPARE(kinds,
            (QList<AlarmKind>{AlarmKind::MemoryOverflow, AlarmKind::LinkLost, AlarmKind::TestEnded,
                AlarmKind::MemoryNearlyFull, AlarmKind::LinkLost}));
        QCOMPARE(ordered.last().status, AlarmStatus::Acknowledged);
    }

    void desktopAnnouncesStartsOnly()
    {
        AlarmEvent event;
        event.kind = AlarmKind::TestEnded;
        event.text = QStringLiteral("Тест завершён прибором");
        event.objectName = QStringLiteral("АКБ-7");
        // The phase was left at its default, which has to count as a start for a message to be
        // made.
        const std::optional<DesktopMessage> message = desktopMessageFor(event);
        QVERIFY(message);
        QVERIFY(!message->fault);
        QCOMPARE(message->text, QStringLiteral("Тест завершён прибором\nОбъект: АКБ-7"));
        event.kind = AlarmKind::LinkLost;
        QVERIFY(desktopMessageFor(event)->fault);
        for (AlarmPhase phase : {AlarmPhase::Acknowledge, AlarmPhase::End}) {
            event.phase = phase;
            QVERIFY(!desktopMessageFor(event));
        }
    }
};

QTEST_GUILESS_MAIN(AlarmPresentationTest)
#include "tst_alarm_presentation.moc"
