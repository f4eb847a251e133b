#include "ChartWindow.h"

#include "SelfDischargeChart.h"

#include <QCloseEvent>
#include <QVBoxLayout>

ChartWindow::ChartWindow(SelfDischargeChart &chart, QWidget &home, const QRect &homeGeometry, QWidget *parent)
    : QWidget(parent, Qt::Window), m_chart(chart), m_home(home), m_homeGeometry(homeGeometry)
{
    setObjectName(QStringLiteral("ChartWindow"));
    setWindowTitle(tr("График U"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setMinimumSize(320, 240);
    resize(960, 640);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void ChartWindow::open()
{
    if (!m_holds) {
        m_holds = true;
        layout()->addWidget(&m_chart);
        m_chart.show();
        emit chartMoved(true);
    }
    show();
    raise();
    activateWindow();
    m_chart.setFocus(Qt::OtherFocusReason);
}

void ChartWindow::giveBack()
{
    if (!m_holds)
        return;
    m_holds = false;
    layout()->removeWidget(&m_chart);
    m_chart.setParent(&m_home);
    m_chart.setGeometry(m_homeGeometry);
    m_chart.show();
    hide();
    emit chartMoved(false);
}

void ChartWindow::closeEvent(QCloseEvent *event)
{
    giveBack();
    event->accept();
}
