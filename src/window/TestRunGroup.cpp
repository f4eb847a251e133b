#include "TestRunGroup.h"

#include "Controls.h"
#include "StartStopRow.h"

using namespace controls;

TestRunGroup::TestRunGroup(QWidget *page) : QGroupBox(tr(" Управление тестированием Объекта "), page)
{
    named(this, "GroupBox23", QRect(4, 397, 242, 109));
    m_startStop = new StartStopRow(this,
        {"Label224", {8, 24}, "LabelTEST4", 96, "ButtonSTART4", QRect(8, 50, 107, ButtonHeight), "ButtonSTOP4",
            QRect(125, 50, 107, ButtonHeight)});
    connect(m_startStop, &StartStopRow::startRequested, this, &TestRunGroup::startRequested);
    connect(m_startStop, &StartStopRow::stopRequested, this, &TestRunGroup::stopRequested);
}

void TestRunGroup::showPanel(const StartStopView &view)
{
    m_startStop->show(view);
}
