#include "MeasuringSwitchGroup.h"

#include "Controls.h"

#include <QLabel>
#include <QPushButton>

using namespace controls;

MeasuringSwitchGroup::MeasuringSwitchGroup(QWidget *page)
    : QGroupBox(tr(" Ключ измерения напряжения на Объекте "), page)
{
    named(this, "GroupBox2", QRect(308, -1, 294, 82));
    m_row.on = button(this, "ButtonKU_On", tr("Включить"), QRect(8, 18, 90, ButtonHeight));
    m_row.off = button(this, "ButtonKU_Off", tr("Отключить"), QRect(104, 18, 90, ButtonHeight));
    m_row.on->setEnabled(false);
    m_row.off->setEnabled(false);
    label(this, "Label20", tr("Состояние:"), 8, 56);
    m_row.state = boldLabel(this, "Label_KU", 80, 56, 120);
    connect(m_row.on, &QPushButton::clicked, this, [this] { emit requestRaised(Request::MeasuringSwitchOn); });
    connect(m_row.off, &QPushButton::clicked, this, [this] { emit requestRaised(Request::MeasuringSwitchOff); });
}
