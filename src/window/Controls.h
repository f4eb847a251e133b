#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The window's controls as the classic layout makes them: each carries its object
// name (tests and outside checks find controls by it) and its bounds in its parent.
namespace controls {

constexpr int LabelHeight = 13;
constexpr int EditHeight = 21;
constexpr int ButtonHeight = 25;

// The classic faces where the platform has them, else its own of the same kind.
QFont windowFont();
QFont monospaceFont();

template<class Widget> Widget *named(Widget *widget, const char *name, const QRect &bounds)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(bounds);
    return widget;
}

void makeBold(QWidget *widget);

// A label at x, y; width 0 sizes it to its text.
QLabel *label(QWidget *parent, const char *name, const QString &text, int x, int y, int width = 0);
// An empty bold label for a value the panel refresh writes.
QLabel *boldLabel(QWidget *parent, const char *name, int x, int y, int width,
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
QPushButton *button(QWidget *parent, const char *name, const QString &text, const QRect &bounds);
QLineEdit *field(QWidget *parent, const char *name, const QString &text, const QRect &bounds);
// A drop-down list: the operator picks one of its items.
QComboBox *list(QWidget *parent, const char *name, const QStringList &items, const QRect &bounds);
QGroupBox *group(QWidget *page, const char *name, const QString &caption, const QRect &bounds);

} // namespace controls
