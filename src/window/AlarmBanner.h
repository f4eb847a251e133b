#pragma once

#include "alarms/AlarmEvent.h"
#include "alarms/AlarmPresentation.h"

#include <QLabel>

// One line that says what alarm waits for the operator: white on red for a fault,
// white on green for a finished test, red text once every fault is acknowledged
// while its condition holds; hidden when there is nothing to see. A long text is cut
// at a word, the count of the others kept; the tooltip holds it whole. A click opens
// the list.
class AlarmBanner : public QLabel {
    Q_OBJECT

public:
    static constexpr int DefaultWidth = 360;
    static constexpr int Height = 17;

    explicit AlarmBanner(QWidget *parent = nullptr);

    void setAlarms(const QList<AlarmEntry> &entries);
    // A condition that needs the operator before it is an alarm; empty: none.
    void setNotice(const std::optional<BannerNotice> &notice);
    AlarmBannerView view() const { return m_view; }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showView();
    void showText();

    QList<AlarmEntry> m_entries;
    std::optional<BannerNotice> m_notice;
    AlarmBannerView m_view;
};
