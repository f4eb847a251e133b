#include "ControlPage.h"

#include "ControlUpdates.h"
#include "Controls.h"
#include "StartStopRow.h"
#include "TypingRules.h"

#include "results/ResultsLines.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <iterator>

using namespace controls;

namespace {
constexpr int EndFieldMaxLength = 5;
constexpr int ObjectNameMaxLength = 80;
// The end time's units as the results file's header names them: Russian in every
// language, shown in the window's.
constexpr const char *EndTimeUnits[] = {QT_TRANSLATE_NOOP("ControlPage", "с"), QT_TRANSLATE_NOOP("ControlPage", "мин"),
    QT_TRANSLATE_NOOP("ControlPage", "ч"), QT_TRANSLATE_NOOP("ControlPage", "сут"),
    QT_TRANSLATE_NOOP("ControlPage", "нед"), QT_TRANSLATE_NOOP("ControlPage", "мес"),
    QT_TRANSLATE_NOOP("ControlPage", "лет")};
} // namespace

ControlPage::ControlPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet2"));
    buildTask();
    buildTestRun();
    buildResults();
}

void ControlPage::buildTask()
{
    QGroupBox *task = group(this, "GroupBoxDCHSelf", tr(" Задачи "), QRect(2, -1, 239, 98));
    // The fields stand close to their captions, so the range's step fits beside the list.
    label(task, "Label4", tr("Диапазон напряжения:"), 8, 22);
    m_voltageRange =
        list(task, "ComboBoxURange", {tr("3В"), tr("15В"), tr("75В"), tr("370В")}, QRect(132, 18, 47, EditHeight));
    m_voltageRange->setCurrentIndex(0);
    m_rangeStep = label(task, "LabelRangeStep", QString(), 181, 22, 56);
    m_rangeStep->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label(task, "Label201", tr("Конечное напряжение:"), 8, 46);
    m_endVoltage = field(task, "EditDCHSelfEndU", QStringLiteral("1"), QRect(132, 42, 60, EditHeight));
    typing::limitLength(m_endVoltage, EndFieldMaxLength);
    label(task, "Label202", tr("В"), 197, 46);
    label(task, "Label159", tr("Конечное время:"), 8, 70);
    m_endTime = field(task, "EditDCHSelfEndT", QStringLiteral("1"), QRect(132, 66, 40, EditHeight));
    typing::limitLength(m_endTime, EndFieldMaxLength);
    QStringList units;
    for (const char *unit : EndTimeUnits)
        units << tr(unit);
    m_endTimeUnit = list(task, "ComboBoxDCHSelfEndT", units, QRect(176, 66, 55, EditHeight));
    // "ч" selected, not merely shown: the end time then has the unit the operator sees.
    m_endTimeUnit->setCurrentIndex(2);
    QWidget::setTabOrder(m_endTime, m_endTimeUnit);
    QWidget::setTabOrder(m_endTimeUnit, m_endVoltage);
    QWidget::setTabOrder(m_endVoltage, m_voltageRange);
    typing::numbersOnly(m_endVoltage);
    typing::numbersOnly(m_endTime);
}

void ControlPage::buildTestRun()
{
    QGroupBox *test = group(this, "GroupBox18", tr(" Управление тестированием Объекта "), QRect(3, 102, 238, 187));
    label(test, "Label227", tr("Данные саморазряда:"), 8, 20);
    m_resultsFile = label(test, "LabelSelfRezFile", tr("Файл не выбран!"), 8, 36, ResultsFileLabelWidth);
    // The measuring label; widths come from the font metrics of the one above.
    label(test, "LabelTstFName", tr("Файл не выбран!"), 8, 36)->setVisible(false);
    m_chooseResultsFile = button(test, "ButtonSelfRezFile", tr("Файл..."), QRect(8, 54, 75, ButtonHeight));
    // The results in other forms, beside the file they come from.
    m_export = button(test, "ButtonExportResults", tr("Экспорт..."), QRect(87, 54, 68, ButtonHeight));
    m_export->setToolTip(tr("Результаты в CSV (UTF-8, десятичная точка) и сведения о тесте в JSON"));
    m_report = button(test, "ButtonReportPdf", tr("Отчёт PDF..."), QRect(159, 54, 71, ButtonHeight));
    m_report->setToolTip(tr("Отчёт об испытании на листе A4 с графиком и анализом"));
    label(test, "Label15", tr("Название Объекта:"), 8, 88);
    m_testObjectName = field(test, "EditOBJName", QString(), QRect(8, 104, 222, EditHeight));
    typing::limitLength(m_testObjectName, ObjectNameMaxLength);
    m_testObjectName->setEnabled(false);
    m_startStop = new StartStopRow(test,
        {"Label208", {8, 134}, "LabelTEST1", 92, "ButtonSTART1", QRect(8, 153, 107, ButtonHeight), "ButtonSTOP1",
            QRect(123, 153, 107, ButtonHeight)});

    connect(m_chooseResultsFile, &QPushButton::clicked, this, &ControlPage::chooseResultsFileRequested);
    connect(m_export, &QPushButton::clicked, this, &ControlPage::exportRequested);
    connect(m_report, &QPushButton::clicked, this, &ControlPage::reportRequested);
    connect(m_startStop, &StartStopRow::startRequested, this, &ControlPage::startRequested);
    connect(m_startStop, &StartStopRow::stopRequested, this, &ControlPage::stopRequested);
}

void ControlPage::buildResults()
{
    QGroupBox *results = group(this, "GroupBox30", tr(" Результаты "), QRect(250, -1, 353, 290));
    // The file's column header, in the window's language (the file keeps it in Russian).
    const QString heading = tr("Время,сут.   U,В");
    QLabel *above = label(results, "Label2", heading, 8, 18);
    m_resultsBox = named(new QPlainTextEdit(results), "MemoSelfRez", QRect(8, 34, 337, 234));
    m_resultsBox->setFont(monospaceFont());
    // Wrapping lays a long line out again and again: not wrapped, it costs its length once.
    m_resultsBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_resultsBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QLabel *below = label(results, "Label63", heading, 8, 272);
    for (QLabel *headingLabel : {above, below}) {
        headingLabel->setFont(monospaceFont());
        headingLabel->adjustSize();
    }
}

int ControlPage::voltageRange() const
{
    return m_voltageRange->currentIndex();
}

void ControlPage::setVoltageRange(int index)
{
    m_voltageRange->setCurrentIndex(index); // outside the list: none
}

QString ControlPage::endVoltage() const
{
    return m_endVoltage->text();
}

void ControlPage::setEndVoltage(const QString &volts)
{
    m_endVoltage->setText(volts);
}

QString ControlPage::endTime() const
{
    return m_endTime->text();
}

void ControlPage::setEndTime(const QString &time)
{
    m_endTime->setText(time);
}

int ControlPage::endTimeUnit() const
{
    return m_endTimeUnit->currentIndex();
}

void ControlPage::setEndTimeUnit(int index)
{
    m_endTimeUnit->setCurrentIndex(index);
}

QString ControlPage::testObjectName() const
{
    return m_testObjectName->text();
}

void ControlPage::setTestObjectName(const QString &name)
{
    m_testObjectName->setText(name);
}

void ControlPage::clearTestObjectName()
{
    m_testObjectName->clear();
}

TypedTask ControlPage::testFields() const
{
    const int unit = m_endTimeUnit->currentIndex(); // -1: none
    const QString unitText =
        unit >= 0 && unit < int(std::size(EndTimeUnits)) ? QString::fromUtf8(EndTimeUnits[unit]) : QString();
    return {m_testObjectName->text(), m_endVoltage->text(), m_endTime->text(), unitText};
}

TextWidth ControlPage::resultsFileWidth() const
{
    const QFontMetrics metrics(m_resultsFile->font());
    return [metrics](const QString &text) { return metrics.horizontalAdvance(text); };
}

void ControlPage::showPanel(const ControlPageView &view, const StartStopView &startStop)
{
    const auto &[taskFieldsEnabled, endVoltageColour, endTimeColour, resultsFileEnabled, objectNameEnabled, resultsFile,
        endVoltageAdvice, endTimeAdvice, rangeStep, rangeStepTooltip] = view;
    for (QWidget *taskField : std::initializer_list<QWidget *>{m_voltageRange, m_endVoltage, m_endTime, m_endTimeUnit})
        put::enabled(taskField, taskFieldsEnabled);
    put::textColour(m_endVoltage, endVoltageColour);
    put::textColour(m_endTime, endTimeColour);
    put::toolTip(m_endVoltage, endVoltageAdvice.tooltip());
    put::toolTip(m_endTime, endTimeAdvice.tooltip());
    m_endVoltageAdvice = endVoltageAdvice;
    m_endTimeAdvice = endTimeAdvice;
    put::text(m_rangeStep, rangeStep);
    put::toolTip(m_rangeStep, rangeStepTooltip);
    put::enabled(m_chooseResultsFile, resultsFileEnabled);
    put::enabled(m_testObjectName, objectNameEnabled);
    put::text(m_resultsFile, resultsFile);
    m_startStop->show(startStop);
}

QString ControlPage::focusedFieldProblem() const
{
    if (m_endVoltage->hasFocus() && !m_endVoltageAdvice.problem.isEmpty())
        return tr("Конечное напряжение: %1; %2").arg(m_endVoltageAdvice.problem, m_endVoltageAdvice.allowed);
    if (m_endTime->hasFocus() && !m_endTimeAdvice.problem.isEmpty())
        return tr("Конечное время: %1; %2").arg(m_endTimeAdvice.problem, m_endTimeAdvice.allowed);
    return QString();
}

void ControlPage::setReportsEnabled(bool enabled)
{
    m_export->setEnabled(enabled);
    m_report->setEnabled(enabled);
}
