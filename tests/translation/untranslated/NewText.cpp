// A text added to the window without its English: the translation check must name it.
#include <QCoreApplication>

QString newText()
{
    return QCoreApplication::translate("NewText", "Текст без перевода");
}
