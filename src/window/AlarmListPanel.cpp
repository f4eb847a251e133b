#include "AlarmListPanel.h"

#include "alarms/AlarmPresentation.h"
#include "base/LocalTimeText.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSizeGrip>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

enum Column { Text, Started, Acknowledged, Ended, Action, ColumnCount };

QString timeText(const std::optional<QDateTime> &utc)
{
    if (!utc || !utc->isValid())
        return QString();
    const QDateTime local = utc->toLocalTime();
    return shortDateText(local.date()) + u' ' + longTimeText(local.time());
}

// A row as tall as its text wrapped at the column's width: the view alone sizes
// rows for one line.
class WrappingDelegate : public QStyledItemDelegate {
public:
    explicit WrappingDelegate(QTreeWidget *view) : QStyledItemDelegate(view), m_view(view) { }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem wrapped = option;
        // The style wraps only within a valid rectangle: a height of its own as well.
        wrapped.rect = QRect(0, 0, m_view->columnWidth(index.column()), 1 << 16);
        wrapped.features |= QStyleOptionViewItem::WrapText;
        return QStyledItemDelegate::sizeHint(wrapped, index);
    }

private:
    QTreeWidget *m_view;
};

QColor textColour(const AlarmEntry &entry)
{
    if (entry.status == AlarmStatus::Acknowledged)
        return QColor(0, 0, 0);
    return isGoodNews(entry.kind) ? QColor(0, 128, 0) : QColor(255, 0, 0);
}

} // namespace

AlarmListPanel::AlarmListPanel(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("AlarmListPanel"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    resize(DefaultWidth, DefaultHeight);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("AlarmList"));
    m_list->setColumnCount(ColumnCount);
    m_list->setHeaderLabels({tr("Тревога"), tr("Начало"), tr("Квитирована"), tr("Окончена"), QString()});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    // Whole texts: a long one wraps in its row rather than ending in "…".
    m_list->setWordWrap(true);
    m_list->setUniformRowHeights(false);
    m_list->setItemDelegateForColumn(Text, new WrappingDelegate(m_list));
    m_list->setTextElideMode(Qt::ElideNone);
    QHeaderView *header = m_list->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(Text, QHeaderView::Stretch);
    for (int column : {Started, Acknowledged, Ended, Action})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // A wider text column takes fewer lines a row.
    connect(header, &QHeaderView::sectionResized, m_list, [this](int column) {
        if (column == Text)
            m_list->doItemsLayout();
    });

    m_empty = new QLabel(tr("Тревог нет"), this);
    m_empty->setObjectName(QStringLiteral("AlarmListEmpty"));
    m_acknowledgeAll = new QPushButton(tr("Квитировать все"), this);
    m_acknowledgeAll->setObjectName(QStringLiteral("AlarmAcknowledgeAll"));
    m_acknowledgeAll->setAutoDefault(false);
    connect(m_acknowledgeAll, &QPushButton::clicked, this, &AlarmListPanel::acknowledgeAllRequested);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_empty);
    bottom->addStretch();
    bottom->addWidget(m_acknowledgeAll);
    auto *grip = new QSizeGrip(this);
    grip->setObjectName(QStringLiteral("AlarmListGrip"));
    bottom->addWidget(grip, 0, Qt::AlignBottom | Qt::AlignRight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(m_list);
    layout->addLayout(bottom);

    setAlarms({});
}

void AlarmListPanel::setAlarms(const QList<AlarmEntry> &entries)
{
    m_list->clear();
    bool anyWaiting = false;
    for (const AlarmEntry &entry : alarmsInDisplayOrder(entries)) {
        QString text = entry.windowText();
        if (entry.occurrences > 1)
            text += tr(" (раз: %1)").arg(entry.occurrences);
        auto *row = new QTreeWidgetItem(m_list);
        row->setText(Text, text);
        row->setToolTip(Text, text + u'\n' + alarmStatusText(entry.status));
        row->setText(Started, timeText(entry.startedAt));
        row->setText(Acknowledged, timeText(entry.acknowledgedAt));
        row->setText(Ended, timeText(entry.endedAt));
        for (int column = Text; column < Action; ++column)
            row->setForeground(column, textColour(entry));
        if (entry.status == AlarmStatus::Acknowledged)
            continue;
        anyWaiting = true;
        auto *acknowledge = new QPushButton(tr("Квитировать"));
        acknowledge->setObjectName(QStringLiteral("AlarmAcknowledge_") + alarmKindName(entry.kind));
        acknowledge->setAutoDefault(false);
        const AlarmKind kind = entry.kind;
        connect(acknowledge, &QPushButton::clicked, this, [this, kind] { emit acknowledgeRequested(kind); });
        m_list->setItemWidget(row, Action, acknowledge);
    }
    m_empty->setVisible(entries.isEmpty());
    m_acknowledgeAll->setEnabled(anyWaiting);
}

void AlarmListPanel::popUpBelow(QWidget *anchor)
{
    setWindowFlag(Qt::Popup, true);
    QWidget *window = anchor->window();
    const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    QPoint place = anchor->mapToGlobal(QPoint(0, anchor->height() + 1));
    place.setX(qBound(area.left(), place.x(), qMax(area.left(), area.right() + 1 - width())));
    const QSize fitting(
        qMin(width(), area.width()), qMin(height(), qMax(minimumSizeHint().height(), area.bottom() + 1 - place.y())));
    setGeometry(QRect(place, fitting));
    show();
}
