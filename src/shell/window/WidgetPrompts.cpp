#include "WidgetPrompts.h"

#include "link/Colour.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QTextStream>

const QString WidgetPrompts::Caption = QStringLiteral("Саморазряд");

namespace {

void showBox(QMessageBox::Icon icon, const QString &text)
{
    // No parent: centred on the screen, also before the main window is shown.
    QMessageBox box(icon, WidgetPrompts::Caption, text, QMessageBox::Ok);
    box.exec();
}

} // namespace

QStringList nameFiltersFromPairs(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString &description = parts.at(i);
        const QString patterns = QString(parts.at(i + 1)).replace(u';', u' ');
        // The dialog reads the patterns from the parentheses at the end.
        if (description.endsWith(u'(' + patterns + u')'))
            filters.append(description);
        else
            filters.append(description + QStringLiteral(" (") + patterns + u')');
    }
    return filters;
}

void WidgetPrompts::showMessage(const QString &text)
{
    if (m_toStandardError)
        QTextStream(stderr) << Caption << ": " << text.trimmed() << Qt::endl;
    else
        showBox(QMessageBox::NoIcon, text);
}

void WidgetPrompts::showError(const QString &text)
{
    if (m_toStandardError)
        QTextStream(stderr) << Caption << ": " << text.trimmed() << Qt::endl;
    else
        showBox(QMessageBox::Critical, text);
}

OperatorPrompts::SaveChoice WidgetPrompts::chooseSaveFile(const SaveDialog &request)
{
    QFileDialog dialog(nullptr, request.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = nameFiltersFromPairs(request.filter);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return {dialog.selectedFiles().constFirst(), int(qMax<qsizetype>(0, filters.indexOf(dialog.selectedNameFilter())))};
}

QStringList WidgetPrompts::chooseOpenFiles(const OpenDialog &request)
{
    QFileDialog dialog(nullptr, request.title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(nameFiltersFromPairs(request.filter));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

std::optional<quint32> WidgetPrompts::chooseColour()
{
    const QColor chosen = QColorDialog::getColor(m_lastColour);
    if (!chosen.isValid())
        return std::nullopt;
    m_lastColour = chosen;
    return bgrFromRgb({chosen.red(), chosen.green(), chosen.blue()});
}
