#include "AdditionalDataGroup.h"

#include "ControlUpdates.h"
#include "Controls.h"

#include <QLabel>

using namespace controls;

AdditionalDataGroup::AdditionalDataGroup(QWidget *page) : QGroupBox(tr(" Дополнительно "), page)
{
    named(this, "GroupBox15", QRect(255, 397, 347, 109));
    struct DataRow {
        const char *caption;
        QString text;
        const char *value;
        QLabel **shown;
    };
    const DataRow rows[] = {
        {"Label117", tr("Заданное напряжение окончания теста (АЦП):"), "Label_UEnd", &m_endCode},
        {"Label7", tr("Заданное время окончания теста (АЦП):"), "Label_TEnd", &m_endTime},
        {"Label110", tr("Ход часов Прибора:"), "Label_Time", &m_deviceClock},
        {"Label70", tr("Период обновления, мс:"), "LabelPntTmStp", &m_clockStep},
        {"Label8", tr("Период измерения:"), "Label_MesPrd", &m_measurePeriod},
        {"Label13", tr("Наработка Прибора, ч:"), "Label_OPERTime", &m_operatingHours},
    };
    // Figures stand right-aligned at the group's edge, each from its caption on: the
    // clock and the end time run to 15 digits, wider than a column would hold.
    const int valuesEnd = width() - 8;
    int rowY = 17;
    for (const DataRow &row : rows) {
        const QLabel *caption = label(this, row.caption, row.text, 8, rowY);
        const int valueX = caption->geometry().right() + 6;
        *row.shown = boldLabel(this, row.value, valueX, rowY, valuesEnd - valueX, Qt::AlignRight | Qt::AlignVCenter);
        rowY += 15;
    }
}

void AdditionalDataGroup::showDeviceClock(const QString &ticks)
{
    m_deviceClock->setText(ticks);
}

void AdditionalDataGroup::showOperatingHours(const QString &hours)
{
    m_operatingHours->setText(hours);
}

void AdditionalDataGroup::showPanel(const AdditionalView &view)
{
    const auto &[endCodeText, endTimeText, deviceClockText, clockStepText, measurePeriodText, operatingHoursText] =
        view;
    put::text(m_endCode, endCodeText);
    put::text(m_endTime, endTimeText);
    if (deviceClockText)
        put::text(m_deviceClock, *deviceClockText);
    put::text(m_clockStep, clockStepText);
    put::text(m_measurePeriod, measurePeriodText);
    if (operatingHoursText)
        put::text(m_operatingHours, *operatingHoursText);
}
