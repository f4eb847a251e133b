#include "e2e/station_fixture.h"

#include "InstrumentServer.h"

#include "window/SelfDischargeChart.h"
#include "window/StationApplication.h"
#include "window/StationWindow.h"
#include "window/WidgetPrompts.h"

#include "alarms/AlarmMonitor.h"
#include "base/TextFile.h"
#include "link/StationState.h"
#include "report/ExportedTest.h"
#include "report/ReportContent.h"
#include "results/ResultsFile.h"
#include "results/ResultsLog.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace e2e;

namespace {

// Milliseconds, the upper bound of each wait; a wait ends as soon as its condition holds.
constexpr int Timeout = 15000;

// Windows-1251 as the results file has it, for the letters these lines use:
// ASCII as is, А..я from 0xC0 on.
QByteArray windows1251(const QString &text)
{
    QByteArray bytes;
    // For example, я is U+044F, 0x3F past А, and becomes 0xC0 + 0x3F = 0xFF. Anything outside А..я
    // keeps just its low byte, so expected texts must hold to ASCII and these letters.
    for (const QChar c : text)
        bytes +=
            c.unicode() >= 0x0410 && c.unicode() <= 0x044F ? char(0xC0 + (c.unicode() - 0x0410)) : char(c.unicode());
    return bytes;
}

} // namespace

// `--lang en`: the window speaks English, and the files it writes stay as they are.
class EnglishWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<InstrumentServer> m_instrument;
    WindowFixture m_window;

    bool clickWhenEnabled(const char *name) { return m_window.clickWhenEnabled(name, Timeout); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_window.begin());
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        auto *application = static_cast<StationApplication *>(QCoreApplication::instance());
        QVERIFY(application->useLanguage(QStringLiteral("en")));
    }
    void cleanupTestCase()
    {
        m_window.close();
        m_instrument.reset();
        static_cast<StationApplication *>(QCoreApplication::instance())->useLanguage(QStringLiteral("ru"));
        m_window.end();
    }

    void windowInEnglishResultsFileInRussian()
    {
        SimOptions options = instrumentOptions("127.0.73.1");
        options.port = 0;
        options.framesPerSecond = 50;
        options.speed = 1200;
        m_instrument = std::make_unique<InstrumentServer>(options);
        QVERIFY(m_instrument->listen());
        textfile::writeLines(m_window.filePath("Settings.bin"), settingsLines("127.0.73.1", false));
        m_window.open(m_instrument->port());

        // The page's own texts and the core's, shown through the panel refresh.
        QCOMPARE(m_window.control<QTabWidget>("PageControl")->tabText(2), QString("Settings"));
        QCOMPARE(m_window.control<QPushButton>("BConnect")->text(), QString("Connect"));
        QCOMPARE(m_window.control<QPushButton>("ButtonSTART1")->text(), QString("Start"));
        QCOMPARE(m_window.control<QPushButton>("ButtonSTOP1")->text(), QString("Stop"));
        QVERIFY(clickWhenEnabled("BConnect"));
        QTRY_VERIFY_WITH_TIMEOUT(m_window.state.linkAlive == 1, Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->windowTitle().endsWith("SELF-DISCHARGE RECORDER"), Timeout);

        const QString results = m_window.filePath("cell.txt");
        m_window.prompts.saveAnswers << OperatorPrompts::SaveChoice{results, 0};
        QVERIFY(clickWhenEnabled("ButtonSelfRezFile"));
        auto *objectName = m_window.control<QLineEdit>("EditOBJName");
        QTRY_VERIFY_WITH_TIMEOUT(objectName->isEnabled(), Timeout);
        QTest::keyClicks(objectName, "Cell 3");
        m_window.control<QComboBox>("ComboBoxURange")->setCurrentIndex(2);
        m_window.control<QComboBox>("ComboBoxDCHSelfEndT")->setCurrentIndex(3); // one day
        QCOMPARE(m_window.control<QComboBox>("ComboBoxDCHSelfEndT")->currentText(), QString("d")); // "сут" in the file
        QVERIFY(clickWhenEnabled("ButtonSTART1"));
        QTRY_VERIFY_WITH_TIMEOUT(m_window->session().log().lineCount() >= 4 + 1, Timeout);

        // The header, byte for byte as the Russian station writes it. Read and let go
        // at once: a file held open keeps the station's next save from replacing it on
        // Windows.
        const std::optional<QByteArray> bytes = textfile::readBytes(results);
        QVERIFY(bytes);
        const QList<QByteArray> lines = bytes->split('\n');
        QVERIFY(lines.size() >= 5);
        QCOMPARE(lines[0], windows1251("Объект: Cell 3\r"));
        QCOMPARE(lines[1], windows1251("Саморазряд до 1В или 1сут\r"));
        QVERIFY2(lines[2].startsWith(windows1251("Начало тестирования: ")), lines[2].constData());
        QCOMPARE(lines[3], windows1251("Время,сут.   U,В\r"));
        QVERIFY2(lines[4].contains(','), lines[4].constData()); // the Russian locale's decimal comma

        QCOMPARE(m_window.control<QPushButton>("ButtonChartCompare")->text(), QString("Compare..."));

        QVERIFY(clickWhenEnabled("ButtonSTOP1"));
        QVERIFY2(m_window.prompts.messages.isEmpty() && m_window.prompts.errors.isEmpty(),
            qPrintable((m_window.prompts.messages + m_window.prompts.errors).join(u'|')));
    }

    // The chart's model names its time unit in Russian (the report writes it so); the
    // axis shows it in English.
    void chartAxesInEnglish()
    {
        SelfDischargeChart chart;
        chart.apply({true, QStringLiteral("Время, ч"), chart::TimeAxisScale{100, 5, 3}, {{0, 12.0}, {50, 11.9}}});
        QCOMPARE(chart.timeAxis().title, QString("Time, h"));
        QCOMPARE(chart.voltageAxis().title, QString("Voltage, V"));
        chart.setVoltageView(chart::VoltageView::ChangeFromStart);
        QCOMPARE(chart.voltageAxis().title, QString("U − U₀, mV"));
    }

    // A report made from an English window reads English; station-report, with no
    // translator, keeps writing Russian (its own tests).
    void reportInTheWindowsLanguage()
    {
        ExportedTest record;
        const ReportContent content = reportContent(record, QLocale::c(), 0);
        QCOMPARE(content.title, QString("Self-discharge test report"));
        QCOMPARE(content.test.value(0).label, QString("Object"));
        QCOMPARE(content.test.value(0).value, QString("not given"));
        QVERIFY(content.missing.join(u' ').contains("no measurement"));
    }

    // An alarm reads English on the window; the journal and the alarm command take
    // its Russian text.
    void alarmInEnglishOnTheWindowOnly()
    {
        AlarmMonitor monitor;
        StationSnapshot snapshot;
        snapshot.instrumentHeard = true;
        snapshot.testRunning = true;
        snapshot.resultsFileChosen = true;
        snapshot.memoryOverflow = true;
        const QDateTime utc = QDateTime::currentDateTimeUtc();
        // The first check, at 0 ms, reports the overflow at once and starts the count for the lost
        // link.
        QCOMPARE(monitor.check(snapshot, {0, utc}).size(), 1); // the overflow; the link is lost from now
        const qint64 lost = monitor.settings().linkLostAfter.count();
        // Exactly at the threshold the link alarm is due. The overflow is still set in the
        // snapshot but is not reported again, so one event comes back.
        const QList<AlarmEvent> events = monitor.check(snapshot, {lost, utc.addMSecs(lost)});
        QCOMPARE(events.size(), 1);
        // Milliseconds to whole minutes, as the message prints them: 600000 would give 10.
        const QString minutes = QString::number(lost / 60000);
        QCOMPARE(events[0].text, QStringLiteral("Нет связи с прибором дольше %1 мин").arg(minutes));
        QCOMPARE(events[0].windowText(), QStringLiteral("No link to the instrument for over %1 min").arg(minutes));
        QVERIFY(alarmEventLine(events[0]).endsWith(events[0].text));
        const std::optional<AlarmEntry> overflow = monitor.entry(AlarmKind::MemoryOverflow);
        QVERIFY(overflow);
        QCOMPARE(overflow->text, QStringLiteral("Переполнение памяти записей прибора"));
        QCOMPARE(overflow->windowText(), QStringLiteral("Instrument's record memory overflowed"));
    }

    // The message box is where a message marked for translation becomes English; a
    // text nobody marked is shown as it is.
    void messageBoxInEnglish()
    {
        WidgetPrompts prompts;
        QString caption;
        QString text;
        QTimer answer;
        // showMessage() and showError() block until their box closes, so the timer, running in the
        // box's own event loop, reads the texts and accepts it. It repeats every 10 ms, serves
        // both calls, and does nothing on a tick without a box.
        connect(&answer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                caption = box->windowTitle();
                text = box->text();
                box->accept();
            }
        });
        answer.start(10);

        prompts.showMessage(ResultsFile::SaveFailedMessage);
        QCOMPARE(caption, QString("Self-discharge"));
        QCOMPARE(text, QString("  The self-discharge results file could not be saved!"));
        prompts.showError(QStringLiteral("Слово без перевода"));
        QCOMPARE(text, QStringLiteral("Слово без перевода"));
    }
};

int main(int argc, char *argv[])
{
    // Created before the test object and destroyed after it, as widgets need a living application.
    StationApplication application(argc, argv);
    EnglishWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_english_window.moc"
