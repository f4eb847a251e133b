#include "station/TerminationSignals.h"
#include "support/TerminationRequests.h"

#include <QSignalSpy>
#include <QTest>

class TerminationTest : public QObject {
    Q_OBJECT

private slots:
    void requestsArriveOnTheEventLoop_data()
    {
        QTest::addColumn<int>("number");
        for (const TerminationRequest &request : terminationRequests())
            QTest::newRow(request.name) << request.number;
    }
    void requestsArriveOnTheEventLoop()
    {
        QFETCH(int, number);
        TerminationSignals termination;
        QVERIFY(termination.active());
        QSignalSpy requested(&termination, &TerminationSignals::terminationRequested);
        QVERIFY(requestTermination(number)); // handled: the process lives on
        QVERIFY(requested.wait(5000));
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.first().first().toInt(), number);
    }

    // Caught from the first moment: a request before anyone listens waits for the listener.
    void aRequestBeforeTheEventLoopIsKept()
    {
        TerminationSignals::installEarly();
        const TerminationRequest first = terminationRequests().first();
        QVERIFY(requestTermination(first.number));
        TerminationSignals termination;
        QSignalSpy requested(&termination, &TerminationSignals::terminationRequested);
        QVERIFY(requested.wait(5000));
        QCOMPARE(requested.first().first().toInt(), first.number);
    }

    // A write past the file-size limit fails like a full disk instead of killing us.
    void theFileSizeLimitSignalIsIgnored()
    {
        TerminationSignals::installEarly();
        const std::optional<bool> ignored = fileSizeSignalIgnored();
        if (!ignored)
            QSKIP("no file-size limit on this platform");
        QVERIFY(*ignored);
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
