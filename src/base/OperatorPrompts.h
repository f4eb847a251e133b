#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// Everything that waits for the operator: message boxes and the file and colour
// dialogs. The window answers with real dialogs; tests answer from a script.
class OperatorPrompts {
public:
    struct SaveDialog {
        QString title;
        QString filter; // "Description (*.ext)|*.ext|..." pairs separated by "|"
        QString defaultSuffix; // added to a name typed without one; empty: none
        bool confirmOverwrite = false;
        QString fileName; // the name suggested in the dialog; empty: none
    };
    struct OpenDialog {
        QString title;
        QString filter; // as SaveDialog's
    };
    struct SaveChoice {
        QString path; // empty when the operator cancelled
        int filterIndex = 0; // which filter entry was selected, from 0
    };

    virtual ~OperatorPrompts() = default;

    // The plain modal message box: caption "Саморазряд", the text, one OK button, no icon.
    virtual void showMessage(const QString &text) = 0;
    // The application's error display: caption "Саморазряд", the error's text, error icon.
    virtual void showError(const QString &text) = 0;
    virtual SaveChoice chooseSaveFile(const SaveDialog &dialog) = 0;
    // Existing files to read, one or several; none when the operator cancelled (and
    // where nobody can answer a dialog).
    virtual QStringList chooseOpenFiles(const OpenDialog &dialog)
    {
        Q_UNUSED(dialog);
        return {};
    }
    // A question with "Да" and "Нет": true for yes. Where nobody can answer, no.
    virtual bool ask(const QString &question) = 0;
    // The shared colour dialog, opened on `current`, 0x00BBGGRR; empty when cancelled.
    virtual std::optional<quint32> chooseColour(quint32 current) = 0;
};
