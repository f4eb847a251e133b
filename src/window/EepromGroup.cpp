#include "EepromGroup.h"

#include "ControlUpdates.h"
#include "Controls.h"

#include <QLabel>
#include <QProgressBar>

using namespace controls;

EepromGroup::EepromGroup(QWidget *page) : QGroupBox(tr(" Чип EEPROM "), page)
{
    named(this, "GroupBox3", QRect(4, 159, 295, 114));
    label(this, "Label73", tr("Записей"), 150, 16);
    label(this, "Label74", QStringLiteral("%"), 218, 16);
    label(this, "Label9", tr("Заполнение:"), 8, 32);
    m_count = label(this, "LabelEEKpCnt", QString(), 160, 32, 30);
    m_count->setAlignment(Qt::AlignCenter);
    m_percent = boldLabel(this, "LabelEEKpCntPnt", 207, 32, 31, Qt::AlignCenter);
    label(this, "Label10", tr("Заполнение >80%:"), 8, 48);
    m_over80 = boldLabel(this, "LabelEEKp80Pnt", 150, 48, 120);
    label(this, "Label1", tr("Переполнение:"), 8, 64);
    m_overflow = boldLabel(this, "LabelEEKpOvf", 150, 64, 120);
    label(this, "Label67", tr("Переполнение буфера:"), 8, 80);
    m_bufferOverflow = boldLabel(this, "LabelLabelEEKpBftOvf", 150, 80, 120);
    label(this, "Label66", tr("Загрузка данных:"), 8, 96);
    m_progress = named(new QProgressBar(this), "ProgressBarEEKp", QRect(150, 95, 136, 14));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
}

void EepromGroup::showPanel(const EepromView &view)
{
    const auto &[countText, percentText, progressValue, over80Label, overflowLabel, bufferOverflowLabel] = view;
    put::text(m_count, countText);
    put::text(m_percent, percentText);
    put::progress(m_progress, progressValue);
    put::label(m_over80, over80Label);
    put::label(m_overflow, overflowLabel);
    put::label(m_bufferOverflow, bufferOverflowLabel);
}
