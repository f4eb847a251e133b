#include "lab/LabJson.h"
#include "lab/LabTexts.h"

#include <QTest>

namespace {

const QDateTime Now(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);

// A station with a running test, its status written `statusAge` seconds ago.
LabStation station(
    const QString &name, LabLink link, Verdict verdict, int alarms = 0, qint64 statusAge = 5, bool running = true)
{
    LabStation s;
    s.id = QUuid::createUuid();
    s.name = name;
    TestSummary test;
    test.id = QUuid::createUuid();
    test.startedUtc = Now.addDays(-2);
    if (!running)
        test.endedUtc = Now.addSecs(-600);
    s.test = test;
    LabStationStatus status;
    status.link = link;
    status.lastFrameUtc = Now.addSecs(-statusAge - 40);
    status.testRunning = running;
    status.alarmsWaiting = alarms;
    status.updatedUtc = Now.addSecs(-statusAge);
    s.status = status;
    s.figures.verdict = verdict;
    return s;
}

} // namespace

// The lab's rows: what each station's link reads, how urgent it is, and the order.
class LabJsonTest : public QObject {
    Q_OBJECT

private slots:
    void linkAndUrgency_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<int>("alarms");
        QTest::addColumn<qint64>("statusAge");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("linkKey");
        QTest::addColumn<int>("urgency");
        const int live = int(LabLink::Live), lost = int(LabLink::Lost), closed = int(LabLink::Closed);
        const int pass = int(Verdict::Pass), warning = int(Verdict::Warning), fail = int(Verdict::Fail);
        QTest::newRow("an alarm waiting comes first") << live << pass << 1 << qint64(5) << true << "live" << 0;
        QTest::newRow("link lost") << lost << pass << 0 << qint64(5) << true << "lost" << 1;
        QTest::newRow("silent two minutes: no news") << live << pass << 0 << qint64(120) << true << "silent" << 1;
        QTest::newRow("silent just under two minutes") << live << pass << 0 << qint64(119) << true << "live" << 4;
        QTest::newRow("not connected while a test runs") << closed << pass << 0 << qint64(5) << true << "closed" << 1;
        QTest::newRow("not connected, nothing running") << closed << pass << 0 << qint64(5) << false << "closed" << 5;
        QTest::newRow("БРАК") << live << fail << 0 << qint64(5) << true << "live" << 2;
        QTest::newRow("ВНИМАНИЕ") << live << warning << 0 << qint64(5) << true << "live" << 3;
        QTest::newRow("running, ГОДЕН") << live << pass << 0 << qint64(5) << true << "live" << 4;
        QTest::newRow("an ended БРАК is nothing going on") << live << fail << 0 << qint64(5) << false << "live" << 5;
    }
    void linkAndUrgency()
    {
        QFETCH(int, link);
        QFETCH(int, verdict);
        QFETCH(int, alarms);
        QFETCH(qint64, statusAge);
        QFETCH(bool, running);
        QFETCH(QString, linkKey);
        QFETCH(int, urgency);
        const LabStation s =
            station(QStringLiteral("Стенд"), LabLink(link), Verdict(verdict), alarms, statusAge, running);
        QCOMPARE(labjson::linkKey(s, Now), linkKey);
        QCOMPARE(int(labjson::urgency(s, Now)), urgency);
    }

    void aStationWithoutStatusHasNoLinkToShow()
    {
        LabStation s = station(QStringLiteral("Стенд"), LabLink::Live, Verdict::Fail);
        s.status.reset();
        QCOMPARE(labjson::linkKey(s, Now), QStringLiteral("unknown"));
        QCOMPARE(labjson::urgency(s, Now), labjson::Urgency::Fail);
    }

    void mostUrgentFirstThenByName()
    {
        const QList<LabStation> ordered =
            labjson::byUrgency({station(QStringLiteral("Стенд 4"), LabLink::Live, Verdict::Pass),
                                   station(QStringLiteral("Стенд 2"), LabLink::Live, Verdict::Fail),
                                   station(QStringLiteral("Стенд 9"), LabLink::Lost, Verdict::Pass),
                                   station(QStringLiteral("Стенд 1"), LabLink::Live, Verdict::Pass),
                                   station(QStringLiteral("Стенд 3"), LabLink::Live, Verdict::Pass, 2)},
                Now);
        QStringList names;
        for (const LabStation &s : ordered)
            names << s.name;
        QCOMPARE(names,
            QStringList({QStringLiteral("Стенд 3"), QStringLiteral("Стенд 9"), QStringLiteral("Стенд 2"),
                QStringLiteral("Стенд 1"), QStringLiteral("Стенд 4")}));
    }

    void language_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("cookie");
        QTest::addColumn<QByteArray>("accept");
        QTest::addColumn<QString>("language");
        QTest::newRow("nothing said") << ""
                                      << "" << QByteArray() << "ru";
        QTest::newRow("English browser") << ""
                                         << "" << QByteArray("en-US,en;q=0.9") << "en";
        QTest::newRow("Russian before English") << ""
                                                << "" << QByteArray("ru-RU,en;q=0.8") << "ru";
        QTest::newRow("English weighs more") << ""
                                             << "" << QByteArray("ru;q=0.2,en;q=0.7") << "en";
        QTest::newRow("neither") << ""
                                 << "" << QByteArray("de,fr;q=0.5") << "ru";
        QTest::newRow("refused English") << ""
                                         << "" << QByteArray("en;q=0") << "ru";
        QTest::newRow("the cookie wins over the browser") << ""
                                                          << "ru" << QByteArray("en") << "ru";
        QTest::newRow("the switch wins over the cookie") << "en"
                                                         << "ru" << QByteArray("ru") << "en";
        QTest::newRow("an unknown switch") << "fr"
                                           << "" << QByteArray("en") << "en";
    }
    void language()
    {
        QFETCH(QString, query);
        QFETCH(QString, cookie);
        QFETCH(QByteArray, accept);
        QFETCH(QString, language);
        QCOMPARE(labtexts::chooseLanguage(query, cookie, accept), language);
    }
};

QTEST_GUILESS_MAIN(LabJsonTest)
#include "tst_lab_json.moc"
