#include "AlarmSettingsGroup.h"

#include "ControlUpdates.h"
#include "Controls.h"

#include "analysis/AnalysisSettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <optional>

using namespace controls;

namespace {

constexpr int FieldX = 196;
constexpr int FieldWidth = 44;
constexpr int RightColumnX = 300;
constexpr int VerdictColumnWidth = 120;
constexpr int MillisecondsPerMinute = 60000;
const QColor Red(255, 0, 0);

struct Row {
    AlarmKind kind;
    const char *name;
    const char *text;
};

// The switches in the monitor's order of importance: three with a threshold on the
// left, the others on the right (the two of the verdict side by side).
constexpr Row Rows[] = {
    {AlarmKind::LinkLost, "CheckBoxAlarmLinkLost", QT_TRANSLATE_NOOP("AlarmSettingsGroup", "Нет связи дольше")},
    {AlarmKind::NoMeasurement, "CheckBoxAlarmNoMeasurement",
        QT_TRANSLATE_NOOP("AlarmSettingsGroup", "Нет измерений дольше")},
    {AlarmKind::ResultsNotSaved, "CheckBoxAlarmResultsNotSaved",
        QT_TRANSLATE_NOOP("AlarmSettingsGroup", "Файл не сохраняется дольше")},
    {AlarmKind::MemoryOverflow, "CheckBoxAlarmMemoryOverflow",
        QT_TRANSLATE_NOOP("AlarmSettingsGroup", "Переполнение памяти или буфера прибора")},
    {AlarmKind::MemoryNearlyFull, "CheckBoxAlarmMemory80",
        QT_TRANSLATE_NOOP("AlarmSettingsGroup", "Память прибора заполнена более 80 %")},
    {AlarmKind::VerdictReject, "CheckBoxAlarmVerdictReject", QT_TRANSLATE_NOOP("AlarmSettingsGroup", "Вердикт БРАК")},
    {AlarmKind::VerdictFinal, "CheckBoxAlarmVerdictFinal",
        QT_TRANSLATE_NOOP("AlarmSettingsGroup", "Вердикт окончательный")},
    {AlarmKind::TestEnded, "CheckBoxAlarmTestEnded", QT_TRANSLATE_NOOP("AlarmSettingsGroup", "Тест завершён")},
};

// A number in [minimum, maximum]; zero only where allowed.
std::optional<double> threshold(const QLineEdit *field, double maximum, bool zeroAllowed)
{
    const std::optional<double> value = parseSettingNumber(field->text().trimmed());
    if (!value || *value < 0.0 || *value > maximum || (*value == 0.0 && !zeroAllowed))
        return std::nullopt;
    return value;
}

std::optional<double> minutes(const QLineEdit *field)
{
    return threshold(field, AlarmSettings::MaxMinutes, true);
}

std::optional<double> periods(const QLineEdit *field)
{
    return threshold(field, AlarmSettings::MaxPeriods, false);
}

std::chrono::milliseconds fromMinutes(double value)
{
    return std::chrono::milliseconds(std::llround(value * MillisecondsPerMinute));
}

QString minutesText(std::chrono::milliseconds duration)
{
    return settingNumberText(double(duration.count()) / MillisecondsPerMinute);
}

void markField(QLineEdit *field, bool bad)
{
    put::textColour(field, bad ? Rgb{255, 0, 0} : Rgb{0, 0, 0});
}

} // namespace

AlarmSettingsGroup::AlarmSettingsGroup(QWidget *parent) : QGroupBox(tr(" Тревоги "), parent)
{
    setObjectName(QStringLiteral("GroupBoxAlarms"));
    int leftY = 17;
    int rightY = 17;
    for (const Row &row : Rows) {
        auto *box = new QCheckBox(tr(row.text), this);
        box->setObjectName(QLatin1String(row.name));
        const bool withField = row.kind == AlarmKind::LinkLost || row.kind == AlarmKind::NoMeasurement ||
            row.kind == AlarmKind::ResultsNotSaved;
        if (withField) {
            box->setGeometry(8, leftY + 2, FieldX - 12, 17);
            leftY += 24;
        } else if (row.kind == AlarmKind::VerdictReject) {
            box->setGeometry(RightColumnX, rightY, VerdictColumnWidth, 17);
        } else if (row.kind == AlarmKind::VerdictFinal) {
            box->setGeometry(RightColumnX + VerdictColumnWidth, rightY, 290 - VerdictColumnWidth, 17);
            rightY += 18;
        } else {
            box->setGeometry(RightColumnX, rightY, 290, 17);
            rightY += 18;
        }
        m_enabled[std::size_t(alarmIndex(row.kind))] = box;
        connect(box, &QCheckBox::clicked, this, &AlarmSettingsGroup::edited);
    }
    const auto fieldRow = [this](const char *name, int y, const QString &unit) {
        QLineEdit *edit = field(this, name, QString(), QRect(FieldX, y, FieldWidth, EditHeight));
        edit->setAlignment(Qt::AlignRight);
        label(this, "", unit, FieldX + FieldWidth + 4, y + 4);
        connect(edit, &QLineEdit::textEdited, this, &AlarmSettingsGroup::edited);
        return edit;
    };
    m_linkLostMinutes = fieldRow("EditAlarmLinkLostMinutes", 17, tr("мин"));
    m_noMeasurementPeriods = fieldRow("EditAlarmNoMeasurementPeriods", 41, tr("периода"));
    m_notSavedMinutes = fieldRow("EditAlarmNotSavedMinutes", 65, tr("мин"));

    m_problem = named(new QLabel(this), "LabelAlarmSettingsProblem", QRect(8, 92, 583, LabelHeight));
    QPalette red = m_problem->palette();
    red.setColor(QPalette::WindowText, Red);
    m_problem->setPalette(red);
    m_command = named(new QLabel(this), "LabelAlarmCommand", QRect(8, 110, 460, LabelHeight));
    m_command->setTextFormat(Qt::PlainText);
    QPushButton *list = button(this, "ButtonAlarmList", tr("Список тревог..."), QRect(476, 104, 115, ButtonHeight));
    connect(list, &QPushButton::clicked, this, &AlarmSettingsGroup::listRequested);
}

void AlarmSettingsGroup::showSettings(const AlarmSettings &settings)
{
    m_sent = settings;
    for (AlarmKind kind : AllAlarmKinds)
        m_enabled[std::size_t(alarmIndex(kind))]->setChecked(settings.isEnabled(kind));
    m_linkLostMinutes->setText(minutesText(settings.linkLostAfter));
    m_noMeasurementPeriods->setText(settingNumberText(settings.noMeasurementPeriods));
    m_notSavedMinutes->setText(minutesText(settings.resultsNotSavedAfter));
    const QString command = settings.alarmCommand.isEmpty() ? tr("не задана (alarm_command в Station.ini)")
                                                            : settings.alarmCommand.join(QStringLiteral(" "));
    m_command->setText(
        fontMetrics().elidedText(tr("Команда оповещения: ") + command, Qt::ElideMiddle, m_command->width()));
    m_command->setToolTip(command);
    showProblems();
}

AlarmSettings AlarmSettingsGroup::settings() const
{
    AlarmSettings settings = m_sent;
    for (AlarmKind kind : AllAlarmKinds)
        settings.setEnabled(kind, m_enabled[std::size_t(alarmIndex(kind))]->isChecked());
    if (const auto value = minutes(m_linkLostMinutes))
        settings.linkLostAfter = fromMinutes(*value);
    if (const auto value = periods(m_noMeasurementPeriods))
        settings.noMeasurementPeriods = *value;
    if (const auto value = minutes(m_notSavedMinutes))
        settings.resultsNotSavedAfter = fromMinutes(*value);
    return settings;
}

void AlarmSettingsGroup::edited()
{
    showProblems();
    const AlarmSettings edited = settings();
    if (edited == m_sent)
        return;
    m_sent = edited;
    emit settingsChanged(edited);
}

void AlarmSettingsGroup::showProblems()
{
    const bool linkLostBad = !minutes(m_linkLostMinutes);
    const bool periodsBad = !periods(m_noMeasurementPeriods);
    const bool notSavedBad = !minutes(m_notSavedMinutes);
    markField(m_linkLostMinutes, linkLostBad);
    markField(m_noMeasurementPeriods, periodsBad);
    markField(m_notSavedMinutes, notSavedBad);
    QString problem;
    if (linkLostBad || notSavedBad)
        problem = tr("Минуты: число от 0 до %1").arg(QLocale().toString(AlarmSettings::MaxMinutes, 'f', 0));
    if (periodsBad) {
        if (!problem.isEmpty())
            problem += QStringLiteral("; ");
        problem += tr("периоды: число больше 0 и не больше %1").arg(AlarmSettings::MaxPeriods);
    }
    if (!problem.isEmpty())
        problem += tr(". Пока действует прежнее значение.");
    m_problem->setText(problem);
}
