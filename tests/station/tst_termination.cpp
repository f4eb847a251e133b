#include "station/TerminationSignals.h"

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
        QTest::newRow("SIGHUP: the terminal closed") << int(SIGHUP);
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

    // Caught from the first moment: a signal before anyone listens waits for the listener.
    void aSignalBeforeTheEventLoopIsKept()
    {
        TerminationSignals::installEarly();
        QVERIFY(std::raise(SIGTERM) == 0);
        TerminationSignals termination;
        QSignalSpy requested(&termination, &TerminationSignals::terminationRequested);
        QVERIFY(requested.wait(5000));
        QCOMPARE(requested.first().first().toInt(), int(SIGTERM));
    }

    // A write past the file-size limit fails like a full disk instead of killing us.
    void theFileSizeLimitSignalIsIgnored()
    {
        TerminationSignals::installEarly();
        struct sigaction current { };
        QCOMPARE(::sigaction(SIGXFSZ, nullptr, &current), 0);
        QVERIFY(current.sa_handler == SIG_IGN);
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
