#pragma once

#include "base/OperatorPrompts.h"

#include <QTextStream>

// With nobody at the screen: messages and errors go to a stream (standard error),
// one line each; a dialog is answered as if cancelled, a question with no.
class ConsolePrompts : public OperatorPrompts {
public:
    explicit ConsolePrompts(QTextStream &stream) : m_stream(stream) { }

    void showMessage(const QString &text) override { m_stream << text.trimmed() << Qt::endl; }
    void showError(const QString &text) override { m_stream << text.trimmed() << Qt::endl; }
    SaveChoice chooseSaveFile(const SaveDialog &) override { return {}; }
    bool ask(const QString &) override { return false; }
    std::optional<quint32> chooseColour(quint32) override { return std::nullopt; }

private:
    QTextStream &m_stream;
};
