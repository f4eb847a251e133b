#include "Controls.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

namespace controls {

QFont windowFont()
{
    const QString classic = QStringLiteral("MS Sans Serif");
    if (QFontDatabase::hasFamily(classic)) {
        QFont font(classic);
        font.setPointSize(8);
        return font;
    }
    // The usual sans-serif faces run wider than MS Sans Serif; narrowed, the texts
    // keep to the window's fixed positions.
    QFont font(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    font.setPointSize(8);
    font.setStretch(QFont::SemiCondensed);
    return font;
}

QFont monospaceFont()
{
    // Windows' classic face, else DejaVu Sans Mono (Linux, and the fonts the Windows
    // build carries for offscreen use), else whatever the desktop calls monospace: a
    // family unknown to Windows falls back to a proportional face.
    QString family = QStringLiteral("monospace");
    for (const QString &known : {QStringLiteral("Lucida Console"), QStringLiteral("DejaVu Sans Mono")}) {
        if (QFontDatabase::hasFamily(known)) {
            family = known;
            break;
        }
    }
    QFont font(family);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(8);
    return font;
}

void makeBold(QWidget *widget)
{
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

QLabel *label(QWidget *parent, const char *name, const QString &text, int x, int y, int width)
{
    auto *result = named(new QLabel(text, parent), name, QRect(x, y, qMax(width, 1), LabelHeight));
    if (width == 0)
        result->resize(result->sizeHint().width(), LabelHeight);
    return result;
}

QLabel *boldLabel(QWidget *parent, const char *name, int x, int y, int width, Qt::Alignment alignment)
{
    auto *result = label(parent, name, QString(), x, y, width);
    result->setAlignment(alignment);
    makeBold(result);
    return result;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QRect &bounds)
{
    auto *result = named(new QPushButton(text, parent), name, bounds);
    result->setAutoDefault(false);
    return result;
}

QLineEdit *field(QWidget *parent, const char *name, const QString &text, const QRect &bounds)
{
    auto *result = new QLineEdit(parent);
    // A field would cut any text past 32767 characters, also one the settings file
    // brings back; what the operator may type is limited apart (TypingLimit).
    result->setMaxLength(std::numeric_limits<int>::max());
    result->setText(text);
    return named(result, name, bounds);
}

QComboBox *list(QWidget *parent, const char *name, const QStringList &items, const QRect &bounds)
{
    // Not editable: a typed text that is no item would stay shown while the station
    // goes on with the selected one.
    auto *result = named(new QComboBox(parent), name, bounds);
    result->addItems(items);
    return result;
}

QGroupBox *group(QWidget *page, const char *name, const QString &caption, const QRect &bounds)
{
    return named(new QGroupBox(caption, page), name, bounds);
}

} // namespace controls
