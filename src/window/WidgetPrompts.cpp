#include "WidgetPrompts.h"

#include "base/Colour.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTextStream>

QString WidgetPrompts::caption()
{
    return QCoreApplication::translate("OperatorPrompts", "Саморазряд");
}

QString inOperatorsLanguage(const QString &text)
{
    return QCoreApplication::translate("OperatorPrompts", text.toUtf8().constData());
}

namespace {

void showBox(QMessageBox::Icon icon, const QString &text)
{
    // No parent: centred on the screen, also before the main window is shown.
    QMessageBox box(icon, WidgetPrompts::caption(), inOperatorsLanguage(text), QMessageBox::Ok);
    box.exec();
}

// Qt guesses a listed file's type from its first bytes, on the dialog's listing
// thread; a file such as /proc/kmsg never answers, and closing the dialog then
// waits for that thread for ever. By name only, here.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    NameOnlyIconProvider() { setOptions(DontUseCustomDirectoryIcons); }

    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo &info) const override { return QFileIconProvider::icon(info.isDir() ? Folder : File); }
    QString type(const QFileInfo &info) const override
    {
        if (!info.isFile())
            return QFileIconProvider::type(info); // folders, links, devices: by kind, nothing opened
        const QMimeType mime = m_mimeTypes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    QMimeDatabase m_mimeTypes;
};

} // namespace

std::unique_ptr<QFileDialog> saveFileDialog(const OperatorPrompts::SaveDialog &request, const QString &directory)
{
    // The dialog starts listing the folder it is made in before any provider can be
    // given: made in an empty folder, it lists nothing with Qt's own.
    // The listing thread may use the provider until the dialog has gone: it lives
    // as long as the program (and holds no window resources to free at the end).
    static auto *iconProvider = new NameOnlyIconProvider;
    static QTemporaryDir emptyFolder;
    auto dialog =
        std::make_unique<QFileDialog>(nullptr, request.title, emptyFolder.isValid() ? emptyFolder.path() : directory);
    dialog->setIconProvider(iconProvider);
    dialog->setDirectory(directory);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(nameFiltersFromPairs(request.filter));
    dialog->setDefaultSuffix(request.defaultSuffix);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (!request.fileName.isEmpty())
        dialog->selectFile(request.fileName);
    return dialog;
}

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
        QTextStream(stderr) << caption() << ": " << inOperatorsLanguage(text).trimmed() << Qt::endl;
    else
        showBox(QMessageBox::NoIcon, text);
}

void WidgetPrompts::showError(const QString &text)
{
    if (m_toStandardError)
        QTextStream(stderr) << caption() << ": " << inOperatorsLanguage(text).trimmed() << Qt::endl;
    else
        showBox(QMessageBox::Critical, text);
}

OperatorPrompts::SaveChoice WidgetPrompts::chooseSaveFile(const SaveDialog &asked)
{
    SaveDialog request = asked;
    request.title = inOperatorsLanguage(asked.title);
    request.filter = inOperatorsLanguage(asked.filter);
    const auto dialog = saveFileDialog(request, m_lastDirectory.isEmpty() ? QDir::currentPath() : m_lastDirectory);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog->selectedFiles().constFirst();
    m_lastDirectory = QFileInfo(chosen).absolutePath();
    const QStringList filters = nameFiltersFromPairs(request.filter);
    return {chosen, int(qMax<qsizetype>(0, filters.indexOf(dialog->selectedNameFilter())))};
}

QStringList WidgetPrompts::chooseOpenFiles(const OpenDialog &request)
{
    QFileDialog dialog(nullptr, inOperatorsLanguage(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(nameFiltersFromPairs(inOperatorsLanguage(request.filter)));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

bool WidgetPrompts::ask(const QString &question)
{
    if (m_toStandardError) {
        QTextStream(stderr) << caption() << ": " << inOperatorsLanguage(question).trimmed() << " -> "
                            << QCoreApplication::translate("OperatorPrompts", "нет") << Qt::endl;
        return false;
    }
    QMessageBox box(
        QMessageBox::Question, caption(), inOperatorsLanguage(question), QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<quint32> WidgetPrompts::chooseColour(quint32 current)
{
    const Rgb start = rgbFromBgr(current);
    const QColor chosen = QColorDialog::getColor(QColor(start.red, start.green, start.blue));
    if (!chosen.isValid())
        return std::nullopt;
    return bgrFromRgb({chosen.red(), chosen.green(), chosen.blue()});
}
