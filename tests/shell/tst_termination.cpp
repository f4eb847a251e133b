#include "shell/TerminationSignals.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

class TerminationTest : public QObject {
    Q_OBJECT

private slots:
    void signalsArriveOnTheEventLoop_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void signalsArriveOnTheEventLoop()
    {
        QFETCH(int, number);
        TerminationSignals termination;
        QVERIFY(termination.active());
        QSignalSpy requested(&termination, &TerminationSignals::terminationRequested);
        QVERIFY(std::raise(number) == 0); // handled: the process lives on
        QVERIFY(requested.wait(5000));
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.first().first().toInt(), number);
    }

    void onlyOneInstanceOwnsTheHandlers()
    {
        TerminationSignals first;
        TerminationSignals second;
        QVERIFY(first.active());
        QVERIFY(!second.active());
    }
};

QTEST_GUILESS_MAIN(TerminationTest)
#include "tst_termination.moc"
