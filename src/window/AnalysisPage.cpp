#include "AnalysisPage.h"

#include "analysis/AnalysisTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <cmath>
#include <iterator>

namespace {

constexpr int LabelHeight = 13;
constexpr int EditHeight = 21;
constexpr int RowStep = 17;
constexpr int ValueX = 132;
constexpr int ValueWidth = 160;
const QColor Red(255, 0, 0);

// The window's look: bold values, red for what is wrong.
template<class Widget> Widget *named(Widget *widget, const char *name, const QRect &bounds)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(bounds);
    return widget;
}

QLabel *caption(QWidget *parent, const QString &text, int x, int y)
{
    auto *label = new QLabel(text, parent);
    label->move(x, y);
    label->resize(label->sizeHint().width(), LabelHeight);
    return label;
}

QLabel *value(QWidget *parent, const char *name, int y, int x = ValueX, int width = ValueWidth)
{
    auto *label = named(new QLabel(parent), name, QRect(x, y, width, LabelHeight));
    // Only the weight is set: face and size come from the window the page sits in.
    QFont bold;
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// A caption and its bold value, one row of a group.
QLabel *row(QWidget *group, const QString &text, const char *name, int &y)
{
    caption(group, text, 8, y);
    QLabel *result = value(group, name, y);
    y += RowStep;
    return result;
}

QLabel *problemLabel(QWidget *parent, const char *name, const QRect &bounds)
{
    auto *label = named(new QLabel(parent), name, bounds);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Red);
    label->setPalette(palette);
    return label;
}

void setTextColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    QPalette palette = widget->palette();
    if (palette.color(QPalette::Active, role) == colour && palette.color(QPalette::Inactive, role) == colour)
        return;
    palette.setColor(QPalette::Active, role, colour);
    palette.setColor(QPalette::Inactive, role, colour);
    widget->setPalette(palette);
}

void markField(QLineEdit *field, bool bad)
{
    setTextColour(field, QPalette::Text, bad ? Red : QColor(Qt::black));
}

double fieldNumber(const QLineEdit *field)
{
    return parseSettingNumber(field->text()).value_or(std::nan(""));
}

const WindowMode Modes[] = {WindowMode::LastQuarter, WindowMode::LastHours, WindowMode::LastDays, WindowMode::FromDay};

} // namespace

AnalysisPage::AnalysisPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheetAnalysis"));
    buildFigures();
    buildSettings();
    showSettings(AnalysisSettings());
    showFigures(computeFigures(SelfDischargeSeries(), {}, {}, m_forwarded.limits));
}

void AnalysisPage::buildFigures()
{
    auto *voltage = named(new QGroupBox(tr(" Напряжение "), this), "GroupBoxAnalysisVoltage", QRect(4, -1, 300, 104));
    int y = 17;
    m_elapsed = row(voltage, tr("Время теста:"), "LabelAnalysisElapsed", y);
    m_count = row(voltage, tr("Измерений:"), "LabelAnalysisCount", y);
    m_startVolts = row(voltage, tr("Начальное U₀:"), "LabelAnalysisStartVolts", y);
    m_presentVolts = row(voltage, tr("Сейчас U:"), "LabelAnalysisPresentVolts", y);
    m_loss = row(voltage, tr("Падение ΔU = U₀ − U:"), "LabelAnalysisLoss", y);

    auto *rate =
        named(new QGroupBox(tr(" Скорость саморазряда "), this), "GroupBoxAnalysisRate", QRect(4, 108, 300, 70));
    y = 17;
    m_rate = row(rate, tr("Потеря:"), "LabelAnalysisRate", y);
    m_ratePercent = row(rate, tr("% от U₀ за 30 сут:"), "LabelAnalysisRatePercent", y);
    m_window = row(rate, tr("Окно анализа:"), "LabelAnalysisWindow", y);

    auto *projection =
        named(new QGroupBox(tr(" Прогноз "), this), "GroupBoxAnalysisProjection", QRect(4, 183, 300, 121));
    y = 17;
    m_endVolts = row(projection, tr("Конечное напряжение:"), "LabelAnalysisEndVolts", y);
    m_projection = row(projection, tr("Будет достигнуто:"), "LabelAnalysisProjection", y);
    m_projectionDate = row(projection, tr("Ожидается:"), "LabelAnalysisProjectionDate", y);
    m_method = row(projection, tr("Прогноз:"), "LabelAnalysisMethod", y);
    m_timeConstant = row(projection, tr("Постоянная τ:"), "LabelAnalysisTimeConstant", y);
    m_asymptote = row(projection, tr("Предел U∞:"), "LabelAnalysisAsymptote", y);

    auto *verdict = named(new QGroupBox(tr(" Вердикт "), this), "GroupBoxAnalysisVerdict", QRect(310, -1, 293, 104));
    m_verdict = named(new QLabel(verdict), "LabelAnalysisVerdict", QRect(8, 18, 277, 32));
    m_verdict->setAlignment(Qt::AlignCenter);
    QFont big;
    big.setBold(true);
    big.setPointSize(16);
    m_verdict->setFont(big);
    m_verdictProblem = named(new QLabel(verdict), "LabelAnalysisVerdictProblem", QRect(8, 54, 277, 44));
    m_verdictProblem->setWordWrap(true);
    m_verdictProblem->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

void AnalysisPage::buildSettings()
{
    auto *window = named(new QGroupBox(tr(" Окно анализа "), this), "GroupBoxAnalysisWindow", QRect(310, 108, 293, 96));
    m_windowMode = named(new QComboBox(window), "ComboBoxAnalysisWindow", QRect(8, 17, 277, EditHeight));
    m_windowMode->addItems({tr("Последние 25 % времени теста"), tr("Последние N часов"), tr("Последние N суток"),
        tr("С N-х суток теста")});
    caption(window, QStringLiteral("N:"), 8, 46);
    m_windowValue = named(new QLineEdit(window), "EditAnalysisWindowValue", QRect(28, 42, 60, EditHeight));
    m_windowUnit = named(new QLabel(window), "LabelAnalysisWindowUnit", QRect(94, 46, 40, LabelHeight));
    m_windowProblem = problemLabel(window, "LabelAnalysisWindowProblem", QRect(8, 66, 277, 26));

    auto *limits = named(
        new QGroupBox(tr(" Пределы скорости, мВ/сут "), this), "GroupBoxAnalysisLimits", QRect(310, 208, 293, 118));
    caption(limits, tr("ГОДЕН, не более:"), 8, 21);
    m_passLimit = named(new QLineEdit(limits), "EditAnalysisPassLimit", QRect(140, 17, 60, EditHeight));
    caption(limits, tr("ВНИМАНИЕ, не более:"), 8, 45);
    m_warningLimit = named(new QLineEdit(limits), "EditAnalysisWarningLimit", QRect(140, 41, 60, EditHeight));
    caption(limits, tr("Выше: БРАК"), 8, 69);
    m_limitsProblem = problemLabel(limits, "LabelAnalysisLimitsProblem", QRect(8, 86, 277, 26));

    auto *chart = named(new QGroupBox(tr(" График "), this), "GroupBoxAnalysisChart", QRect(4, 308, 300, 40));
    m_showFit = named(new QCheckBox(tr("Показывать аппроксимацию и прогноз"), chart), "CheckBoxAnalysisShowFit",
        QRect(8, 16, 284, 17));

    connect(m_windowMode, &QComboBox::activated, this, &AnalysisPage::fieldsEdited);
    for (QLineEdit *field : {m_windowValue, m_passLimit, m_warningLimit})
        connect(field, &QLineEdit::textEdited, this, &AnalysisPage::fieldsEdited);
    connect(m_showFit, &QCheckBox::clicked, this, &AnalysisPage::fieldsEdited);
}

void AnalysisPage::showFigures(const AnalysisFigures &figures)
{
    m_elapsed->setText(elapsedText(figures));
    m_count->setText(measurementCountText(figures));
    m_startVolts->setText(startVoltsText(figures));
    m_presentVolts->setText(presentVoltsText(figures));
    m_loss->setText(lossText(figures));
    m_rate->setText(rateText(figures));
    m_ratePercent->setText(ratePercentText(figures));
    m_window->setText(windowText(figures));
    m_endVolts->setText(endVoltsText(figures));
    m_projection->setText(projectionText(figures));
    const QString date = projectionDateText(figures);
    m_projectionDate->setText(date.isEmpty() ? QStringLiteral("—") : date);
    m_method->setText(projectionMethodText(figures));
    m_timeConstant->setText(timeConstantText(figures));
    m_asymptote->setText(asymptoteText(figures));
    m_verdict->setText(verdictText(figures.verdict));
    const Rgb colour = verdictColour(figures.verdict);
    setTextColour(m_verdict, QPalette::WindowText, QColor(colour.red, colour.green, colour.blue));
    m_verdictProblem->setText(figures.verdict == Verdict::NoData ? figures.verdictProblem : QString());
}

void AnalysisPage::showSettings(const AnalysisSettings &settings)
{
    for (int i = 0; i < int(std::size(Modes)); ++i) {
        if (Modes[i] == settings.window.mode)
            m_windowMode->setCurrentIndex(i);
    }
    m_windowValue->setText(settingNumberText(settings.window.value));
    m_passLimit->setText(settingNumberText(settings.limits.pass));
    m_warningLimit->setText(settingNumberText(settings.limits.warning));
    m_showFit->setChecked(settings.showFitOnChart);
    m_forwarded = settings;
    showFieldChecks(settings);
}

AnalysisSettings AnalysisPage::settings() const
{
    AnalysisSettings settings;
    settings.window.mode = Modes[qBound(0, m_windowMode->currentIndex(), int(std::size(Modes)) - 1)];
    settings.window.value = fieldNumber(m_windowValue);
    settings.limits = {fieldNumber(m_passLimit), fieldNumber(m_warningLimit)};
    settings.showFitOnChart = m_showFit->isChecked();
    return settings;
}

void AnalysisPage::fieldsEdited()
{
    const AnalysisSettings edited = settings();
    showFieldChecks(edited);
    if (edited == m_forwarded)
        return;
    m_forwarded = edited;
    emit settingsChanged(edited);
}

void AnalysisPage::showFieldChecks(const AnalysisSettings &settings)
{
    const SettingsFieldCheck check = checkSettingsFields(settings);
    const bool valueUsed = settings.window.mode != WindowMode::LastQuarter;
    m_windowValue->setEnabled(valueUsed);
    m_windowUnit->setText(settings.window.mode == WindowMode::LastHours ? tr("ч") : valueUsed ? tr("сут") : QString());
    markField(m_windowValue, check.windowValueBad);
    markField(m_passLimit, check.passBad);
    markField(m_warningLimit, check.warningBad);
    m_windowProblem->setText(windowProblem(settings.window));
    m_limitsProblem->setText(limitsProblem(settings.limits));
}
