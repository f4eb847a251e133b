#include "CoefficientGroup.h"

#include "ControlUpdates.h"
#include "Controls.h"
#include "TypingRules.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace controls;

CoefficientGroup::CoefficientGroup(QWidget *page) : QGroupBox(tr(" Коэффициенты пересчета напряжения "), page)
{
    named(this, "GroupBox8", QRect(4, 278, 598, 114));
    label(this, "Label5", tr("АЦП"), 86, 16);
    label(this, "Label6", tr("В"), 140, 16);
    label(this, "Label68", tr("Напряжение:"), 8, 34);
    m_adcCode = label(this, "Label_AdcU", QString(), 84, 34, 24);
    m_adcCode->setAlignment(Qt::AlignCenter);
    m_volts = boldLabel(this, "Label_U", 114, 34, 60, Qt::AlignCenter);
    label(this, "Label21", tr("ед. АЦП / В"), 8, 60);
    struct ColumnNames {
        const char *heading;
        QString text;
        const char *field;
        const char *button;
        const char *present;
        Request request;
    };
    const ColumnNames layouts[] = {
        {"Label46", tr("Без делителя"), "Edit_UScale", "Button_UScale", "Label_UScale", Request::CoefficientNoDivider},
        {"Label11", tr("Делитель 1:5"), "Edit_UScale5", "Button_UScale5", "Label_UScale5", Request::CoefficientDiv5},
        {"Label14", tr("Делитель 1:25"), "Edit_UScale25", "Button_UScale25", "Label_UScale25",
            Request::CoefficientDiv25},
        {"Label16", tr("Делитель 1:125"), "Edit_UScale125", "Button_UScale125", "Label_UScale125",
            Request::CoefficientDiv125},
    };
    int columnX = 204;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const ColumnNames &layout = layouts[i];
        Column &column = m_columns[i];
        column.heading = layout.text;
        label(this, layout.heading, layout.text, columnX, 16);
        column.field = field(this, layout.field, QStringLiteral("1"), QRect(columnX, 32, 84, EditHeight));
        column.field->setEnabled(false);
        typing::numbersOnly(column.field);
        column.set = button(this, layout.button, tr("Задать"), QRect(columnX, 56, 84, 24));
        column.set->setEnabled(false);
        column.present = label(this, layout.present, QString(), columnX, 92, 90);
        connect(
            column.set, &QPushButton::clicked, this, [this, request = layout.request] { emit requestRaised(request); });
        columnX += 98;
    }
    label(this, "Label17", tr("Текущие значения коэффициентов:"), 8, 92);
}

std::array<QString, 4> CoefficientGroup::coefficientTexts() const
{
    std::array<QString, 4> texts;
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = m_columns[i].field->text();
    return texts;
}

void CoefficientGroup::setCoefficientTexts(const std::array<QString, 4> &texts)
{
    for (std::size_t i = 0; i < texts.size(); ++i)
        m_columns[i].field->setText(texts[i]);
}

void CoefficientGroup::showPanel(
    const QString &adcCode, const QString &volts, const std::array<CoefficientView, 4> &views)
{
    put::text(m_adcCode, adcCode);
    put::text(m_volts, volts);
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        m_columns[i].show(views[i]);
}

QString CoefficientGroup::focusedFieldProblem() const
{
    for (const Column &column : m_columns) {
        if (column.field->hasFocus() && !column.advice.problem.isEmpty())
            return tr("Коэффициент «%1»: %2; %3").arg(column.heading, column.advice.problem, column.advice.allowed);
    }
    return QString();
}

void CoefficientGroup::Column::show(const CoefficientView &view)
{
    const auto &[fieldColour, fieldEnabled, buttonEnabled, presentValue, fieldAdvice] = view;
    put::textColour(field, fieldColour);
    put::toolTip(field, fieldAdvice.tooltip());
    advice = fieldAdvice;
    put::enabled(field, fieldEnabled);
    put::enabled(set, buttonEnabled);
    put::text(present, presentValue);
}
