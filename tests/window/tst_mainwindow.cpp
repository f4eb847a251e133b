#include "session/ClientSocket.h"
#include "station/EventJournal.h"
#include "station/SettingsBinFile.h"
#include "station/StationWatch.h"
#include "window/ColourSwatch.h"
#include "window/ResultsLogView.h"
#include "window/SelfDischargeChart.h"
#include "window/SettingsPage.h"
#include "window/StationWindow.h"
#include "window/StatusLine.h"
#include "window/WidgetPrompts.h"

#include "base/TextFile.h"
#include "link/StationState.h"
#include "results/ResultsLog.h"
#include "support/WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using FlagOf = StationState::Flag StationState::*;
Q_DECLARE_METATYPE(FlagOf)

namespace {
const FlagOf AllRequests[] = {
    &StationState::requestMeasuringSwitchOn,
    &StationState::requestMeasuringSwitchOff,
    &StationState::requestDiv5On,
    &StationState::requestDiv5Off,
    &StationState::requestDiv25On,
    &StationState::requestDiv25Off,
    &StationState::requestDiv125On,
    &StationState::requestDiv125Off,
    &StationState::requestCoefficientNoDivider,
    &StationState::requestCoefficientDiv5,
    &StationState::requestCoefficientDiv25,
    &StationState::requestCoefficientDiv125,
    &StationState::requestTestStart,
    &StationState::requestTestStop,
};
} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    WindowFixture m_window;

    QString journalText() const
    {
        QFile file(m_window.filePath("station.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Types as the operator would: "\b" backspace, "\r" Enter, "<" left arrow, "~" Delete.
    static void type(QWidget *field, const QString &keys)
    {
        for (const QChar c : keys) {
            switch (c.unicode()) {
            case u'\b': QTest::keyClick(field, Qt::Key_Backspace); break;
            case u'\r': QTest::keyClick(field, Qt::Key_Return); break;
            case u'<': QTest::keyClick(field, Qt::Key_Left); break;
            case u'~': QTest::keyClick(field, Qt::Key_Delete); break;
            default: QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
        }
    }

private slots:
    void init()
    {
        QVERIFY(m_window.begin());
        m_window.open();
    }
    void cleanup() { m_window.end(); }

    void newWindowWithoutSettingsFile()
    {
        // A first start is information, not a fault: the status line and the journal
        // say the defaults are used, no box.
        QVERIFY(m_window.prompts.messages.isEmpty());
        QCOMPARE(m_window->statusLine().message(),
            QStringLiteral("Первый запуск: файла настроек Settings.bin нет, взяты значения по умолчанию"));
        QVERIFY(m_window.control("LabelStatusMessage")->isVisibleTo(&m_window.window()));
        m_window->watch().journal().flush();
        QVERIFY(
            journalText().contains(QStringLiteral("первый запуск: Settings.bin не было, взяты значения по умолчанию")));
        QCOMPARE(textfile::readLines(m_window.filePath("Settings.bin")),
            QStringList({"", "0", "0", "1", "1", "2", "0", "0", "8421504", "65280", "", "1", "1", "1", "1", "1", ""}));

        QCOMPARE(m_window->objectName(), QString("MF"));
        QCOMPARE(m_window->windowTitle(), QString("РЕГИСТРАТОР САМОРАЗРЯДА"));
        QCOMPARE(m_window->minimumSize(), QSize(613, 564));
        QCOMPARE(m_window->maximumSize(), QSize(613, 564));
        QVERIFY(!(m_window->windowFlags() & Qt::WindowMaximizeButtonHint));

        auto *pages = m_window.control<QTabWidget>("PageControl");
        QCOMPARE(pages->geometry(), QRect(0, 2, 617, 539));
        QCOMPARE(pages->count(), 4);
        const QStringList names{"TabSheet2", "TabSheet3", "TabSheetSettings", "TabSheetAnalysis"};
        const QStringList captions{"Управление", "График U", "Настройки", "Анализ"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(pages->widget(i)->objectName(), names[i]);
            QCOMPARE(pages->tabText(i), captions[i]);
        }
        QCOMPARE(pages->currentIndex(), 1);

        auto *range = m_window.control<QComboBox>("ComboBoxURange");
        QCOMPARE(range->count(), 4);
        QCOMPARE(range->currentIndex(), 0);
        QCOMPARE(range->currentText(), QString("3В"));
        QVERIFY(!range->isEditable()); // a plain list: nothing typed can stand for an item
        auto *unit = m_window.control<QComboBox>("ComboBoxDCHSelfEndT");
        QCOMPARE(unit->count(), 7);
        QCOMPARE(unit->itemText(6), QString("лет"));
        QCOMPARE(unit->currentText(), QString("ч"));
        QVERIFY(!m_window.control<QCheckBox>("CheckBoxAutoConnect")->isChecked());
        QVERIFY(!m_window.control<QCheckBox>("CheckBoxChartCHDCHPoins")->isChecked());
        QVERIFY(m_window.control<QRadioButton>("RadioB_AUTO")->isChecked());
        QVERIFY(!m_window.control<QRadioButton>("RadioB_HAND")->isChecked());
        QCOMPARE(m_window.control<QLineEdit>("EditPASSWORD")->echoMode(), QLineEdit::Password);
        QVERIFY(m_window.control("LabelTstFName")->isHidden());
        QVERIFY(m_window.control("Memo_Settings")->isHidden());
        QCOMPARE(m_window.control("ChartCHDCH")->geometry(), QRect(5, 13, 590, 432));
        QCOMPARE(m_window.control("ChartCHDCH")->parent(), m_window.control("GroupBox28"));
        QCOMPARE(m_window.control("Label_Tevra_1")->geometry(), QRect(520, 543, 18, 13));
        QCOMPARE(m_window.control("Label_Tevra_2")->geometry(), QRect(540, 543, 34, 13));
        QCOMPARE(m_window.control("PanelColor_ChartGrid")->toolTip(),
            QString("Выбор цвета координатной сетки области построения графиков"));
        auto *memo = m_window.control<QPlainTextEdit>("MemoSelfRez");
        QVERIFY(!memo->isReadOnly());
        QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::NoWrap); // a long line costs its length once
        const QFontMetrics monospace(memo->font());
        QCOMPARE(monospace.horizontalAdvance("i"), monospace.horizontalAdvance("Ж"));
    }

    void layoutTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("end voltage") << "EditDCHSelfEndU"
                                     << "1";
        QTest::newRow("end time") << "EditDCHSelfEndT"
                                  << "1";
        QTest::newRow("coefficient") << "Edit_UScale"
                                     << "1";
        QTest::newRow("coefficient 1:5") << "Edit_UScale5"
                                         << "1";
        QTest::newRow("coefficient 1:25") << "Edit_UScale25"
                                          << "1";
        QTest::newRow("coefficient 1:125") << "Edit_UScale125"
                                           << "1";
        QTest::newRow("address") << "Edit_Server_IP"
                                 << "";
        QTest::newRow("Object name") << "EditOBJName"
                                     << "";
        QTest::newRow("results file") << "LabelSelfRezFile"
                                      << "Файл не выбран!";
        QTest::newRow("results heading") << "Label2"
                                         << "Время,сут.   U,В";
        QTest::newRow("results footing") << "Label63"
                                         << "Время,сут.   U,В";
        QTest::newRow("client address") << "Label_Client_IP"
                                        << "IP ПК:";
        QTest::newRow("connect") << "BConnect"
                                 << "Подключиться";
        QTest::newRow("disconnect") << "BDisconnect"
                                    << "Разъединить";
        QTest::newRow("auto-connect") << "CheckBoxAutoConnect"
                                      << "Подключаться автоматически";
        QTest::newRow("picture") << "ButtonSaveChartCHDCHPct"
                                 << "Сохранить как картинку...";
        QTest::newRow("start") << "ButtonSTART2"
                               << "Начать";
        QTest::newRow("stop") << "ButtonSTOP4"
                              << "Прекратить";
        QTest::newRow("file") << "ButtonSelfRezFile"
                              << "Файл...";
        QTest::newRow("EEPROM overflow") << "Label67"
                                         << "Переполнение буфера:";
        QTest::newRow("coefficients") << "Label17"
                                      << "Текущие значения коэффициентов:";
        QTest::newRow("end voltage echo") << "Label117"
                                          << "Заданное напряжение окончания теста (АЦП):";
        QTest::newRow("date") << "Label_Date"
                              << "2014г";
        QTest::newRow("status voltage") << "LabelUState"
                                        << "";
    }
    void layoutTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QObject *found = m_window.control(name);
        QCOMPARE(found->property("text").toString(), text);
    }

    void layoutGroups_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("bounds");
        QTest::newRow("tasks") << "GroupBoxDCHSelf"
                               << "TabSheet2"
                               << " Задачи " << QRect(2, -1, 239, 98);
        QTest::newRow("test") << "GroupBox18"
                              << "TabSheet2"
                              << " Управление тестированием Объекта " << QRect(3, 102, 238, 187);
        QTest::newRow("results") << "GroupBox30"
                                 << "TabSheet2"
                                 << " Результаты " << QRect(250, -1, 353, 290);
        QTest::newRow("charts") << "GroupBox28"
                                << "TabSheet3"
                                << " Графики заряда/разряда Объекта " << QRect(4, -1, 599, 450);
        QTest::newRow("chart control") << "GroupBox19"
                                       << "TabSheet3"
                                       << " Управление " << QRect(4, 449, 257, 59);
        QTest::newRow("chart") << "GroupBox29"
                               << "TabSheet3"
                               << " График " << QRect(267, 449, 336, 59);
        QTest::newRow("TCP") << "GroupBoxTCP"
                             << "TabSheetSettings"
                             << " TCP " << QRect(4, -1, 294, 82);
        QTest::newRow("switch") << "GroupBox2"
                                << "TabSheetSettings"
                                << " Ключ измерения напряжения на Объекте " << QRect(308, -1, 294, 82);
        QTest::newRow("hardware") << "GroupBox1"
                                  << "TabSheetSettings"
                                  << " Управление аппаратной частью прибора " << QRect(4, 87, 294, 66);
        QTest::newRow("dividers") << "GroupBox13"
                                  << "TabSheetSettings"
                                  << " Делители напряжения на измерительном входе " << QRect(308, 87, 294, 186);
        QTest::newRow("EEPROM") << "GroupBox3"
                                << "TabSheetSettings"
                                << " Чип EEPROM " << QRect(4, 159, 295, 114);
        QTest::newRow("coefficients") << "GroupBox8"
                                      << "TabSheetSettings"
                                      << " Коэффициенты пересчета напряжения " << QRect(4, 278, 598, 114);
        QTest::newRow("test settings") << "GroupBox23"
                                       << "TabSheetSettings"
                                       << " Управление тестированием Объекта " << QRect(4, 397, 242, 109);
        QTest::newRow("more") << "GroupBox15"
                              << "TabSheetSettings"
                              << " Дополнительно " << QRect(255, 397, 347, 109);
    }
    void layoutGroups()
    {
        QFETCH(QString, name);
        QFETCH(QString, page);
        QFETCH(QString, caption);
        QFETCH(QRect, bounds);
        auto *box = m_window.control<QGroupBox>(name);
        QCOMPARE(box->parent()->objectName(), page);
        QCOMPARE(box->title(), caption);
        QCOMPARE(box->geometry(), bounds);
        // Every control of a group lies within it.
        for (auto *child : box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!child->isHidden())
                QVERIFY2(box->rect().contains(child->geometry()), qPrintable(child->objectName()));
        }
    }

    void initiallyDisabled()
    {
        const QStringList disabled{
            "EditOBJName",
            "BConnect",
            "BDisconnect",
            "RadioB_HAND",
            "ButtonKU_On",
            "ButtonKU_Off",
            "ButtonDiv5_On",
            "ButtonDiv5_Off",
            "ButtonDiv25_On",
            "ButtonDiv25_Off",
            "ButtonDiv125_On",
            "ButtonDiv125_Off",
            "Edit_UScale",
            "Edit_UScale5",
            "Edit_UScale25",
            "Edit_UScale125",
            "Button_UScale",
            "Button_UScale5",
            "Button_UScale25",
            "Button_UScale125",
            // Nothing is laid over the chart yet.
            "ButtonChartCompareClear",
            // The default analysis window is the last quarter of the test: no length to type.
            "EditAnalysisWindowValue",
            // No alarm to acknowledge yet.
            "AlarmAcknowledgeAll",
        };
        for (QWidget *widget : m_window->findChildren<QWidget *>()) {
            if (widget->objectName().isEmpty() || widget->isWindow())
                continue;
            QVERIFY2(widget->isEnabled() != disabled.contains(widget->objectName()), qPrintable(widget->objectName()));
        }
    }

    void timers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("period");
        QTest::addColumn<bool>("running");
        QTest::newRow("receive") << "Timer_100Hz" << 5 << true;
        QTest::newRow("refresh") << "TimerRdr" << 200 << true;
        QTest::newRow("watchdog") << "TimerDTest" << 100 << true;
        QTest::newRow("reconnect") << "TimerConnect" << 3000 << false;
    }
    void timers()
    {
        QFETCH(QString, name);
        QFETCH(int, period);
        QFETCH(bool, running);
        auto *timer = m_window.control<QTimer>(name);
        QCOMPARE(timer->interval(), period);
        QCOMPARE(timer->isActive(), running);
    }

    void keyFilter_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::newRow("comma") << "EditDCHSelfEndU"
                               << "1,5"
                               << "1,5";
        QTest::newRow("point") << "Edit_UScale"
                               << "1.5"
                               << "1.5";
        QTest::newRow("minus dropped") << "EditDCHSelfEndT"
                                       << "-2"
                                       << "2";
        QTest::newRow("exponent dropped") << "Edit_UScale5"
                                          << "1e3"
                                          << "13";
        QTest::newRow("blank, letters, Enter") << "Edit_UScale25"
                                               << " aЯ\r7"
                                               << "7";
        QTest::newRow("no number check") << "Edit_UScale125"
                                         << "1.2.3,,007"
                                         << "1.2.3,,007";
        QTest::newRow("backspace") << "EditDCHSelfEndU"
                                   << "12\b"
                                   << "1";
        QTest::newRow("arrows and Delete untouched") << "EditDCHSelfEndU"
                                                     << "123<<~"
                                                     << "13";
        QTest::newRow("five typed at most") << "EditDCHSelfEndT"
                                            << "123456"
                                            << "12345";
        QTest::newRow("eighty typed at most") << "EditOBJName" << QString(85, u'ж') << QString(80, u'ж');
        QTest::newRow("coefficients unlimited") << "Edit_UScale"
                                                << "1234567"
                                                << "1234567";
        QTest::newRow("address not filtered") << "Edit_Server_IP"
                                              << "ip-a.1"
                                              << "ip-a.1";
        QTest::newRow("Object name not filtered") << "EditOBJName"
                                                  << "Cell-A Я"
                                                  << "Cell-A Я";
    }
    void keyFilter()
    {
        QFETCH(QString, field);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        auto *edit = m_window.control<QLineEdit>(field);
        edit->setEnabled(true);
        edit->clear();
        type(edit, keys);
        QCOMPARE(edit->text(), text);
    }

    void programTextNeitherFilteredNorLimited()
    {
        auto *edit = m_window.control<QLineEdit>("EditDCHSelfEndU");
        edit->setText("-1e3 Вольт");
        QCOMPARE(edit->text(), QString("-1e3 Вольт"));
        // The operator may shorten such a text, never lengthen it.
        edit->end(false);
        type(edit, "\b5");
        QCOMPARE(edit->text(), QString("-1e3 Воль"));
    }

    void requestButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<FlagOf>("flag");
        QTest::newRow("switch on") << "ButtonKU_On" << &StationState::requestMeasuringSwitchOn;
        QTest::newRow("switch off") << "ButtonKU_Off" << &StationState::requestMeasuringSwitchOff;
        QTest::newRow("1:5 on") << "ButtonDiv5_On" << &StationState::requestDiv5On;
        QTest::newRow("1:5 off") << "ButtonDiv5_Off" << &StationState::requestDiv5Off;
        QTest::newRow("1:25 on") << "ButtonDiv25_On" << &StationState::requestDiv25On;
        QTest::newRow("1:25 off") << "ButtonDiv25_Off" << &StationState::requestDiv25Off;
        QTest::newRow("1:125 on") << "ButtonDiv125_On" << &StationState::requestDiv125On;
        QTest::newRow("1:125 off") << "ButtonDiv125_Off" << &StationState::requestDiv125Off;
        QTest::newRow("coefficient") << "Button_UScale" << &StationState::requestCoefficientNoDivider;
        QTest::newRow("coefficient 1:5") << "Button_UScale5" << &StationState::requestCoefficientDiv5;
        QTest::newRow("coefficient 1:25") << "Button_UScale25" << &StationState::requestCoefficientDiv25;
        QTest::newRow("coefficient 1:125") << "Button_UScale125" << &StationState::requestCoefficientDiv125;
    }
    void requestButtons()
    {
        QFETCH(QString, button);
        QFETCH(FlagOf, flag);
        auto *pushButton = m_window.control<QPushButton>(button);
        pushButton->setEnabled(true);
        QTest::mouseClick(pushButton, Qt::LeftButton);
        QCOMPARE(m_window.state.*flag, StationState::Flag(1));
        int raised = 0;
        for (FlagOf request : AllRequests)
            raised += m_window.state.*request;
        QCOMPARE(raised, 1);
    }

    void refreshShowsTheStateWithinOnePeriod()
    {
        QTRY_COMPARE(m_window.control<QLabel>("LabelIP")->text(), QString("Соединения НЕТ!"));
        QCOMPARE(m_window.control<QLabel>("Label_KU")->text(), QString("?"));
        QVERIFY(m_window.control("BConnect")->isEnabled()); // auto-connect off
        QCOMPARE(m_window.control("PanelColorLineSeriesCHDCHU")->palette().color(QPalette::Window), QColor(0, 255, 0));

        m_window.state.linkAlive = 1;
        m_window.state.watchdogCount = 0;
        m_window->refreshPanel();
        auto *measuringSwitch = m_window.control<QLabel>("Label_KU");
        QCOMPARE(measuringSwitch->text(), QString("ОТКЛЮЧЕН"));
        QCOMPARE(measuringSwitch->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QImage shown(measuringSwitch->size(), QImage::Format_RGB32);
        measuringSwitch->render(&shown);
        bool red = false;
        for (int y = 0; y < shown.height() && !red; ++y)
            for (int x = 0; x < shown.width() && !red; ++x)
                red = shown.pixelColor(x, y).red() > 200 && shown.pixelColor(x, y).green() < 60;
        QVERIFY(red);
    }

    void colourPanels_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<int>("settingsLine");
        QTest::newRow("background") << "PanelColor_ChartBackGround" << 7;
        QTest::newRow("grid") << "PanelColor_ChartGrid" << 8;
        QTest::newRow("curve") << "PanelColorLineSeriesCHDCHU" << 9;
    }
    void colourPanels()
    {
        QFETCH(QString, panel);
        QFETCH(int, settingsLine);
        m_window.prompts.colourAnswers = {std::nullopt, 0x0000FFu}; // cancelled first, then red
        auto *swatch = m_window.control(panel);
        QTest::mouseClick(swatch, Qt::LeftButton);
        QCOMPARE(textfile::readLines(m_window.filePath("Settings.bin")).value_or(QStringList()).value(settingsLine),
            settingsLine == 8       ? QString("8421504")
                : settingsLine == 9 ? QString("65280")
                                    : QString("0"));

        QTest::mouseClick(swatch, Qt::LeftButton);
        // Shown and saved before the handler returns.
        QCOMPARE(swatch->palette().color(QPalette::Window), QColor(255, 0, 0));
        QCOMPARE(textfile::readLines(m_window.filePath("Settings.bin")).value_or(QStringList()).value(settingsLine),
            QString("255"));
    }

    void startAndStopFromAnyPage_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("stop");
        QTest::newRow("control page") << "ButtonSTART1"
                                      << "ButtonSTOP1";
        QTest::newRow("chart page") << "ButtonSTART2"
                                    << "ButtonSTOP2";
        QTest::newRow("settings page") << "ButtonSTART4"
                                       << "ButtonSTOP4";
    }
    void startAndStopFromAnyPage()
    {
        QFETCH(QString, start);
        QFETCH(QString, stop);
        const QString results = m_window.filePath("results.txt");
        m_window.state.resultsFileName = results;
        m_window.control<QLineEdit>("EditOBJName")->setText("Элемент 5");
        auto *startButton = m_window.control<QPushButton>(start);
        startButton->setEnabled(true);
        QTest::mouseClick(startButton, Qt::LeftButton);
        QCOMPARE(m_window.state.requestTestStart, StationState::Flag(1));
        QCOMPARE(m_window->session().log().lineCount(), 4);
        QCOMPARE(textfile::readLines(results).value_or(QStringList()).value(0), QString("Объект: Элемент 5"));
        QCOMPARE(textfile::readLines(m_window.filePath("Settings.bin")).value_or(QStringList()).value(10), results);

        auto *stopButton = m_window.control<QPushButton>(stop);
        stopButton->setEnabled(true);
        QTest::mouseClick(stopButton, Qt::LeftButton);
        QCOMPARE(m_window.state.requestTestStop, StationState::Flag(1));
        QVERIFY(m_window.state.resultsFileName.isEmpty());
        QCOMPARE(m_window->session().log().lineCount(), 5);
        QCOMPARE(textfile::readLines(m_window.filePath("Settings.bin")).value_or(QStringList()).value(10), QString());
    }

    void closingSavesTheSettings()
    {
        m_window.control<QLineEdit>("Edit_Server_IP")->setText("10.1.2.3");
        m_window.control<QTabWidget>("PageControl")->setCurrentIndex(2);
        m_window->show();
        QVERIFY(m_window->close());
        const auto lines = textfile::readLines(m_window.filePath("Settings.bin"));
        QVERIFY(lines);
        QCOMPARE(lines->value(0), QString("10.1.2.3"));
        QCOMPARE(lines->value(11), QString("2"));
        QVERIFY(m_window.prompts.messages.isEmpty()); // a first start says nothing in a box
    }

    // Every object name operators' tools know stands on a control of its kind.
    void layoutObjectNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        const auto kind = [](const char *className, std::initializer_list<const char *> names) {
            for (const char *name : names)
                QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(className);
        };
        kind("QLabel",
            {"LabelIP", "Label12", "LabelUState", "Label3", "LabelModeState", "Label_Tevra_1", "Label_Tevra_2",
                "Label_Date", "Label4", "Label201", "Label202", "Label159", "Label227", "LabelSelfRezFile",
                "LabelTstFName", "Label15", "Label208", "LabelTEST1", "Label2", "Label63", "Label207", "LabelTEST2",
                "Label234", "Label230", "Label233", "Label_Server_IP", "Label_Client_IP", "Label19", "Label20",
                "Label_KU", "Label77", "Label_Div5", "Label114", "Label_Div25", "Label115", "Label_Div125", "Label73",
                "Label74", "Label9", "LabelEEKpCnt", "LabelEEKpCntPnt", "Label10", "LabelEEKp80Pnt", "Label1",
                "LabelEEKpOvf", "Label67", "LabelLabelEEKpBftOvf", "Label66", "Label5", "Label6", "Label68",
                "Label_AdcU", "Label_U", "Label21", "Label46", "Label_UScale", "Label11", "Label_UScale5", "Label14",
                "Label_UScale25", "Label16", "Label_UScale125", "Label17", "Label224", "LabelTEST4", "Label117",
                "Label_UEnd", "Label7", "Label_TEnd", "Label110", "Label_Time", "Label70", "LabelPntTmStp", "Label8",
                "Label_MesPrd", "Label13", "Label_OPERTime"});
        kind("QTabWidget", {"PageControl"});
        kind("QWidget", {"TabSheet2", "TabSheet3", "TabSheetSettings"});
        kind("QGroupBox",
            {"GroupBoxDCHSelf", "GroupBox18", "GroupBox30", "GroupBox28", "GroupBox19", "GroupBox29", "GroupBoxTCP",
                "GroupBox2", "GroupBox1", "GroupBox13", "GroupBox3", "GroupBox8", "GroupBox23", "GroupBox15"});
        kind("QComboBox", {"ComboBoxURange", "ComboBoxDCHSelfEndT"});
        kind("QLineEdit",
            {"EditDCHSelfEndU", "EditDCHSelfEndT", "EditOBJName", "Edit_Server_IP", "EditPASSWORD", "Edit_UScale",
                "Edit_UScale5", "Edit_UScale25", "Edit_UScale125"});
        kind("QPushButton",
            {"ButtonSelfRezFile", "ButtonSTART1", "ButtonSTOP1", "ButtonSTART2", "ButtonSTOP2",
                "ButtonSaveChartCHDCHPct", "BConnect", "BDisconnect", "ButtonKU_On", "ButtonKU_Off", "ButtonDiv5_On",
                "ButtonDiv5_Off", "ButtonDiv25_On", "ButtonDiv25_Off", "ButtonDiv125_On", "ButtonDiv125_Off",
                "Button_UScale", "Button_UScale5", "Button_UScale25", "Button_UScale125", "ButtonSTART4",
                "ButtonSTOP4"});
        kind("QPlainTextEdit", {"MemoSelfRez", "Memo_Settings"});
        kind("SelfDischargeChart", {"ChartCHDCH"});
        kind("QCheckBox", {"CheckBoxChartCHDCHPoins", "CheckBoxAutoConnect"});
        kind("ColourSwatch", {"PanelColorLineSeriesCHDCHU", "PanelColor_ChartBackGround", "PanelColor_ChartGrid"});
        kind("QRadioButton", {"RadioB_AUTO", "RadioB_HAND"});
        kind("QProgressBar", {"ProgressBarEEKp"});
        kind("QTimer", {"Timer_100Hz", "TimerRdr", "TimerDTest", "TimerConnect"});
        kind("ClientSocket", {"ClientSocket"});
    }
    void layoutObjectNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        const QList<QObject *> found = m_window->findChildren<QObject *>(name);
        QCOMPARE(found.size(), 1);
        QVERIFY2(found.first()->inherits(qPrintable(kind)), found.first()->metaObject()->className());
    }

    void windowAndSeriesNames()
    {
        QCOMPARE(m_window->objectName(), QString("MF"));
        const plot::Frame frame = m_window.control<SelfDischargeChart>("ChartCHDCH")->frame();
        QVERIFY(std::any_of(frame.curves.cbegin(), frame.curves.cend(),
            [](const plot::Curve &curve) { return curve.name == QString("LineSeriesCHDCHU"); }));
    }

    // A whole pass on the window: manual mode, then the code leaves the password field.
    void manualModeEndsOnTheWindow()
    {
        m_window.state.linkAlive = 1;
        m_window.state.watchdogCount = 0;
        auto *password = m_window.control<QLineEdit>("EditPASSWORD");
        auto *manual = m_window.control<QRadioButton>("RadioB_HAND");
        password->setText("8093");
        // The code is checked in the background; a pass after the answer opens manual mode.
        QTRY_VERIFY((m_window->refreshPanel(), manual->isEnabled()));
        QCOMPARE(m_window->windowTitle(), QString("IP РЕГИСТРАТОР САМОРАЗРЯДА"));
        // Automatic mode with the link alive: no coefficient can be typed or sent.
        for (const char *name : {"Edit_UScale", "Button_UScale", "Edit_UScale125", "Button_UScale125"})
            QVERIFY2(!m_window.control(name)->isEnabled(), name);

        manual->setChecked(true);
        m_window.control<QLineEdit>("Edit_UScale5")->setText("0");
        m_window->refreshPanel();
        QVERIFY(m_window.control("ButtonKU_On")->isEnabled());
        QVERIFY(m_window.control("Edit_UScale5")->isEnabled());
        QVERIFY(!m_window.control("Button_UScale5")->isEnabled());
        QVERIFY(m_window.control("Button_UScale25")->isEnabled());
        QCOMPARE(
            m_window.control("Edit_UScale5")->palette().color(QPalette::Active, QPalette::Text), QColor(255, 0, 0));
        QCOMPARE(m_window.control<QLabel>("LabelTEST1")->text(), QString("ВРУЧНУЮ"));

        password->setText("809");
        m_window->refreshPanel();
        QVERIFY(m_window.control<QRadioButton>("RadioB_AUTO")->isChecked());
        QVERIFY(!manual->isChecked());
        QVERIFY(!manual->isEnabled());
        QVERIFY(!m_window.control("ButtonKU_On")->isEnabled());
        QCOMPARE(m_window.control<QLabel>("LabelTEST1")->text(), QString("ОСТАНОВЛЕНО"));
        // In the same pass the coefficients close, so "Задать" sends nothing.
        for (const char *name : {"Edit_UScale", "Edit_UScale5", "Edit_UScale25", "Edit_UScale125", "Button_UScale",
                 "Button_UScale5", "Button_UScale25", "Button_UScale125"})
            QVERIFY2(!m_window.control(name)->isEnabled(), name);
        QTest::mouseClick(m_window.control("Button_UScale25"), Qt::LeftButton);
        QCOMPARE(m_window.state.requestCoefficientDiv25, StationState::Flag(0));
    }

    void resultsPathFitsTheLabelsFont()
    {
        m_window.state.resultsFileName =
            QStringLiteral("C:\\Documents and Settings\\operator\\measurements of the year\\cell-42.txt");
        m_window->refreshPanel();
        auto *label = m_window.control<QLabel>("LabelSelfRezFile");
        QCOMPARE(label->text(), QStringLiteral("C:\\ ...\\cell-42.txt"));
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= ResultsFileLabelWidth);
    }

    // The widest value each figure of " Дополнительно " can take is shown whole,
    // beside its caption and within the group.
    void additionalFiguresShowInFull_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << "C";
        QTest::newRow("ru_RU") << "ru_RU";
    }
    void additionalFiguresShowInFull()
    {
        QFETCH(QString, locale);
        QLocale::setDefault(QLocale(locale));
        m_window.state.linkAlive = 1;
        m_window.state.watchdogCount = 0;
        m_window.state.testActive = 1;
        m_window.state.endCodeEcho = 65535;
        m_window.state.endTimeTicksEcho = 0xFFFF'FFFF'FFFFll; // the widest the frame carries
        m_window.state.clockStepAverage = -36028797018.0f; // the clock ran back a whole 48-bit turn
        m_window.state.measurePeriodTicks = 674999992; // 23:59:59
        m_window.state.deviceClock = 0xFFFF'FFFF'FFFFll;
        m_window.state.operatingHours = 0xFF'FFFF * 0.03728250222;
        m_window->refreshPanel();
        m_window->settingsPage().showDeviceClock(deviceClockText(m_window.state));
        m_window->settingsPage().showOperatingHours(operatingHoursText(m_window.state));
        QLocale::setDefault(QLocale::c());

        auto *group = m_window.control<QGroupBox>("GroupBox15");
        const std::pair<const char *, const char *> rows[] = {
            {"Label117", "Label_UEnd"},
            {"Label7", "Label_TEnd"},
            {"Label110", "Label_Time"},
            {"Label70", "LabelPntTmStp"},
            {"Label8", "Label_MesPrd"},
            {"Label13", "Label_OPERTime"},
        };
        for (const auto &[captionName, valueName] : rows) {
            auto *caption = m_window.control<QLabel>(captionName);
            auto *value = m_window.control<QLabel>(valueName);
            QVERIFY2(value->text().size() > 1, valueName);
            QVERIFY2(caption->fontMetrics().horizontalAdvance(caption->text()) <= caption->width(), captionName);
            QVERIFY2(
                value->fontMetrics().horizontalAdvance(value->text()) <= value->width(), qPrintable(value->text()));
            QVERIFY2(caption->geometry().right() < value->geometry().left(), valueName);
            QVERIFY2(value->geometry().right() <= group->contentsRect().right(), valueName); // inside the frame
        }
        QCOMPARE(m_window.control<QLabel>("Label_TEnd")->text(), QString("281474976710655"));
    }

    // Lines that arrive after a start-up that loaded the results file stay in view.
    void resultsBoxFollowsTheLastLineAfterStartUp()
    {
        QStringList lines{"Объект: Элемент", "Саморазряд до 1В или 1ч", "Начало", "Время,сут.   U,В"};
        for (int i = 1; i <= 200; ++i)
            lines.append(QString("%1 4,000").arg(i * 0.001, 0, 'f', 8));
        QVERIFY(textfile::writeLines(m_window.filePath("results.txt"), lines));
        QStringList settings = *textfile::readLines(m_window.filePath("Settings.bin"));
        settings[10] = m_window.filePath("results.txt");
        QVERIFY(textfile::writeLines(m_window.filePath("Settings.bin"), settings));
        m_window.close();
        m_window.open();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window.window()));
        m_window.control<QTabWidget>("PageControl")->setCurrentIndex(0);

        auto *box = m_window.control<QPlainTextEdit>("MemoSelfRez");
        QCOMPARE(m_window->session().log().lineCount(), 204);
        const auto lastLineInView = [box] {
            const QRect cursorAtEnd = [box] {
                QTextCursor end(box->document());
                end.movePosition(QTextCursor::End);
                return box->cursorRect(end);
            }();
            return box->viewport()->rect().contains(cursorAtEnd);
        };
        QVERIFY(lastLineInView());
        m_window->session().log().append("0,20100000 3,990");
        QCoreApplication::processEvents();
        QVERIFY(lastLineInView());
        QCOMPARE(box->verticalScrollBar()->value(), box->verticalScrollBar()->maximum());
    }

    void filtersFromPairs_data()
    {
        QTest::addColumn<QString>("pairs");
        QTest::addColumn<QStringList>("filters");
        QTest::newRow("results") << "Текстовые (*.txt)|*.txt" << QStringList{"Текстовые (*.txt)"};
        QTest::newRow("pictures") << "Рисунок (*.bmp)|*.bmp|Рисунок (*.png)|*.png"
                                  << QStringList{"Рисунок (*.bmp)", "Рисунок (*.png)"};
        QTest::newRow("pattern not in the description") << "Все|*.*" << QStringList{"Все (*.*)"};
        QTest::newRow("several patterns") << "Рисунки|*.bmp;*.png" << QStringList{"Рисунки (*.bmp *.png)"};
    }
    void filtersFromPairs()
    {
        QFETCH(QString, pairs);
        QFETCH(QStringList, filters);
        QCOMPARE(nameFiltersFromPairs(pairs), filters);
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
