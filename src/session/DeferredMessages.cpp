#include "DeferredMessages.h"

#include <QTimer>

DeferredMessages::DeferredMessages(OperatorPrompts &target, QObject *parent) : QObject(parent), m_target(target) { }

void DeferredMessages::showMessage(const QString &text)
{
    raise(false, text);
}

void DeferredMessages::showError(const QString &text)
{
    raise(true, text);
}

void DeferredMessages::raise(bool error, const QString &text)
{
    for (Message &waiting : m_queue) {
        if (waiting.error == error && waiting.text == text) {
            ++m_folded;
            return;
        }
    }
    m_queue.append({error, text});
    if (m_queue.size() == 1 && !m_showing)
        QTimer::singleShot(0, this, &DeferredMessages::flush);
}

void DeferredMessages::flush()
{
    // A box shown here runs its own loop, where more may be raised and a nested
    // flush may come: the outer one keeps the order.
    if (m_showing)
        return;
    m_showing = true;
    while (!m_queue.isEmpty()) {
        const Message &next = m_queue.constFirst();
        if (next.error)
            m_target.showError(next.text);
        else
            m_target.showMessage(next.text);
        m_queue.removeFirst();
    }
    m_showing = false;
}
