#include "StatusLine.h"

#include "ControlUpdates.h"
#include "Controls.h"
#include "MakerMarkOrnament.h"

#include <QLabel>

using namespace controls;

StatusLine::StatusLine(QWidget *window)
{
    m_link = label(window, "LabelIP", QString(), 8, Y, 155);
    label(window, "Label12", tr("Напряжение:"), 165, Y);
    m_voltage = boldLabel(window, "LabelUState", 236, Y, 66);
    label(window, "Label3", tr("Состояние:"), 304, Y);
    m_mode = boldLabel(window, "LabelModeState", 365, Y, 150);
    // In the room the mode leaves before the maker's mark; right-aligned so a long
    // mode and a short rate keep apart.
    m_rate = label(window, "LabelRateState", QString(), RateX, Y, RateWidth);
    m_rate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_rate->setToolTip(tr("Скорость саморазряда k (страница «Анализ»): «≈» — вердикт предварительный, "
                          "в цвете вердикта — окончательный"));
    QLabel *mark = label(window, "Label_Tevra_1", QString(), 520, Y, 18);
    label(window, "Label_Tevra_2", QString(), 540, Y, 34);
    label(window, "Label_Date", tr("2014г"), 578, Y);
    new MakerMarkOrnament(mark);
}

void StatusLine::showRate(const QString &rate, const Rgb &colour)
{
    put::text(m_rate, rate);
    put::textColour(m_rate, colour);
}

LabelView StatusLine::mode() const
{
    const QColor colour = m_mode->palette().color(QPalette::Active, QPalette::WindowText);
    return {m_mode->text(), Rgb{colour.red(), colour.green(), colour.blue()}};
}

void StatusLine::showPanel(const StatusLineView &view)
{
    const auto &[link, voltage, mode] = view;
    put::text(m_link, link);
    put::text(m_voltage, voltage);
    put::label(m_mode, mode);
}
