#include "window/SelfDischargeChart.h"
#include "window/StationWindow.h"

#include "base/TextFile.h"
#include "link/Frame.h"
#include "link/StationState.h"
#include "results/ResultsLog.h"
#include "support/InstrumentPeer.h"
#include "support/WindowFixture.h"

#include <QTest>
#include <QTimer>

#include <memory>

namespace {

constexpr int Timeout = 10000;

const QStringList Header{
    "Объект: Элемент", "Саморазряд до 1В или 1ч", "Начало тестирования: 1/1/26", "Время,сут.   U,В"};

// The time axis's steps across its range.
double timeSteps(const SelfDischargeChart &chart)
{
    return chart.timeAxis().range.span() / chart.timeAxis().interval;
}

} // namespace

// The chart inside the window: far times in a results file or a record frame stall nothing.
class ChartWindowTest : public QObject {
    Q_OBJECT

    WindowFixture m_window;

    StationWindow &startWindow(const QString &address, quint16 port, const QString &results)
    {
        m_window.writeSettings(settingsLines(address, true, results, "Элемент"));
        return m_window.open(port);
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init() { QVERIFY(m_window.begin()); }
    void cleanup() { m_window.end(); }

    // A results file that ends 20,000 days after its start loads like any other.
    void farResultsFileLoads()
    {
        const QString results = m_window.filePath("results.txt");
        QVERIFY(textfile::writeLines(results, Header + QStringList{"1.00000000 4.100", "20000.00000000 4.000"}));
        StationWindow &window = startWindow("", 5003, results);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *chart = window.findChild<SelfDischargeChart *>("ChartCHDCH");
        QCOMPARE(chart->timeAxis().range.max, 22000.0);
        QCOMPARE(chart->shownPoints().size(), 2);
        QVERIFY(timeSteps(*chart) <= SelfDischargeChart::MaxTimeTicks);
        QVERIFY(m_window.prompts.messages.isEmpty());
    }

    // A record stamped 2^48 - 1 ticks (a record memory reading all ones) is logged and drawn,
    // and the frames after it are answered as before.
    void farRecordIsAnsweredAndTheLinkGoesOn()
    {
        InstrumentPeer instrument("127.0.56.1");
        const QString results = m_window.filePath("results.txt");
        QVERIFY(textfile::writeLines(results, Header));
        StationWindow &window = startWindow("127.0.56.1", instrument.port(), results);
        window.findChild<QTimer *>("TimerConnect")->setInterval(300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        frame::Bytes record{};
        frame::write16(&record[frame::telemetry::RecordNumber], 1);
        frame::write48(&record[frame::telemetry::Clock], (quint64(1) << 48) - 1);
        frame::write16(&record[frame::telemetry::AdcCode], 6250);
        frame::writeFloat(&record[frame::telemetry::CoefNoDivider], 625.0f);
        QTRY_VERIFY_WITH_TIMEOUT(instrument.lastIsOpen(), Timeout);
        instrument.send(record);
        QTRY_COMPARE_WITH_TIMEOUT(window.session().log().lineCount(), 5, Timeout);
        QTRY_COMPARE_WITH_TIMEOUT(instrument.received.size(), qsizetype(frame::Size), Timeout);

        instrument.send(frame::Bytes{});
        QTRY_COMPARE_WITH_TIMEOUT(instrument.received.size(), qsizetype(2 * frame::Size), Timeout);
        auto *chart = window.findChild<SelfDischargeChart *>("ChartCHDCH");
        QCOMPARE(chart->timeAxis().range.max, 420000.0);
        QCOMPARE(chart->shownPoints().size(), 1);
        QVERIFY(timeSteps(*chart) <= SelfDischargeChart::MaxTimeTicks);
        QLocale::setDefault(QLocale::c());
    }
};

QTEST_MAIN(ChartWindowTest)
#include "tst_chart_window.moc"
