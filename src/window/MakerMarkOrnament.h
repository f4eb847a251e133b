#pragma once

#include <QPointer>
#include <QWidget>

// The six black lines beside the maker's mark. A transparent widget over the mark
// paints them whenever the window paints, so they never vanish; it lets the mouse
// through and follows the mark's first label when that moves.
class MakerMarkOrnament : public QWidget {
    Q_OBJECT

public:
    // `markLabel` is the mark's first label; the ornament lives in the label's parent.
    explicit MakerMarkOrnament(QWidget *markLabel);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QPointer<QWidget> m_mark;
};
