#include "OutputEcho.h"

#include <utility>

std::optional<QString> OutputEcho::write(const QByteArray &line)
{
    if (!active())
        return std::nullopt;
    const auto closed = [this] {
        m_closed = true;
        const QString text =
            QStringLiteral("стандартный вывод закрыт (его читатель вышел); строки пишутся только в журнал");
        return m_dropped > 0 ? text + QStringLiteral("; не выведено строк: %1").arg(m_dropped) : text;
    };
    // Said once: a pipe read now and then takes some lines and not others, and the
    // journal must not say so at every turn. The count comes at the end.
    const auto drop = [this]() -> std::optional<QString> {
        ++m_dropped;
        if (std::exchange(m_dropReported, true))
            return std::nullopt;
        return QStringLiteral("стандартный вывод не принимает строки (их никто не читает); они пишутся только "
                              "в журнал, пропущенные считаются");
    };

    qsizetype done = 0;
    if (!m_pending.isEmpty()) {
        const Sent sent = send(m_pending.constData(), m_pending.size(), done);
        m_pending.remove(0, done);
        if (sent == Sent::Closed)
            return closed();
        if (sent == Sent::Later)
            return drop();
    }
    const Sent sent = send(line.constData(), line.size(), done);
    if (sent == Sent::Closed)
        return closed();
    if (sent == Sent::Later && done == 0)
        return drop();
    // A line begun goes out whole before the next one, never cut into another.
    if (sent == Sent::Later)
        m_pending = line.mid(done);
    return std::nullopt;
}

std::optional<QString> OutputEcho::finalReport() const
{
    if (m_dropped == 0 || m_closed)
        return std::nullopt;
    return QStringLiteral("на стандартный вывод не выведено строк: %1").arg(m_dropped);
}
