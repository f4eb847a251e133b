#include "station/AlarmFeed.h"
#include "station/EventJournal.h"
#include "station/HeadlessStation.h"
#include "station/LiveAnalysis.h"
#include "station/SettingsBinFile.h"
#include "station/StationWatch.h"
#include "window/AlarmBanner.h"
#include "window/AlarmDisplay.h"
#include "window/AlarmListPanel.h"
#include "window/ChartPage.h"
#include "window/SelfDischargeChart.h"
#include "window/StationWindow.h"

#include "analysis/AnalysisTexts.h"
#include "base/TextFile.h"
#include "link/ControlFrame.h"
#include "link/StationState.h"
#include "report/pdf/ReportActions.h"
#include "report/pdf/ResultsReports.h"
#include "results/ResultsLines.h"
#include "support/JournalTexts.h"
#include "support/WindowFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

constexpr int Timeout = 20000;

// Ten days of a cell losing 3 mV a day, a measurement an hour.
QStringList cellLog()
{
    QStringList lines{QStringLiteral("Объект: АКБ-3"), QStringLiteral("Саморазряд до 4В или 30сут"),
        QStringLiteral("Начало тестирования: 01.03.2025 09:00:00"), QStringLiteral("Время,сут.   U,В")};
    for (int hour = 0; hour <= 240; ++hour)
        lines << measurementLine(hour / 24.0L, 4.1 - 0.003 * hour / 24.0 + 0.0002 * std::sin(hour));
    return lines;
}

} // namespace

// The page "Анализ", the report buttons, the alarms and the journal on the window.
class WatchWindowTest : public QObject {
    Q_OBJECT

    WindowFixture m_window;

    // The window over a results file with ten days of measurements, opened on `page`.
    void openWithLog(int page = 1, const QByteArray &stationIni = QByteArray())
    {
        QVERIFY(textfile::writeLines(m_window.filePath("cell.txt"), cellLog()));
        SettingsBin settings;
        settings.resultsFileName = m_window.filePath("cell.txt");
        settings.page = page;
        settings.objectName = QStringLiteral("АКБ-3");
        QVERIFY(textfile::writeLines(m_window.filePath("Settings.bin"), settingsbin::settingsLines(settings)));
        if (!stationIni.isEmpty()) {
            QFile ini(m_window.filePath("Station.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write(stationIni);
        }
        m_window.open();
    }

    // Offscreen pictures to look at, when STATION_SHOTS names a folder.
    void shoot(QWidget *widget, const QString &name)
    {
        const QString folder = qEnvironmentVariable("STATION_SHOTS");
        if (!folder.isEmpty())
            widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init() { QVERIFY(m_window.begin()); }
    void cleanup() { m_window.end(); }

    // The fourth page follows the log loaded at start-up and the operator's edits;
    // the status line shows the rate beside the voltage; the window and limits set
    // on the page go to Station.ini.
    void analysisPageFollowsTheLog()
    {
        openWithLog(3);
        auto *pages = m_window.control<QTabWidget>("PageControl");
        QCOMPARE(pages->tabText(3), QStringLiteral("Анализ"));
        QCOMPARE(pages->currentIndex(), 3); // Settings.bin's page line may name it
        QCOMPARE(m_window.control<QLabel>("LabelAnalysisCount")->text(), QStringLiteral("241"));
        // The fit and the verdict's checks come from their worker.
        QTRY_COMPARE_WITH_TIMEOUT(
            m_window.control<QLabel>("LabelAnalysisVerdict")->text(), QStringLiteral("ВНИМАНИЕ"), Timeout);
        shoot(&m_window.window(), "analysis-page");
        const QString rate = statusLineRateText(m_window->watch().analysis().figures());
        QVERIFY(rate.endsWith(QStringLiteral(" мВ/сут")));
        // "≈" until the verdict is final: this test is ten days long, its verdict final.
        QVERIFY2(!rate.startsWith(u'≈') && m_window->watch().analysis().figures().verdictFinal, qPrintable(rate));
        QVERIFY2(std::abs(QLocale::c().toDouble(rate.section(u' ', 0, 0)) - 3.0) < 0.1, qPrintable(rate));
        auto *rateLabel = m_window.control<QLabel>("LabelRateState");
        QCOMPARE(rateLabel->text(), rate);
        // Between the mode and the maker's mark (its drawing reaches left of its label),
        // fitting its room.
        QVERIFY(rateLabel->geometry().right() < m_window.control<QLabel>("Label_Tevra_1")->x() - 6);
        QVERIFY(rateLabel->geometry().right() < m_window.control("MakerMarkOrnament")->x() - 4);
        QVERIFY(rateLabel->fontMetrics().horizontalAdvance(rate) <= rateLabel->width());

        // The operator deletes the last day's lines from the results box.
        auto *box = m_window.control<QPlainTextEdit>("MemoSelfRez");
        box->setPlainText(cellLog().mid(0, 4 + 217).join(u'\n'));
        QTRY_COMPARE_WITH_TIMEOUT(
            m_window.control<QLabel>("LabelAnalysisCount")->text(), QStringLiteral("217"), Timeout);

        auto *pass = m_window.control<QLineEdit>("EditAnalysisPassLimit");
        pass->selectAll();
        QTest::keyClicks(pass, "4");
        QTRY_COMPARE(m_window.control<QLabel>("LabelAnalysisVerdict")->text(), QStringLiteral("ГОДЕН"));
        m_window->close();
        m_window->watch().journal().flush();
        QCOMPARE(AnalysisSettings::load(m_window.filePath("Station.ini")).limits.pass, 4.0);
        QVERIFY(journalTexts().contains(QStringLiteral("настройки сохранены в Station.ini")));
        QVERIFY(journalTexts().contains(QStringLiteral("настройки сохранены в Settings.bin")));
    }

    // "Показывать аппроксимацию и прогноз" draws the fitted curve on the chart, and
    // unticking it takes the curve away.
    void fitCurveFollowsItsCheckBox()
    {
        openWithLog(3);
        const SelfDischargeChart &chart = m_window->chartPage().chart();
        QCOMPARE(chart.fitPoints().size(), 0);
        auto *show = m_window.control<QCheckBox>("CheckBoxAnalysisShowFit");
        show->click();
        QTRY_VERIFY_WITH_TIMEOUT(chart.fitPoints().size() > 1, Timeout);
        show->click();
        QTRY_COMPARE_WITH_TIMEOUT(chart.fitPoints().size(), 0, Timeout);
    }

    // "Экспорт..." and "Отчёт PDF..." on page "Управление": the dialog first, the
    // files written off the window's thread, the analysis figures in them, the results
    // file named also after STOP, and a failure's message after the writing.
    void reportButtons()
    {
        openWithLog(0);
        auto *exportButton = m_window.control<QPushButton>("ButtonExportResults");
        auto *reportButton = m_window.control<QPushButton>("ButtonReportPdf");
        QCOMPARE(exportButton->text(), QStringLiteral("Экспорт..."));
        QCOMPARE(reportButton->text(), QStringLiteral("Отчёт PDF..."));
        // In the group of the results file, on the row of "Файл...", inside the group.
        auto *fileButton = m_window.control<QPushButton>("ButtonSelfRezFile");
        QCOMPARE(exportButton->parentWidget(), fileButton->parentWidget());
        QCOMPARE(exportButton->y(), fileButton->y());
        QVERIFY(exportButton->x() > fileButton->geometry().right());
        QVERIFY(reportButton->x() > exportButton->geometry().right());
        QVERIFY(reportButton->geometry().right() < fileButton->parentWidget()->width() - 4);
        for (QPushButton *button : {exportButton, reportButton})
            QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) + 8 <= button->width(),
                qPrintable(button->text()));
        shoot(&m_window.window(), "control-page");

        // The export carries the figures as they stand: the fit's once it has come.
        QTRY_VERIFY_WITH_TIMEOUT(m_window->watch().analysis().figures().computed, Timeout);
        m_window->session().stopTest(QDateTime(QDate(2025, 3, 11), QTime(10, 0)));
        QVERIFY(m_window.state.resultsFileName.isEmpty());
        const QString csv = m_window.filePath("out/cell.csv");
        QVERIFY(QDir().mkpath(m_window.filePath("out")));
        m_window.prompts.saveAnswers << OperatorPrompts::SaveChoice{csv, 0};
        QTest::mouseClick(exportButton, Qt::LeftButton);
        QCOMPARE(m_window.prompts.saveDialogs.last().title, reportactions::ExportDialogTitle);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->reports().busy() && exportButton->isEnabled(), Timeout);
        QFile jsonFile(m_window.filePath("out/cell.json"));
        QVERIFY(jsonFile.open(QIODevice::ReadOnly));
        const QJsonObject json = QJsonDocument::fromJson(jsonFile.readAll()).object();
        QCOMPARE(json["resultsFile"].toObject()["name"].toString(), QStringLiteral("cell.txt"));
        QCOMPARE(json["measurementCount"].toInt(), 241);
        QVERIFY(json["interruption"].isObject());
        const QJsonObject analysis = json["analysis"].toObject();
        QVERIFY2(std::abs(analysis["rateMillivoltsPerDay"].toDouble() - 3.0) < 0.1, qPrintable(jsonFile.fileName()));
        QCOMPARE(analysis["verdict"].toString(), QStringLiteral("warning"));
        QVERIFY(analysis["verdictFinal"].toBool());
        QVERIFY(analysis["rateLowMillivoltsPerDay"].toDouble() < 3.0);
        QVERIFY(analysis["rateHighMillivoltsPerDay"].toDouble() > 3.0);
        QCOMPARE(analysis["passLimitMillivoltsPerDay"].toDouble(), 2.0);
        QCOMPARE(analysis["minimumTestDays"].toDouble(), 1.0);
        QVERIFY(QFile::exists(csv));

        const QString pdf = m_window.filePath("out/cell.pdf");
        m_window.prompts.saveAnswers << OperatorPrompts::SaveChoice{pdf, 0};
        QTest::mouseClick(reportButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->reports().busy() && reportButton->isEnabled(), Timeout);
        QFile report(pdf);
        QVERIFY(report.open(QIODevice::ReadOnly));
        QVERIFY(report.read(5) == "%PDF-");
        const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
        if (!pdftotext.isEmpty()) {
            QProcess text;
            text.start(pdftotext, {pdf, "-"});
            QVERIFY(text.waitForFinished(Timeout));
            const QString shown = QString::fromUtf8(text.readAllStandardOutput());
            for (const char *expected : {"Скорость саморазряда", "ВНИМАНИЕ", "Предел ГОДЕН", "cell.txt"})
                QVERIFY2(shown.contains(QString::fromUtf8(expected)), expected);
        }
        QVERIFY(m_window.prompts.messages.isEmpty());

        // A folder that is not there: nothing written, the message after the writing.
        m_window.prompts.saveAnswers << OperatorPrompts::SaveChoice{m_window.filePath("missing/cell.csv"), 0};
        QTest::mouseClick(exportButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_window.prompts.messages.size(), 1, Timeout);
        QVERIFY(m_window.prompts.messages.front().startsWith(reportactions::ExportFailedMessage + "\n«"));
        QVERIFY(!QFile::exists(m_window.filePath("missing")));
        QTRY_VERIFY(journalTexts().contains(
            "не удалось записать файл: " + QDir::toNativeSeparators(m_window.filePath("missing/cell.csv"))));
        QVERIFY(journalTexts().contains("записан файл: " + QDir::toNativeSeparators(pdf)));
    }

    // The banner beside the tabs shows an alarm that waits; one click opens the list,
    // one more acknowledges; the conditions and thresholds set on the page "Анализ"
    // take effect at once and go to Station.ini.
    void alarmsOnTheWindow()
    {
        // The results file the settings name, and nothing heard from the instrument:
        // with no grace at all the lost link is an alarm at the first check. (The log's
        // verdict becomes final, news of its own, not looked at here.)
        openWithLog(1, "[alarms]\nlink_lost_minutes=0\nverdict_final=false\n");
        auto *pages = m_window.control<QTabWidget>("PageControl");
        auto *banner = qobject_cast<AlarmBanner *>(pages->cornerWidget(Qt::TopRightCorner));
        QVERIFY(banner);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window.window()));
        QTRY_VERIFY_WITH_TIMEOUT(banner->isVisible(), Timeout);
        QCOMPARE(banner->view().look, AlarmBannerView::Look::Fault);
        // Beside the last tab, within the page control, on the tabs' row.
        const QRect bannerArea(banner->mapTo(pages, QPoint(0, 0)), banner->size());
        const QRect lastTab = pages->tabBar()->tabRect(pages->count() - 1).translated(pages->tabBar()->pos());
        QVERIFY2(bannerArea.left() > lastTab.right(), qPrintable(QString::number(bannerArea.left())));
        QVERIFY(pages->rect().contains(bannerArea));
        QVERIFY(bannerArea.top() < lastTab.bottom());
        shoot(&m_window.window(), "alarm-banner");

        QTest::mouseClick(banner, Qt::LeftButton);
        AlarmListPanel &list = m_window->alarmDisplay().list();
        QTRY_VERIFY(list.isVisible());
        shoot(&list, "alarm-list");
        auto *acknowledge = list.findChild<QPushButton *>("AlarmAcknowledge_link_lost");
        QVERIFY(acknowledge);
        QTest::mouseClick(acknowledge, Qt::LeftButton);
        const QList<AlarmEntry> entries = m_window->watch().alarms().service().entries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].status, AlarmStatus::Acknowledged);
        QCOMPARE(banner->view().look, AlarmBannerView::Look::Acknowledged);
        list.hide();

        // Switched off on the page: the alarm ends at the next check.
        pages->setCurrentIndex(3);
        shoot(&m_window.window(), "analysis-page-alarms");
        auto *linkLost = m_window.control<QCheckBox>("CheckBoxAlarmLinkLost");
        QVERIFY(linkLost->isChecked());
        QTest::mouseClick(linkLost, Qt::LeftButton);
        QVERIFY(!m_window->watch().alarms().settings().isEnabled(AlarmKind::LinkLost));
        QTRY_VERIFY_WITH_TIMEOUT(m_window->watch().alarms().service().entries().isEmpty(), Timeout);
        QTRY_VERIFY(!banner->isVisible());

        // A threshold that is no number turns red and is not taken.
        auto *periods = m_window.control<QLineEdit>("EditAlarmNoMeasurementPeriods");
        periods->selectAll();
        QTest::keyClicks(periods, "two");
        QVERIFY(!m_window.control<QLabel>("LabelAlarmSettingsProblem")->text().isEmpty());
        QCOMPARE(periods->palette().color(QPalette::Text), QColor(255, 0, 0));
        QCOMPARE(m_window->watch().alarms().settings().noMeasurementPeriods, 2.0);
        periods->selectAll();
        QTest::keyClicks(periods, "3.5");
        QCOMPARE(m_window->watch().alarms().settings().noMeasurementPeriods, 3.5);
        QVERIFY(m_window.control<QLabel>("LabelAlarmSettingsProblem")->text().isEmpty());

        m_window->close();
        m_window->watch().journal().flush();
        QSettings ini(m_window.filePath("Station.ini"), QSettings::IniFormat);
        QCOMPARE(ini.value("alarms/link_lost").toString(), QStringLiteral("false"));
        QCOMPARE(ini.value("alarms/no_measurement_periods").toString(), QStringLiteral("3.5"));
        QCOMPARE(ini.value("alarms/link_lost_minutes").toString(), QStringLiteral("0"));
        const QStringList texts = journalTexts();
        QVERIFY(texts.indexOf(QRegularExpression("^тревога start link_lost: .*")) >= 0);
        QVERIFY(texts.indexOf(QRegularExpression("^тревога ack link_lost: .*")) >
            texts.indexOf(QRegularExpression("^тревога start link_lost: .*")));
        QVERIFY(texts.indexOf(QRegularExpression("^тревога end link_lost: .*")) >= 0);
    }

    // The operator's side of the journal: manual mode entered and left, each manual
    // request, an access code that is not the code (never the text typed).
    void operatorActionsJournalled()
    {
        m_window.open();
        m_window.state.linkAlive = 1;
        auto *password = m_window.control<QLineEdit>("EditPASSWORD");
        auto *manual = m_window.control<QRadioButton>("RadioB_HAND");
        // The link kept alive by hand: no instrument here.
        const auto pass = [this] {
            m_window.state.linkAlive = 1;
            m_window.state.watchdogCount = 0;
            m_window->refreshPanel();
        };
        pass();
        password->setFocus();
        QTest::keyClicks(password, "1234");
        QTest::keyClick(password, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT((pass(), journalTexts().contains("код доступа ручного режима отклонён")), Timeout);
        QTest::keyClick(password, Qt::Key_Return); // the same text again says nothing new
        for (int i = 0; i < 3; ++i)
            pass();

        password->clear();
        QTest::keyClicks(password, "8093");
        QTest::keyClick(password, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT((pass(), manual->isEnabled()), Timeout);
        QTest::mouseClick(manual, Qt::LeftButton);
        pass();
        QTest::mouseClick(m_window.control<QPushButton>("ButtonDiv25_On"), Qt::LeftButton);
        password->clear();
        pass();
        m_window->watch().journal().flush();

        const QStringList texts = journalTexts();
        QCOMPARE(texts.count("код доступа ручного режима отклонён"), 1);
        const int entered = texts.indexOf("ручной режим включён");
        const int request = texts.indexOf("ручной запрос: делитель 1:25: включить");
        const int left = texts.indexOf("ручной режим выключен");
        QVERIFY2(entered >= 0 && entered < request && request < left, qPrintable(texts.join(u'\n')));
        for (const QString &text : texts)
            QVERIFY(!text.contains("1234") && !text.contains("8093"));
    }

    // "Задать" sends the field's text as it stands at the click, also when no panel
    // pass came between the typing and the click, and the journal names that value.
    void aCoefficientClickedRightAfterTypingIsSent()
    {
        m_window.open();
        const auto pass = [this] {
            m_window.state.linkAlive = 1;
            m_window.state.watchdogCount = 0;
            m_window->refreshPanel();
        };
        pass();
        auto *password = m_window.control<QLineEdit>("EditPASSWORD");
        QTest::keyClicks(password, "8093");
        QTRY_VERIFY_WITH_TIMEOUT((pass(), m_window.control<QRadioButton>("RadioB_HAND")->isEnabled()), Timeout);
        QTest::mouseClick(m_window.control<QRadioButton>("RadioB_HAND"), Qt::LeftButton);
        pass();
        auto *field = m_window.control<QLineEdit>("Edit_UScale5");
        auto *set = m_window.control<QPushButton>("Button_UScale5");
        QVERIFY(set->isEnabled());

        field->selectAll();
        QTest::keyClicks(field, "260");
        QTest::mouseClick(set, Qt::LeftButton);
        QCOMPARE(m_window.state.requestCoefficientDiv5, StationState::Flag(1));
        const frame::Bytes sent = composeControlFrame(m_window.state, true);
        QVERIFY(sent[frame::control::CoefficientRequests] & frame::control::CoefficientDiv5Bit);
        QCOMPARE(frame::readFloat(&sent[frame::control::CoefDiv5]), 260.0f);

        // Typed on to a text that is no coefficient and clicked before a pass disables
        // the button: nothing is sent, nothing journalled.
        field->selectAll();
        QTest::keyClicks(field, "0");
        QTest::mouseClick(set, Qt::LeftButton);
        QCOMPARE(m_window.state.requestCoefficientDiv5, StationState::Flag(0));
        m_window->watch().journal().flush();
        const QStringList texts = journalTexts();
        QCOMPARE(texts.filter("ручной запрос: коэффициент делителя 1:5").size(), 1);
        QVERIFY(texts.contains("ручной запрос: коэффициент делителя 1:5: задать 260"));
    }

    // The window and the headless station are one Station with another face: from the
    // same Settings.bin and results file they journal the same lines, the headless
    // station adding only the store's state, which the window shows on its label.
    void bothFacesJournalAlike()
    {
        const QString results = m_window.filePath(QStringLiteral("cell.txt"));
        QVERIFY(textfile::writeLines(results, cellLog().mid(0, 6)));
        SettingsBin values;
        values.serverAddress = QStringLiteral("127.0.0.1");
        values.resultsFileName = results;
        const auto journalOf = [&](const QString &name, const std::function<void()> &run) {
            const QString directory = m_window.filePath(name);
            QDir().mkpath(directory);
            QDir::setCurrent(directory);
            textfile::writeLines(SettingsBinFile::FileName, settingsbin::settingsLines(values));
            m_window.state = StationState{};
            run();
            QStringList texts = journalTexts();
            texts.replaceInStrings(QDir::toNativeSeparators(directory), QStringLiteral("DIR"));
            return texts;
        };
        const QStringList window = journalOf(QStringLiteral("window"), [this] {
            m_window.open().watch().journal().flush();
            m_window.close();
        });
        FakePrompts headlessPrompts;
        QStringList headless = journalOf(
            QStringLiteral("headless"), [&] { HeadlessStation station(m_window.state, -1, headlessPrompts); });
        QVERIFY(headless.removeAll(QStringLiteral("хранилище: Архив: вкл.")) == 1);
        QCOMPARE(window, headless);
        QCOMPARE(window.first(), QStringLiteral("станция запущена в DIR; прибор 127.0.0.1, подключение выключено"));
        QVERIFY(window.contains(QStringLiteral("файл результатов: %1, строк: 6").arg(results)));
        QCOMPARE(window.last(), QStringLiteral("станция остановлена"));
    }
};

QTEST_MAIN(WatchWindowTest)
#include "tst_watch_window.moc"
