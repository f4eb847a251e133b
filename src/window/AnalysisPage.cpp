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
constexpr int ValueX = 150;
constexpr int ValueWidth = 148;
constexpr int ProjectionValueX = 128;
constexpr int LimitFieldWidth = 36;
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
    buildVerdict();
    buildSettings();
    showSettings(AnalysisSettings());
    showFigures(computeFigures(SelfDischargeSeries(), {}, {}, m_forwarded));
}

void AnalysisPage::buildFigures()
{
    auto *voltage = named(new QGroupBox(tr(" Напряжение "), this), "GroupBoxAnalysisVoltage", QRect(4, -1, 300, 138));
    int y = 17;
    m_elapsed = row(voltage, tr("Время теста:"), "LabelAnalysisElapsed", y);
    m_count = row(voltage, tr("Измерений:"), "LabelAnalysisCount", y);
    m_startVolts = row(voltage, tr("Начальное U₀:"), "LabelAnalysisStartVolts", y);
    m_presentVolts = row(voltage, tr("Сейчас U:"), "LabelAnalysisPresentVolts", y);
    m_loss = row(voltage, tr("Падение ΔU = U₀ − U:"), "LabelAnalysisLoss", y);
    m_gaps = row(voltage, tr("Пропуски:"), "LabelAnalysisGaps", y);
    m_badValues = row(voltage, tr("Отброшено:"), "LabelAnalysisBadValues", y);

    auto *rate =
        named(new QGroupBox(tr(" Скорость саморазряда k "), this), "GroupBoxAnalysisRate", QRect(4, 141, 300, 87));
    y = 17;
    m_rate = row(rate, tr("Потеря, 95 %:"), "LabelAnalysisRate", y);
    m_rateInterval = row(rate, tr("Интервал 95 %:"), "LabelAnalysisRateInterval", y);
    m_ratePercent = row(rate, tr("% от U₀ за 30 сут:"), "LabelAnalysisRatePercent", y);
    m_windowSlope = row(rate, tr("Наклон в окне:"), "LabelAnalysisWindowSlope", y);

    auto *model = named(new QGroupBox(tr(" Модель "), this), "GroupBoxAnalysisModel", QRect(4, 231, 300, 87));
    y = 17;
    m_model = row(model, tr("Модель:"), "LabelAnalysisModel", y);
    m_timeConstant = row(model, tr("Постоянная τ:"), "LabelAnalysisTimeConstant", y);
    m_amplitude = row(model, tr("Амплитуда A:"), "LabelAnalysisAmplitude", y);
    m_downWeighted = row(model, tr("Ослаблено:"), "LabelAnalysisDownWeighted", y);

    auto *projection =
        named(new QGroupBox(tr(" Прогноз "), this), "GroupBoxAnalysisProjection", QRect(310, 120, 293, 87));
    y = 17;
    const auto projectionRow = [projection, &y](const QString &text, const char *name) {
        caption(projection, text, 8, y);
        QLabel *result = value(projection, name, y, ProjectionValueX, 293 - ProjectionValueX - 6);
        y += RowStep;
        return result;
    };
    m_endVolts = projectionRow(tr("Конечное U:"), "LabelAnalysisEndVolts");
    m_projection = projectionRow(tr("Будет достигнуто:"), "LabelAnalysisProjection");
    m_projectionInterval = projectionRow(tr("Интервал 95 %:"), "LabelAnalysisProjectionInterval");
    m_projectionDate = projectionRow(tr("Ожидается:"), "LabelAnalysisProjectionDate");
}

void AnalysisPage::buildVerdict()
{
    auto *verdict = named(new QGroupBox(tr(" Вердикт "), this), "GroupBoxAnalysisVerdict", QRect(310, -1, 293, 118));
    m_verdict = named(new QLabel(verdict), "LabelAnalysisVerdict", QRect(8, 14, 277, 30));
    m_verdict->setAlignment(Qt::AlignCenter);
    QFont big;
    big.setBold(true);
    big.setPointSize(16);
    m_verdict->setFont(big);
    m_verdictState = named(new QLabel(verdict), "LabelAnalysisVerdictState", QRect(8, 45, 277, LabelHeight));
    m_verdictState->setAlignment(Qt::AlignCenter);
    QFont bold;
    bold.setBold(true);
    m_verdictState->setFont(bold);
    m_verdictExpected = named(new QLabel(verdict), "LabelAnalysisVerdictExpected", QRect(8, 59, 277, 26));
    m_verdictExpected->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_verdictExpected->setWordWrap(true);
    m_verdictProblem = problemLabel(verdict, "LabelAnalysisVerdictProblem", QRect(8, 86, 277, 28));
    m_verdictProblem->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

void AnalysisPage::buildSettings()
{
    auto *window = named(new QGroupBox(tr(" Окно наклона "), this), "GroupBoxAnalysisWindow", QRect(310, 210, 293, 56));
    m_windowMode = named(new QComboBox(window), "ComboBoxAnalysisWindow", QRect(8, 15, 206, EditHeight));
    m_windowMode->addItems({tr("Последние 25 % времени теста"), tr("Последние N часов"), tr("Последние N суток"),
        tr("С N-х суток теста")});
    caption(window, QStringLiteral("N:"), 218, 19);
    m_windowValue = named(new QLineEdit(window), "EditAnalysisWindowValue", QRect(232, 15, 34, EditHeight));
    m_windowUnit = named(new QLabel(window), "LabelAnalysisWindowUnit", QRect(269, 19, 22, LabelHeight));
    m_windowProblem = problemLabel(window, "LabelAnalysisWindowProblem", QRect(8, 39, 277, LabelHeight));

    auto *limits = named(
        new QGroupBox(tr(" Пределы, мВ/сут, и время "), this), "GroupBoxAnalysisLimits", QRect(310, 269, 293, 92));
    // Captions and fields side by side, each as wide as its text in the window's language.
    const auto fieldRow = [limits](
                              int y, const QList<std::pair<QString, QLineEdit **>> &parts, const char *const *names) {
        int x = 8;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            QLabel *label = caption(limits, parts[i].first, x, y + 4);
            x += label->width() + 3;
            *parts[i].second = named(new QLineEdit(limits), names[i], QRect(x, y, LimitFieldWidth, EditHeight));
            x += LimitFieldWidth + 10;
        }
    };
    const char *const limitNames[] = {"EditAnalysisPassLimit", "EditAnalysisWarningLimit"};
    fieldRow(15, {{tr("ГОДЕН до:"), &m_passLimit}, {tr("ВНИМАНИЕ до:"), &m_warningLimit}}, limitNames);
    const char *const timeNames[] = {"EditAnalysisMinimumTest", "EditAnalysisSettling"};
    fieldRow(39, {{tr("Мин. тест, сут:"), &m_minimumTest}, {tr("Выдержка, ч:"), &m_settling}}, timeNames);
    m_passLimit->setToolTip(tr("ГОДЕН: скорость не выше этого предела; выше второго предела БРАК"));
    m_minimumTest->setToolTip(tr("Раньше этого времени теста вердикт не становится окончательным"));
    m_settling->setToolTip(tr("Измерения первых часов теста не входят в расчёт"));
    m_limitsProblem = problemLabel(limits, "LabelAnalysisLimitsProblem", QRect(8, 63, 277, 26));

    auto *chart = named(new QGroupBox(tr(" График "), this), "GroupBoxAnalysisChart", QRect(4, 321, 300, 40));
    m_showFit = named(new QCheckBox(tr("Показывать аппроксимацию и прогноз"), chart), "CheckBoxAnalysisShowFit",
        QRect(8, 16, 284, 17));

    connect(m_windowMode, &QComboBox::activated, this, &AnalysisPage::fieldsEdited);
    for (QLineEdit *field : {m_windowValue, m_passLimit, m_warningLimit, m_minimumTest, m_settling})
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
    m_gaps->setText(gapsText(figures));
    m_badValues->setText(badValuesText(figures));
    m_badValues->setToolTip(figures.badValues.count > 0
            ? tr("Первое: %1 сут, %2 В")
                  .arg(QLocale().toString(figures.badValues.first.days, 'g', 6),
                      QLocale().toString(figures.badValues.first.volts, 'g', 6))
            : QString());
    m_rate->setText(rateText(figures));
    m_rateInterval->setText(rateIntervalText(figures));
    m_ratePercent->setText(ratePercentText(figures));
    m_windowSlope->setText(windowSlopeText(figures));
    m_windowSlope->setToolTip(windowModeText(figures.window) + QStringLiteral("; ") + windowText(figures));
    m_model->setText(modelText(figures));
    m_timeConstant->setText(timeConstantText(figures));
    m_amplitude->setText(amplitudeText(figures));
    m_downWeighted->setText(downWeightedText(figures));
    m_endVolts->setText(endVoltsText(figures));
    m_projection->setText(projectionText(figures));
    m_projectionInterval->setText(projectionIntervalText(figures));
    const QString date = projectionDateText(figures);
    m_projectionDate->setText(date.isEmpty() ? QStringLiteral("—") : date);
    m_verdict->setText(verdictText(figures.verdict));
    const Rgb colour = verdictColour(figures.verdict);
    setTextColour(m_verdict, QPalette::WindowText, QColor(colour.red, colour.green, colour.blue));
    const bool judged = figures.verdict != Verdict::NoData;
    m_verdictState->setText(judged ? verdictStateText(figures) : QString());
    const QString expected = expectedFinalText(figures);
    m_verdictExpected->setText(expected.isEmpty() ? QString() : tr("окончательный ожидается %1").arg(expected));
    m_verdictProblem->setText(judged ? revisionText(figures) : figures.verdictProblem);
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
    m_minimumTest->setText(settingNumberText(settings.minimumTestDays));
    m_settling->setText(settingNumberText(settings.settlingHours));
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
    settings.minimumTestDays = fieldNumber(m_minimumTest);
    settings.settlingHours = fieldNumber(m_settling);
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
    markField(m_minimumTest, check.minimumTestBad);
    markField(m_settling, check.settlingBad);
    m_windowProblem->setText(windowProblem(settings.window));
    const QString limits = limitsProblem(settings.limits);
    m_limitsProblem->setText(limits.isEmpty() ? timesProblem(settings) : limits);
}
