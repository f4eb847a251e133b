#pragma once

#include "base/OperatorPrompts.h"

#include <QList>
#include <QObject>

// Messages and errors wait until the work that raised them has finished, so a box
// never runs its event loop inside the receive path. One box of a kind at a time:
// the same text raised again while it waits or shows is counted, not stacked.
// Dialogs and questions the operator's own action brings pass straight through.
class DeferredMessages : public QObject, public OperatorPrompts {
    Q_OBJECT

public:
    explicit DeferredMessages(OperatorPrompts &target, QObject *parent = nullptr);

    void showMessage(const QString &text) override;
    void showError(const QString &text) override;
    SaveChoice chooseSaveFile(const SaveDialog &dialog) override { return m_target.chooseSaveFile(dialog); }
    QStringList chooseOpenFiles(const OpenDialog &dialog) override { return m_target.chooseOpenFiles(dialog); }
    bool ask(const QString &question) override { return m_target.ask(question); }
    std::optional<quint32> chooseColour(quint32 current) override { return m_target.chooseColour(current); }

    // Shows what waits now, in order; for start-up, whose messages come before the window.
    void flush();
    bool pending() const { return !m_queue.isEmpty(); }
    // How many were raised again while a box of their text waited or showed.
    int folded() const { return m_folded; }

private:
    struct Message {
        bool error = false;
        QString text;
    };
    void raise(bool error, const QString &text);

    OperatorPrompts &m_target;
    QList<Message> m_queue; // the first one shows while m_showing
    bool m_showing = false;
    int m_folded = 0;
};
