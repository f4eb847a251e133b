#pragma once

#include "base/OperatorPrompts.h"

#include <QColor>
#include <QStringList>

#include <memory>

class QFileDialog;

// The operator's dialogs as real windows: the plain message box, the error box and
// the question with the application title as caption, the save-file and colour dialogs.
// The texts they are given are looked up under "OperatorPrompts" (where they are
// marked for translation) and shown in the window's language.
class WidgetPrompts : public OperatorPrompts {
public:
    void showMessage(const QString &text) override;
    void showError(const QString &text) override;
    SaveChoice chooseSaveFile(const SaveDialog &dialog) override;
    QStringList chooseOpenFiles(const OpenDialog &dialog) override;
    // "Да" and "Нет", "Нет" the default: a slip of Enter does not say yes.
    bool ask(const QString &question) override;
    // Opens on the colour of the element clicked.
    std::optional<quint32> chooseColour(quint32 current) override;

    // With nobody to press OK (a signal is closing the station): messages and errors
    // go to standard error instead of a box.
    void sendToStandardError(bool on) { m_toStandardError = on; }

    static QString caption();

private:
    QString m_lastDirectory; // of the last file chosen; the working directory before
    bool m_toStandardError = false;
};

// The save-file dialog as chooseSaveFile shows it, opened in `directory`. It never
// opens a file it lists: types and icons come from the names alone.
std::unique_ptr<QFileDialog> saveFileDialog(const OperatorPrompts::SaveDialog &request, const QString &directory);

// A text marked with QT_TRANSLATE_NOOP("OperatorPrompts", ...) in the window's
// language; any other text as it is.
QString inOperatorsLanguage(const QString &text);

// "Description (*.ext)|*.ext|..." as the file dialog's name filters, one per pair.
QStringList nameFiltersFromPairs(const QString &filter);
