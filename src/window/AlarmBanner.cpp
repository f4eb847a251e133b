#include "AlarmBanner.h"

#include "StatusLine.h"

#include <QMouseEvent>

namespace {

const QColor Red(255, 0, 0);
const QColor Green(0, 128, 0);
const QColor White(255, 255, 255);

} // namespace

AlarmBanner::AlarmBanner(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("AlarmBanner"));
    resize(DefaultWidth, Height);
    setMinimumHeight(Height);
    setAlignment(Qt::AlignCenter);
    setContentsMargins(4, 0, 4, 0);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    setCursor(Qt::PointingHandCursor);
    setVisible(false);
}

void AlarmBanner::setAlarms(const QList<AlarmEntry> &entries)
{
    m_entries = entries;
    showView();
}

void AlarmBanner::setNotice(const std::optional<BannerNotice> &notice)
{
    m_notice = notice;
    showView();
}

void AlarmBanner::showView()
{
    const AlarmBannerView view = alarmBannerView(m_entries, m_notice);
    if (view == m_view)
        return;
    m_view = view;

    QPalette colours = palette();
    const bool filled = view.look == AlarmBannerView::Look::Fault || view.look == AlarmBannerView::Look::GoodNews;
    setAutoFillBackground(filled);
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Window, view.look == AlarmBannerView::Look::GoodNews ? Green : Red);
        colours.setColor(group, QPalette::WindowText, filled ? White : Red);
    }
    setPalette(colours);
    showText();
    setVisible(view.look != AlarmBannerView::Look::Hidden);
}

void AlarmBanner::showText()
{
    const int room = contentsRect().width() - fontMetrics().horizontalAdvance(m_view.more);
    setText(elidedAtWord(m_view.text, font(), room) + m_view.more);
    QStringList tip{
        m_view.text + m_view.more, m_view.detail, tr("Нажмите, чтобы открыть список тревог и квитировать.")};
    tip.removeAll(QString());
    setToolTip(tip.join(u'\n'));
}

void AlarmBanner::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    showText();
}

void AlarmBanner::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}
