#include "StartStopRow.h"

#include "ControlUpdates.h"
#include "Controls.h"

#include <QLabel>
#include <QPushButton>

using namespace controls;

StartStopRow::StartStopRow(QWidget *group, const Layout &layout) : QObject(group)
{
    label(group, layout.captionName, tr("Тестирование Объекта:"), layout.caption.x(), layout.caption.y());
    m_status = boldLabel(group, layout.statusName, 140, layout.caption.y(), layout.statusWidth);
    m_start = button(group, layout.startName, tr("Начать"), layout.start);
    m_stop = button(group, layout.stopName, tr("Прекратить"), layout.stop);
    connect(m_start, &QPushButton::clicked, this, &StartStopRow::startRequested);
    connect(m_stop, &QPushButton::clicked, this, &StartStopRow::stopRequested);
}

void StartStopRow::show(const StartStopView &view)
{
    const auto &[status, startEnabled, stopEnabled] = view;
    put::label(m_status, status);
    put::enabled(m_start, startEnabled);
    put::enabled(m_stop, stopEnabled);
}
