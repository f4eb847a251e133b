/*
 * Checks how a list of alarm entries becomes the one banner shown to the operator, and which alarm
 * events become desktop messages. Both steps are functions of their input alone, so the tests
 * build entries or an event by hand and compare the result, with no monitor or clock. The rows fix
 * the ranking: what waits for acknowledgement comes before what is acknowledged, and faults before
 * good news.
 */
#include "alarms/AlarmPresentation.h"

#include <QTest>

using Look = AlarmBannerView::Look;

namespace {

// The members are filled by position, so a member added or moved in AlarmEntry has to be matched
// here.
AlarmEntry entry(AlarmKind kind, AlarmStatus status, const QString &text)
{
    return AlarmEntry{kind, status, text, QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC), {}, {}, 1, {}};
}

const AlarmEntry LinkLost = entry(AlarmKind::LinkLost, AlarmStatus::Active, QStringLiteral("Нет связи"));
const AlarmEntry LinkLostSeen = entry(AlarmKind::LinkLost, AlarmStatus::Acknowledged, QStringLiteral("Нет связи"));
const AlarmEntry MemoryGone = entry(AlarmKind::MemoryNearlyFull, AlarmStatus::Ended, QStringLiteral("Память 80 %"));
const AlarmEntry Finished = entry(AlarmKind::TestEnded, AlarmStatus::Active, QStringLiteral("Тест завершён"));
const AlarmEntry FinishedSeen = entry(AlarmKind::TestEnded, AlarmStatus::Acknowledged, QStringLiteral("Тест завершён"));

} // namespace

class AlarmPresentationTest : public QObject {
    Q_OBJECT

private slots:
    void banner_data()
    {
        QTest::addColumn<QList<AlarmEntry>>("entries");
        QTest::addColumn<int>("look");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QList<AlarmEntry>{} << int(Look::Hidden) << QString();
        QTest::newRow("fault") << QList{LinkLost} << int(Look::Fault) << "Нет связи";
        // The number in brackets counts the entries other than the one shown: two entries give +1.
        QTest::newRow("fault before good news") << QList{LinkLost, Finished} << int(Look::Fault) << "Нет связи (+1)";
        // The finished test waits; the lost link is acknowledged and still there.
        QTest::newRow("good news before an acknowledged fault")
            << QList{LinkLostSeen, Finished} << int(Look::GoodNews) << "Тест завершён (+1)";
        // An alarm that is over but unseen outranks one that goes on but is acknowledged, although
        // it comes later in the list.
        QTest::newRow("ended, not acknowledged")
            << QList{LinkLostSeen, MemoryGone} << int(Look::Fault) << "Память 80 % (окончена) (+1)";
        QTest::newRow("every fault acknowledged")
            << QList{LinkLostSeen, FinishedSeen} << int(Look::Acknowledged) << "Нет связи (квитирована) (+1)";
        // Alone, a finished test already seen hides the banner; next to a fault, as in the row
        // above, it still counts in the +1.
        QTest::newRow("finished test acknowledged") << QList{FinishedSeen} << int(Look::Hidden) << QString();
    }
    void banner()
    {
        QFETCH(QList<AlarmEntry>, entries);
        QFETCH(int, look);
        QFETCH(QString, text);
        const AlarmBannerView view = alarmBannerView(entries);
        QCOMPARE(int(view.look), look);
        QCOMPARE(view.text, text);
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
