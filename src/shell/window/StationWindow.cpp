#include "StationWindow.h"

#include "shell/LocalAddressWatcher.h"
#include "shell/NumericKeyFilter.h"
#include "shell/window/ChartPicture.h"
#include "shell/window/MakerMarkOrnament.h"
#include "shell/window/ResultsLogView.h"
#include "shell/window/SelfDischargeChart.h"

#include "link/ControlFrame.h"
#include "link/LoggingCategories.h"
#include "link/OperatorPrompts.h"
#include "link/StationState.h"
#include "results/ChartAppearance.h"
#include "results/ChartModel.h"
#include "results/ResultsLines.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QValidator>

#include <algorithm>
#include <exception>
#include <limits>

namespace {

constexpr int LabelHeight = 13;
constexpr int EditHeight = 21;
constexpr int ButtonHeight = 25;
constexpr int StatusLineY = 543;
constexpr int EndFieldMaxLength = 5;
constexpr int ObjectNameMaxLength = 80;

// The design's faces where the platform has them, else its own of the same kind.
QFont windowFont()
{
    const QString design = QStringLiteral("MS Sans Serif");
    if (QFontDatabase::hasFamily(design)) {
        QFont font(design);
        font.setPointSize(8);
        return font;
    }
    // The usual sans-serif faces run wider than the design's; narrowed, the texts
    // keep to the design's positions.
    QFont font(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    font.setPointSize(8);
    font.setStretch(QFont::SemiCondensed);
    return font;
}

QFont monospaceFont()
{
    const QString design = QStringLiteral("Lucida Console");
    QFont font(QFontDatabase::hasFamily(design) ? design : QStringLiteral("monospace"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(8);
    return font;
}

// Limits what the operator types, pastes or drops into a field, but not text the
// program sets: a longer loaded value stays whole and can still be shortened.
class TypingLimit : public QValidator {
public:
    TypingLimit(QLineEdit *field, int limit) : QValidator(field), m_limit(limit), m_length(field->text().size())
    {
        connect(field, &QLineEdit::textChanged, this, [this](const QString &text) { m_length = text.size(); });
    }
    State validate(QString &input, int &) const override
    {
        return input.size() > m_limit && input.size() > m_length ? Invalid : Acceptable;
    }

private:
    int m_limit;
    qsizetype m_length;
};

template<class Widget> Widget *named(Widget *widget, const char *name, const QRect &bounds)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(bounds);
    return widget;
}

void makeBold(QWidget *widget)
{
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

// A label at x, y; width 0 sizes it to its text.
QLabel *label(QWidget *parent, const char *name, const QString &text, int x, int y, int width = 0)
{
    auto *result = named(new QLabel(text, parent), name, QRect(x, y, qMax(width, 1), LabelHeight));
    if (width == 0)
        result->resize(result->sizeHint().width(), LabelHeight);
    return result;
}

QLabel *boldLabel(QWidget *parent, const char *name, int x, int y, int width,
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *result = label(parent, name, QString(), x, y, width);
    result->setAlignment(alignment);
    makeBold(result);
    return result;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QRect &bounds)
{
    auto *result = named(new QPushButton(text, parent), name, bounds);
    result->setAutoDefault(false);
    return result;
}

QLineEdit *edit(QWidget *parent, const char *name, const QString &text, const QRect &bounds, int typedLimit = 0)
{
    auto *result = new QLineEdit(parent);
    // A field would cut any text past 32767 characters, also one the settings file
    // brings back; what the operator may type is limited apart (TypingLimit).
    result->setMaxLength(std::numeric_limits<int>::max());
    result->setText(text);
    named(result, name, bounds);
    if (typedLimit > 0)
        result->setValidator(new TypingLimit(result, typedLimit));
    return result;
}

QComboBox *list(QWidget *parent, const char *name, const QStringList &items, const QRect &bounds)
{
    auto *result = named(new QComboBox(parent), name, bounds);
    result->setEditable(true);
    result->setInsertPolicy(QComboBox::NoInsert);
    result->addItems(items);
    return result;
}

QGroupBox *group(QWidget *page, const char *name, const QString &caption, const QRect &bounds)
{
    return named(new QGroupBox(caption, page), name, bounds);
}

QFrame *colourPanel(QWidget *parent, const char *name, int x, int y, const QString &hint = QString())
{
    auto *result = named(new QFrame(parent), name, QRect(x, y, 17, 17));
    result->setFrameShape(QFrame::Panel);
    result->setFrameShadow(QFrame::Raised);
    result->setAutoFillBackground(true);
    result->setBackgroundRole(QPalette::Window);
    result->setToolTip(hint);
    return result;
}

} // namespace

StationWindow::StationWindow(StationState &state, OperatorPrompts &prompts, quint16 instrumentPort, QWidget *parent)
    : QWidget(parent), m_state(state), m_prompts(prompts), m_settingsFile(prompts), m_panel(this)
{
    m_localAddress = new LocalAddressWatcher(this);
    buildWindow();
    m_log = new ResultsLogView(*MemoSelfRez); // the memo holds the log and owns it
    // Built first: a start-up message box runs the event loop, and the link's
    // timers tick behind it.
    m_session = new InstrumentSession(m_state, *m_log, *this, prompts, instrumentPort, this);
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setObjectName(QStringLiteral("TimerRdr"));
    m_refreshTimer->setInterval(RefreshMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &StationWindow::refreshPanel);
    m_refreshTimer->start();
    wireControls();
    m_localAddress->start();

    applySettings(m_settingsFile.load(currentSettings()));
    m_accessCode = AccessCode::load(workingDirectory() + QDir::separator() + QLatin1String(AccessCode::FileName));
    m_session->loadResultsFile();
    // Start-up messages come before the window shows.
    m_session->messages().flush();
    rebuildChart();
}

StationWindow::~StationWindow()
{
    // The session goes before the controls it reports to.
    delete m_session;
    m_session = nullptr;
}

void StationWindow::buildWindow()
{
    setObjectName(QStringLiteral("MF"));
    setWindowTitle(QStringLiteral("РЕГИСТРАТОР САМОРАЗРЯДА"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
        Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setFixedSize(ClientWidth, ClientHeight);
    setFont(windowFont());

    PageControl = named(new QTabWidget(this), "PageControl", QRect(0, 2, 617, 539));
    PageControl->setDocumentMode(true);
    auto addPage = [this](const char *name, const QString &caption) {
        auto *page = new QWidget;
        page->setObjectName(QLatin1String(name));
        PageControl->addTab(page, caption);
        return page;
    };
    QWidget *controlPage = addPage("TabSheet2", QStringLiteral("Управление"));
    QWidget *chartPage = addPage("TabSheet3", QStringLiteral("График U"));
    QWidget *settingsPage = addPage("TabSheetSettings", QStringLiteral("Настройки"));
    buildControlPage(controlPage);
    buildChartPage(chartPage);
    buildSettingsPage(settingsPage);
    PageControl->setCurrentIndex(1);

    buildStatusLine();
    MakerMarkOrnament::attach(this);

    for (QLineEdit *field :
        {EditDCHSelfEndU, EditDCHSelfEndT, Edit_UScale, Edit_UScale5, Edit_UScale25, Edit_UScale125}) {
        // Every character must arrive as a key press, where the filter sees it.
        field->setAttribute(Qt::WA_InputMethodEnabled, false);
        field->installEventFilter(this);
    }
    for (QFrame *panel : {PanelColorLineSeriesCHDCHU, PanelColor_ChartBackGround, PanelColor_ChartGrid})
        panel->installEventFilter(this);
}

void StationWindow::buildStatusLine()
{
    label(this, "LabelIP", QString(), 8, StatusLineY, 155);
    label(this, "Label12", QStringLiteral("Напряжение:"), 165, StatusLineY);
    boldLabel(this, "LabelUState", 236, StatusLineY, 66);
    label(this, "Label3", QStringLiteral("Состояние:"), 304, StatusLineY);
    boldLabel(this, "LabelModeState", 365, StatusLineY, 150);
    label(this, "Label_Tevra_1", QString(), 520, StatusLineY, 18);
    label(this, "Label_Tevra_2", QString(), 540, StatusLineY, 34);
    label(this, "Label_Date", QStringLiteral("2014г"), 578, StatusLineY);
}

void StationWindow::buildControlPage(QWidget *page)
{
    QGroupBox *tasks = group(page, "GroupBoxDCHSelf", QStringLiteral(" Задачи "), QRect(2, -1, 239, 98));
    label(tasks, "Label4", QStringLiteral("Диапазон напряжения:"), 8, 22);
    ComboBoxURange = list(tasks, "ComboBoxURange",
        {QStringLiteral("3В"), QStringLiteral("15В"), QStringLiteral("75В"), QStringLiteral("370В")},
        QRect(140, 18, 60, EditHeight));
    ComboBoxURange->setCurrentIndex(0);
    label(tasks, "Label201", QStringLiteral("Конечное напряжение:"), 8, 46);
    EditDCHSelfEndU =
        edit(tasks, "EditDCHSelfEndU", QStringLiteral("1"), QRect(140, 42, 60, EditHeight), EndFieldMaxLength);
    label(tasks, "Label202", QStringLiteral("В"), 205, 46);
    label(tasks, "Label159", QStringLiteral("Конечное время:"), 8, 70);
    EditDCHSelfEndT =
        edit(tasks, "EditDCHSelfEndT", QStringLiteral("1"), QRect(140, 66, 40, EditHeight), EndFieldMaxLength);
    ComboBoxDCHSelfEndT = list(tasks, "ComboBoxDCHSelfEndT",
        {QStringLiteral("с"), QStringLiteral("мин"), QStringLiteral("ч"), QStringLiteral("сут"), QStringLiteral("нед"),
            QStringLiteral("мес"), QStringLiteral("лет")},
        QRect(183, 66, 50, EditHeight));
    // "ч" selected, not merely shown: the end time then has the unit the operator sees.
    ComboBoxDCHSelfEndT->setCurrentIndex(2);
    QWidget::setTabOrder(EditDCHSelfEndT, ComboBoxDCHSelfEndT);
    QWidget::setTabOrder(ComboBoxDCHSelfEndT, EditDCHSelfEndU);
    QWidget::setTabOrder(EditDCHSelfEndU, ComboBoxURange);

    QGroupBox *test =
        group(page, "GroupBox18", QStringLiteral(" Управление тестированием Объекта "), QRect(3, 102, 238, 187));
    label(test, "Label227", QStringLiteral("Данные саморазряда:"), 8, 20);
    label(test, "LabelSelfRezFile", QStringLiteral("Файл не выбран!"), 8, 36, 224);
    label(test, "LabelTstFName", QStringLiteral("Файл не выбран!"), 8, 36)->setVisible(false);
    button(test, "ButtonSelfRezFile", QStringLiteral("Файл..."), QRect(8, 54, 75, ButtonHeight));
    label(test, "Label15", QStringLiteral("Название Объекта:"), 8, 88);
    EditOBJName = edit(test, "EditOBJName", QString(), QRect(8, 104, 222, EditHeight), ObjectNameMaxLength);
    EditOBJName->setEnabled(false);
    label(test, "Label208", QStringLiteral("Тестирование Объекта:"), 8, 134);
    boldLabel(test, "LabelTEST1", 140, 134, 92);
    button(test, "ButtonSTART1", QStringLiteral("Начать"), QRect(8, 153, 107, ButtonHeight));
    button(test, "ButtonSTOP1", QStringLiteral("Прекратить"), QRect(123, 153, 107, ButtonHeight));

    QGroupBox *results = group(page, "GroupBox30", QStringLiteral(" Результаты "), QRect(250, -1, 353, 290));
    const QString heading = columnHeader();
    label(results, "Label2", heading, 8, 18)->setFont(monospaceFont());
    MemoSelfRez = named(new QPlainTextEdit(results), "MemoSelfRez", QRect(8, 34, 337, 234));
    MemoSelfRez->setFont(monospaceFont());
    MemoSelfRez->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MemoSelfRez->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    label(results, "Label63", heading, 8, 272)->setFont(monospaceFont());
    for (auto *headingLabel : results->findChildren<QLabel *>())
        headingLabel->adjustSize();
}

void StationWindow::buildChartPage(QWidget *page)
{
    QGroupBox *charts =
        group(page, "GroupBox28", QStringLiteral(" Графики заряда/разряда Объекта "), QRect(4, -1, 599, 450));
    ChartCHDCH = named(new SelfDischargeChart(charts), "ChartCHDCH", QRect(5, 13, 590, 432));

    QGroupBox *control = group(page, "GroupBox19", QStringLiteral(" Управление "), QRect(4, 449, 257, 59));
    label(control, "Label207", QStringLiteral("Тестирование Объекта:"), 8, 15);
    boldLabel(control, "LabelTEST2", 140, 15, 110);
    button(control, "ButtonSTART2", QStringLiteral("Начать"), QRect(8, 30, 117, 24));
    button(control, "ButtonSTOP2", QStringLiteral("Прекратить"), QRect(132, 30, 117, 24));

    QGroupBox *chart = group(page, "GroupBox29", QStringLiteral(" График "), QRect(267, 449, 336, 59));
    CheckBoxChartCHDCHPoins =
        named(new QCheckBox(QStringLiteral("Точки"), chart), "CheckBoxChartCHDCHPoins", QRect(8, 14, 60, 17));
    button(chart, "ButtonSaveChartCHDCHPct", QStringLiteral("Сохранить как картинку..."), QRect(8, 32, 160, 23));
    label(chart, "Label234", QStringLiteral("U:"), 182, 36);
    PanelColorLineSeriesCHDCHU = colourPanel(chart, "PanelColorLineSeriesCHDCHU", 197, 34);
    label(chart, "Label230", QStringLiteral("Фон:"), 222, 36);
    PanelColor_ChartBackGround = colourPanel(
        chart, "PanelColor_ChartBackGround", 250, 34, QStringLiteral("Выбор цвета фона области построения графиков"));
    label(chart, "Label233", QStringLiteral("Сетка:"), 274, 36);
    PanelColor_ChartGrid = colourPanel(chart, "PanelColor_ChartGrid", 312, 34,
        QStringLiteral("Выбор цвета координатной сетки области построения графиков"));
}

void StationWindow::buildSettingsPage(QWidget *page)
{
    QGroupBox *tcp = group(page, "GroupBoxTCP", QStringLiteral(" TCP "), QRect(4, -1, 294, 82));
    label(tcp, "Label_Server_IP", QStringLiteral("IP прибора:"), 8, 20);
    Edit_Server_IP = edit(tcp, "Edit_Server_IP", QString(), QRect(76, 16, 104, EditHeight));
    label(tcp, "Label_Client_IP", QStringLiteral("IP ПК:"), 8, 42, 176);
    auto *connectButton = button(tcp, "BConnect", QStringLiteral("Подключиться"), QRect(188, 13, 98, 24));
    auto *disconnectButton = button(tcp, "BDisconnect", QStringLiteral("Разъединить"), QRect(188, 38, 98, 24));
    connectButton->setEnabled(false);
    disconnectButton->setEnabled(false);
    CheckBoxAutoConnect = named(
        new QCheckBox(QStringLiteral("Подключаться автоматически"), tcp), "CheckBoxAutoConnect", QRect(8, 61, 200, 17));

    // Never shown: the settings file's line container in the design.
    auto *settingsLines = named(new QPlainTextEdit(page), "Memo_Settings", QRect(310, 290, 100, 40));
    settingsLines->setLineWrapMode(QPlainTextEdit::NoWrap);
    settingsLines->setVisible(false);

    QGroupBox *hardware =
        group(page, "GroupBox1", QStringLiteral(" Управление аппаратной частью прибора "), QRect(4, 87, 294, 66));
    label(hardware, "Label19", QStringLiteral("Пароль:"), 8, 20);
    auto *password = edit(hardware, "EditPASSWORD", QString(), QRect(60, 16, 120, EditHeight));
    password->setEchoMode(QLineEdit::Password);
    password->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    auto *automatic =
        named(new QRadioButton(QStringLiteral("Автоматически"), hardware), "RadioB_AUTO", QRect(8, 42, 120, 17));
    automatic->setChecked(true);
    RadioB_HAND = named(new QRadioButton(QStringLiteral("Вручную"), hardware), "RadioB_HAND", QRect(140, 42, 100, 17));
    RadioB_HAND->setEnabled(false);

    QGroupBox *measuringSwitch =
        group(page, "GroupBox2", QStringLiteral(" Ключ измерения напряжения на Объекте "), QRect(308, -1, 294, 82));
    button(measuringSwitch, "ButtonKU_On", QStringLiteral("Включить"), QRect(8, 18, 90, ButtonHeight))
        ->setEnabled(false);
    button(measuringSwitch, "ButtonKU_Off", QStringLiteral("Отключить"), QRect(104, 18, 90, ButtonHeight))
        ->setEnabled(false);
    label(measuringSwitch, "Label20", QStringLiteral("Состояние:"), 8, 56);
    boldLabel(measuringSwitch, "Label_KU", 80, 56, 120);

    QGroupBox *dividers = group(
        page, "GroupBox13", QStringLiteral(" Делители напряжения на измерительном входе "), QRect(308, 87, 294, 186));
    struct DividerRow {
        const char *caption;
        QString text;
        const char *state;
        const char *on;
        const char *off;
    };
    const DividerRow rows[] = {
        {"Label77", QStringLiteral("Делитель 1:5"), "Label_Div5", "ButtonDiv5_On", "ButtonDiv5_Off"},
        {"Label114", QStringLiteral("Делитель 1:25"), "Label_Div25", "ButtonDiv25_On", "ButtonDiv25_Off"},
        {"Label115", QStringLiteral("Делитель 1:125"), "Label_Div125", "ButtonDiv125_On", "ButtonDiv125_Off"},
    };
    int rowY = 20;
    for (const DividerRow &row : rows) {
        label(dividers, row.caption, row.text, 8, rowY);
        boldLabel(dividers, row.state, 100, rowY, 120);
        button(dividers, row.on, QStringLiteral("Включить"), QRect(8, rowY + 17, 90, ButtonHeight))->setEnabled(false);
        button(dividers, row.off, QStringLiteral("Отключить"), QRect(104, rowY + 17, 90, ButtonHeight))
            ->setEnabled(false);
        rowY += 55;
    }

    QGroupBox *eeprom = group(page, "GroupBox3", QStringLiteral(" Чип EEPROM "), QRect(4, 159, 295, 114));
    label(eeprom, "Label73", QStringLiteral("Записей"), 150, 16);
    label(eeprom, "Label74", QStringLiteral("%"), 218, 16);
    label(eeprom, "Label9", QStringLiteral("Заполнение:"), 8, 32);
    label(eeprom, "LabelEEKpCnt", QString(), 160, 32, 30)->setAlignment(Qt::AlignCenter);
    boldLabel(eeprom, "LabelEEKpCntPnt", 207, 32, 31, Qt::AlignCenter);
    label(eeprom, "Label10", QStringLiteral("Заполнение >80%:"), 8, 48);
    boldLabel(eeprom, "LabelEEKp80Pnt", 150, 48, 120);
    label(eeprom, "Label1", QStringLiteral("Переполнение:"), 8, 64);
    boldLabel(eeprom, "LabelEEKpOvf", 150, 64, 120);
    label(eeprom, "Label67", QStringLiteral("Переполнение буфера:"), 8, 80);
    boldLabel(eeprom, "LabelLabelEEKpBftOvf", 150, 80, 120);
    label(eeprom, "Label66", QStringLiteral("Загрузка данных:"), 8, 96);
    auto *loading = named(new QProgressBar(eeprom), "ProgressBarEEKp", QRect(150, 95, 136, 14));
    loading->setRange(0, 100);
    loading->setValue(0);
    loading->setTextVisible(false);

    QGroupBox *coefficients =
        group(page, "GroupBox8", QStringLiteral(" Коэффициенты пересчета напряжения "), QRect(4, 278, 598, 114));
    label(coefficients, "Label5", QStringLiteral("АЦП"), 86, 16);
    label(coefficients, "Label6", QStringLiteral("В"), 140, 16);
    label(coefficients, "Label68", QStringLiteral("Напряжение:"), 8, 34);
    label(coefficients, "Label_AdcU", QString(), 84, 34, 24)->setAlignment(Qt::AlignCenter);
    boldLabel(coefficients, "Label_U", 114, 34, 60, Qt::AlignCenter);
    label(coefficients, "Label21", QStringLiteral("ед. АЦП / В"), 8, 60);
    struct CoefficientColumn {
        const char *heading;
        QString text;
        const char *field;
        const char *button;
        const char *present;
        QLineEdit **member;
    };
    const CoefficientColumn columns[] = {
        {"Label46", QStringLiteral("Без делителя"), "Edit_UScale", "Button_UScale", "Label_UScale", &Edit_UScale},
        {"Label11", QStringLiteral("Делитель 1:5"), "Edit_UScale5", "Button_UScale5", "Label_UScale5", &Edit_UScale5},
        {"Label14", QStringLiteral("Делитель 1:25"), "Edit_UScale25", "Button_UScale25", "Label_UScale25",
            &Edit_UScale25},
        {"Label16", QStringLiteral("Делитель 1:125"), "Edit_UScale125", "Button_UScale125", "Label_UScale125",
            &Edit_UScale125},
    };
    int columnX = 204;
    for (const CoefficientColumn &column : columns) {
        label(coefficients, column.heading, column.text, columnX, 16);
        *column.member = edit(coefficients, column.field, QStringLiteral("1"), QRect(columnX, 32, 84, EditHeight));
        (*column.member)->setEnabled(false);
        button(coefficients, column.button, QStringLiteral("Задать"), QRect(columnX, 56, 84, 24))->setEnabled(false);
        label(coefficients, column.present, QString(), columnX, 92, 90);
        columnX += 98;
    }
    label(coefficients, "Label17", QStringLiteral("Текущие значения коэффициентов:"), 8, 92);

    QGroupBox *testSettings =
        group(page, "GroupBox23", QStringLiteral(" Управление тестированием Объекта "), QRect(4, 397, 242, 109));
    label(testSettings, "Label224", QStringLiteral("Тестирование Объекта:"), 8, 24);
    boldLabel(testSettings, "LabelTEST4", 140, 24, 96);
    button(testSettings, "ButtonSTART4", QStringLiteral("Начать"), QRect(8, 50, 107, ButtonHeight));
    button(testSettings, "ButtonSTOP4", QStringLiteral("Прекратить"), QRect(125, 50, 107, ButtonHeight));

    QGroupBox *more = group(page, "GroupBox15", QStringLiteral(" Дополнительно "), QRect(255, 397, 347, 109));
    struct ValueRow {
        const char *caption;
        QString text;
        const char *value;
    };
    const ValueRow values[] = {
        {"Label117", QStringLiteral("Заданное напряжение окончания теста (АЦП):"), "Label_UEnd"},
        {"Label7", QStringLiteral("Заданное время окончания теста (АЦП):"), "Label_TEnd"},
        {"Label110", QStringLiteral("Ход часов Прибора:"), "Label_Time"},
        {"Label70", QStringLiteral("Период обновления, мс:"), "LabelPntTmStp"},
        {"Label8", QStringLiteral("Период измерения:"), "Label_MesPrd"},
        {"Label13", QStringLiteral("Наработка Прибора, ч:"), "Label_OPERTime"},
    };
    int valueY = 17;
    for (const ValueRow &row : values) {
        label(more, row.caption, row.text, 8, valueY);
        boldLabel(more, row.value, 262, valueY, 80);
        valueY += 15;
    }
    Label_Time = more->findChild<QLabel *>(QStringLiteral("Label_Time"));
    Label_OPERTime = more->findChild<QLabel *>(QStringLiteral("Label_OPERTime"));
}

void StationWindow::wireControls()
{
    auto click = [this](const char *name, auto action) {
        connect(findChild<QAbstractButton *>(QLatin1String(name)), &QAbstractButton::clicked, this, action);
    };
    click("BConnect", [this] { m_session->connectNow(); });
    click("BDisconnect", [this] { m_session->disconnectNow(); });
    for (const char *name : {"ButtonSTART1", "ButtonSTART2", "ButtonSTART4"})
        click(name, [this] { startTest(); });
    for (const char *name : {"ButtonSTOP1", "ButtonSTOP2", "ButtonSTOP4"})
        click(name, [this] { m_session->stopTest(); });
    click("ButtonSelfRezFile", [this] { m_session->chooseResultsFile(); });
    const std::pair<const char *, Request> requests[] = {
        {"ButtonKU_On", Request::MeasuringSwitchOn},
        {"ButtonKU_Off", Request::MeasuringSwitchOff},
        {"ButtonDiv5_On", Request::Div5On},
        {"ButtonDiv5_Off", Request::Div5Off},
        {"ButtonDiv25_On", Request::Div25On},
        {"ButtonDiv25_Off", Request::Div25Off},
        {"ButtonDiv125_On", Request::Div125On},
        {"ButtonDiv125_Off", Request::Div125Off},
        {"Button_UScale", Request::CoefficientNoDivider},
        {"Button_UScale5", Request::CoefficientDiv5},
        {"Button_UScale25", Request::CoefficientDiv25},
        {"Button_UScale125", Request::CoefficientDiv125},
    };
    for (const auto &[name, request] : requests)
        click(name, [this, request = request] { m_session->raise(request); });
    click("ButtonSaveChartCHDCHPct", [this] { saveChartPicture(); });
    click("CheckBoxChartCHDCHPoins", [this] { rebuildChart(); });

    connect(m_session, &InstrumentSession::telemetryDecoded, this, &StationWindow::showTelemetry);
    connect(m_session, &InstrumentSession::measurementLogged, this, &StationWindow::rebuildChart);
    connect(m_session, &InstrumentSession::objectNameCleared, EditOBJName, &QLineEdit::clear);
}

void StationWindow::centreOnScreen()
{
    // screen() can return null; the window then stays where it is.
    if (QScreen *screen = this->screen()) {
        // The rectangle has the window's size, and moveCenter shifts it without resizing. A window
        // 600 wide on 1000 available pixels starting at 0 gets x 200. The available area leaves
        // out task bars.
        QRect bounds(QPoint(), size());
        bounds.moveCenter(screen->availableGeometry().center());
        move(bounds.topLeft());
    }
}

QString StationWindow::instrumentAddress() const
{
    return Edit_Server_IP->text();
}

bool StationWindow::autoConnect() const
{
    return CheckBoxAutoConnect->isChecked();
}

// --- Test -------------------------------------------------------------------------

void StationWindow::startTest()
{
    m_session->startTest(
        {EditOBJName->text(), EditDCHSelfEndU->text(), EditDCHSelfEndT->text(), ComboBoxDCHSelfEndT->currentText()});
}

// --- Chart page -------------------------------------------------------------------

void StationWindow::chooseColour(chart::ColourPanel panel)
{
    // When no colour was chosen, both the refresh and the save are left out. A chosen one is in
    // m_state, where saveSettings picks it up through currentSettings.
    if (!chart::chooseChartColour(m_state, panel, m_prompts))
        return;
    refreshPanel(); // the colour shows before the handler returns
    saveSettings();
}

void StationWindow::saveChartPicture()
{
    chartpicture::saveChartPicture(*ChartCHDCH, m_prompts);
}

// --- Settings ---------------------------------------------------------------------

StationSettings StationWindow::currentSettings() const
{
    StationSettings values;
    values.serverAddress = Edit_Server_IP->text();
    values.autoConnect = CheckBoxAutoConnect->isChecked();
    values.voltageRange = ComboBoxURange->currentIndex();
    values.endVoltage = EditDCHSelfEndU->text();
    values.endTime = EditDCHSelfEndT->text();
    values.endTimeUnit = ComboBoxDCHSelfEndT->currentIndex();
    values.chartPoints = CheckBoxChartCHDCHPoins->isChecked();
    values.chartBackColor = m_state.chartBackColour;
    values.chartGridColor = m_state.chartGridColour;
    values.chartLineColor = m_state.chartLineColour;
    values.resultsFileName = m_state.resultsFileName;
    values.page = PageControl->currentIndex();
    values.scaleNoDivider = Edit_UScale->text();
    values.scaleDiv5 = Edit_UScale5->text();
    values.scaleDiv25 = Edit_UScale25->text();
    values.scaleDiv125 = Edit_UScale125->text();
    values.objectName = EditOBJName->text();
    return values;
}

void StationWindow::applySettings(const StationSettings &values)
{
    // Text set here bypasses both the key filter and the typing limits.
    Edit_Server_IP->setText(values.serverAddress);
    CheckBoxAutoConnect->setChecked(values.autoConnect);
    ComboBoxURange->setCurrentIndex(values.voltageRange); // outside the list: none
    EditDCHSelfEndU->setText(values.endVoltage);
    EditDCHSelfEndT->setText(values.endTime);
    ComboBoxDCHSelfEndT->setCurrentIndex(values.endTimeUnit);
    CheckBoxChartCHDCHPoins->setChecked(values.chartPoints);
    m_state.chartBackColour = values.chartBackColor;
    m_state.chartGridColour = values.chartGridColor;
    m_state.chartLineColour = values.chartLineColor;
    m_state.resultsFileName = values.resultsFileName;
    if (values.page >= 0 && values.page < PageControl->count())
        PageControl->setCurrentIndex(values.page); // a page control always shows one page
    Edit_UScale->setText(values.scaleNoDivider);
    Edit_UScale5->setText(values.scaleDiv5);
    Edit_UScale25->setText(values.scaleDiv25);
    Edit_UScale125->setText(values.scaleDiv125);
    EditOBJName->setText(values.objectName);
}

void StationWindow::saveSettings()
{
    m_settingsFile.save(currentSettings());
}

void StationWindow::closeEvent(QCloseEvent *event)
{
    saveSettings();
    event->accept();
}

// --- Panel, results and chart --------------------------------------------------------

void StationWindow::refreshPanel()
{
    m_panel.refresh(
        m_state, [this](const QString &typed) { return m_accessCode.matches(typed); }, m_localAddress->address());
    applyChartStyle();
}

void StationWindow::applyChartStyle()
{
    const chart::ChartAppearance appearance = chart::chartAppearance(m_state, CheckBoxChartCHDCHPoins->isChecked());
    ChartCHDCH->applyAppearance(appearance);
    const std::pair<QFrame *, Rgb> fills[] = {
        {PanelColorLineSeriesCHDCHU, appearance.lineColourPanel},
        {PanelColor_ChartBackGround, appearance.backColourPanel},
        {PanelColor_ChartGrid, appearance.gridColourPanel},
    };
    for (const auto &[panel, rgb] : fills) {
        const QColor colour(rgb.red, rgb.green, rgb.blue);
        if (panel->palette().color(QPalette::Window) == colour)
            continue;
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, colour);
        panel->setPalette(palette);
    }
}

void StationWindow::rebuildChart()
{
    ChartCHDCH->apply(chart::buildChart(m_log->lines(), !m_state.resultsFileName.isEmpty()));
}

// --- Session ------------------------------------------------------------------------

bool StationWindow::manualModeSelected() const
{
    return RadioB_HAND->isChecked();
}

void StationWindow::showTelemetry(bool live)
{
    Label_Time->setText(deviceClockText(m_state));
    if (live)
        Label_OPERTime->setText(operatingHoursText(m_state));
}

// --- Input --------------------------------------------------------------------------

static bool numericKeyRefused(QKeyEvent *key)
{
    if (!numerickeys::typesCharacter(key->text(), key->modifiers()))
        return false;
    const QString text = key->text();
    const bool allAdmitted = std::all_of(text.cbegin(), text.cend(), numerickeys::admitted);
    return !allAdmitted; // true: the field never sees it
}

bool StationWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(watched))
        return numericKeyRefused(static_cast<QKeyEvent *>(event));
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        auto *panel = qobject_cast<QWidget *>(watched);
        if (mouse->button() != Qt::LeftButton || !panel || !panel->rect().contains(mouse->position().toPoint()))
            return QWidget::eventFilter(watched, event);
        if (watched == PanelColorLineSeriesCHDCHU)
            chooseColour(chart::ColourPanel::Line);
        else if (watched == PanelColor_ChartBackGround)
            chooseColour(chart::ColourPanel::Background);
        else if (watched == PanelColor_ChartGrid)
            chooseColour(chart::ColourPanel::Grid);
    }
    return QWidget::eventFilter(watched, event);
}
