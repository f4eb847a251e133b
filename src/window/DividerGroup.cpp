#include "DividerGroup.h"

#include "Controls.h"

#include <QLabel>
#include <QPushButton>

using namespace controls;

DividerGroup::DividerGroup(QWidget *page) : QGroupBox(tr(" Делители напряжения на измерительном входе "), page)
{
    named(this, "GroupBox13", QRect(308, 87, 294, 186));
    struct DividerRow {
        const char *caption;
        QString text;
        const char *state;
        const char *on;
        const char *off;
        Request switchIn;
        Request switchOut;
    };
    const DividerRow layouts[] = {
        {"Label77", tr("Делитель 1:5"), "Label_Div5", "ButtonDiv5_On", "ButtonDiv5_Off", Request::Div5On,
            Request::Div5Off},
        {"Label114", tr("Делитель 1:25"), "Label_Div25", "ButtonDiv25_On", "ButtonDiv25_Off", Request::Div25On,
            Request::Div25Off},
        {"Label115", tr("Делитель 1:125"), "Label_Div125", "ButtonDiv125_On", "ButtonDiv125_Off", Request::Div125On,
            Request::Div125Off},
    };
    int rowY = 20;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const DividerRow &layout = layouts[i];
        SwitchRow &row = m_rows[i];
        label(this, layout.caption, layout.text, 8, rowY);
        row.state = boldLabel(this, layout.state, 100, rowY, 120);
        row.on = button(this, layout.on, tr("Включить"), QRect(8, rowY + 17, 90, ButtonHeight));
        row.on->setEnabled(false);
        row.off = button(this, layout.off, tr("Отключить"), QRect(104, rowY + 17, 90, ButtonHeight));
        row.off->setEnabled(false);
        connect(
            row.on, &QPushButton::clicked, this, [this, request = layout.switchIn] { emit requestRaised(request); });
        connect(
            row.off, &QPushButton::clicked, this, [this, request = layout.switchOut] { emit requestRaised(request); });
        rowY += 55;
    }
}

void DividerGroup::showPanel(const std::array<SwitchView, 3> &views)
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i].show(views[i]);
}
