#pragma once

#include "base/OperatorPrompts.h"

#include <QList>
#include <QStringList>

// Answers the operator's dialogs from a script and records every message shown.
class FakePrompts : public OperatorPrompts {
public:
    QStringList messages;
    QStringList errors;
    QList<SaveDialog> saveDialogs;
    QList<SaveChoice> saveAnswers; // taken in order; cancel when none is left
    QList<std::optional<quint32>> colourAnswers;
    QList<OpenDialog> openDialogs;
    QList<QStringList> openAnswers; // taken in order; cancel when none is left
    QStringList questions;
    QList<bool> questionAnswers; // taken in order; `defaultAnswer` when none is left
    bool defaultAnswer = true;
    QList<quint32> colourStarts; // the colour each colour dialog opened on

    void showMessage(const QString &text) override { messages.append(text); }
    void showError(const QString &text) override { errors.append(text); }
    SaveChoice chooseSaveFile(const SaveDialog &dialog) override
    {
        saveDialogs.append(dialog);
        return saveAnswers.isEmpty() ? SaveChoice{} : saveAnswers.takeFirst();
    }
    QStringList chooseOpenFiles(const OpenDialog &dialog) override
    {
        openDialogs.append(dialog);
        return openAnswers.isEmpty() ? QStringList() : openAnswers.takeFirst();
    }
    bool ask(const QString &question) override
    {
        questions.append(question);
        return questionAnswers.isEmpty() ? defaultAnswer : questionAnswers.takeFirst();
    }
    std::optional<quint32> chooseColour(quint32 current) override
    {
        colourStarts.append(current);
        return colourAnswers.isEmpty() ? std::nullopt : colourAnswers.takeFirst();
    }
};
