#include "PostgresLink.h"

#include "SocketWait.h"

#include <QDeadlineTimer>

#include <libpq-fe.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int StepMs = 100;

// libpq prints the server's notices on standard error unless told otherwise.
void ignoreNotice(void *, const char *) { }

QString oneLine(const char *text)
{
    return QString::fromUtf8(text).simplified();
}

} // namespace

PostgresLink::PostgresLink(StopCheck stopped) : m_stopped(std::move(stopped)) { }

PostgresLink::~PostgresLink()
{
    close();
}

void PostgresLink::close()
{
    if (m_connection)
        PQfinish(m_connection);
    m_connection = nullptr;
}

QString PostgresLink::failure(const QString &fallback) const
{
    const QString text = m_connection ? oneLine(PQerrorMessage(m_connection)) : QString();
    return text.isEmpty() ? fallback : text;
}

PostgresLink::Wait PostgresLink::waitFor(bool writing, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(timeoutMs));
    for (;;) {
        if (m_stopped && m_stopped())
            return Wait::Stopped;
        if (deadline.hasExpired())
            return Wait::Failed;
        bool failed = false;
        const int step = int(std::min<qint64>(StepMs, std::max<qint64>(0, deadline.remainingTime())));
        if (socketwait::ready(PQsocket(m_connection), writing, timeoutMs < 0 ? StepMs : step, &failed))
            return Wait::Ready;
        if (failed)
            return Wait::Failed;
    }
}

bool PostgresLink::connect(const PostgresTarget &target, const QString &applicationName, QString *error)
{
    close();
    const QList<std::pair<QString, QString>> parameters = target.connectParameters(applicationName);
    std::vector<QByteArray> texts;
    texts.reserve(size_t(parameters.size()) * 2);
    std::vector<const char *> keywords;
    std::vector<const char *> values;
    int timeoutSeconds = 0;
    for (const auto &[keyword, value] : parameters) {
        texts.push_back(keyword.toUtf8());
        keywords.push_back(texts.back().constData());
        texts.push_back(value.toUtf8());
        values.push_back(texts.back().constData());
        if (keyword == QStringLiteral("connect_timeout"))
            timeoutSeconds = value.toInt();
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    // libpq leaves connect_timeout to its caller here; as libpq would, at least 2 s, 0 for none.
    const int timeoutMs = timeoutSeconds <= 0 ? -1 : std::max(timeoutSeconds, 2) * 1000;
    const QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(timeoutMs));

    m_connection = PQconnectStartParams(keywords.data(), values.data(), 0);
    if (!m_connection || PQstatus(m_connection) == CONNECTION_BAD) {
        *error = failure(QStringLiteral("libpq не начал подключение"));
        close();
        return false;
    }
    PQsetNoticeProcessor(m_connection, ignoreNotice, nullptr);
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    while (polling != PGRES_POLLING_OK) {
        if (polling == PGRES_POLLING_FAILED) {
            *error = failure(QStringLiteral("подключение не удалось"));
            close();
            return false;
        }
        const int remaining = timeoutMs < 0 ? -1 : int(std::max<qint64>(0, deadline.remainingTime()));
        switch (waitFor(polling == PGRES_POLLING_WRITING, remaining)) {
        case Wait::Ready: break;
        case Wait::Stopped:
            *error = QStringLiteral("станция закрывается");
            close();
            return false;
        case Wait::Failed:
            *error = deadline.hasExpired() ? QStringLiteral("сервер не ответил за %1 с").arg(timeoutMs / 1000)
                                           : failure(QStringLiteral("подключение не удалось"));
            close();
            return false;
        }
        polling = PQconnectPoll(m_connection);
    }
    if (PQsetnonblocking(m_connection, 1) != 0) {
        *error = failure(QStringLiteral("подключение не удалось"));
        close();
        return false;
    }
    return true;
}

bool PostgresLink::exec(const QString &sql, QString *error)
{
    if (!m_connection) {
        *error = QStringLiteral("нет подключения");
        return false;
    }
    if (!PQsendQuery(m_connection, sql.toUtf8().constData())) {
        *error = failure(QStringLiteral("запрос не отправлен"));
        close();
        return false;
    }
    return finish(error, nullptr);
}

bool PostgresLink::exec(const QString &sql, const QStringList &parameters, QString *error, QList<QStringList> *rows)
{
    if (!m_connection) {
        *error = QStringLiteral("нет подключения");
        return false;
    }
    std::vector<QByteArray> texts;
    texts.reserve(size_t(parameters.size()));
    std::vector<const char *> values;
    values.reserve(size_t(parameters.size()));
    for (const QString &parameter : parameters) {
        texts.push_back(parameter.toUtf8());
        values.push_back(parameter.isNull() ? nullptr : texts.back().constData());
    }
    if (!PQsendQueryParams(
            m_connection, sql.toUtf8().constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0)) {
        *error = failure(QStringLiteral("запрос не отправлен"));
        close();
        return false;
    }
    return finish(error, rows);
}

bool PostgresLink::finish(QString *error, QList<QStringList> *rows)
{
    const auto lost = [&](const QString &why) {
        *error = why;
        close();
        return false;
    };
    // The statement may not have left in one piece.
    for (int flushed = PQflush(m_connection); flushed != 0; flushed = PQflush(m_connection)) {
        if (flushed < 0)
            return lost(failure(QStringLiteral("связь прервана")));
        const Wait wait = waitFor(true);
        if (wait == Wait::Stopped)
            return lost(QStringLiteral("станция закрывается"));
        if (wait == Wait::Failed)
            return lost(failure(QStringLiteral("связь прервана")));
        if (!PQconsumeInput(m_connection))
            return lost(failure(QStringLiteral("связь прервана")));
    }
    bool ok = true;
    QString problem;
    for (;;) {
        while (PQisBusy(m_connection)) {
            const Wait wait = waitFor(false);
            if (wait == Wait::Stopped)
                return lost(QStringLiteral("станция закрывается"));
            if (wait == Wait::Failed || !PQconsumeInput(m_connection))
                return lost(failure(QStringLiteral("связь прервана")));
        }
        PGresult *result = PQgetResult(m_connection);
        if (!result)
            break;
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_TUPLES_OK && rows) {
            const int columns = PQnfields(result);
            for (int row = 0; row < PQntuples(result); ++row) {
                QStringList values;
                for (int column = 0; column < columns; ++column) {
                    values.append(PQgetisnull(result, row, column)
                            ? QString()
                            : QString::fromUtf8(PQgetvalue(result, row, column)));
                }
                rows->append(values);
            }
        } else if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY && ok) {
            ok = false;
            problem = oneLine(PQresultErrorMessage(result));
        }
        PQclear(result);
    }
    if (PQstatus(m_connection) == CONNECTION_BAD)
        return lost(problem.isEmpty() ? failure(QStringLiteral("связь прервана")) : problem);
    if (!ok)
        *error = problem.isEmpty() ? QStringLiteral("запрос не выполнен") : problem;
    return ok;
}

std::optional<QVariant> PostgresLinkSession::scalar(const QString &sql, QString *error)
{
    QList<QStringList> rows;
    if (!m_link.exec(sql, {}, error, &rows))
        return std::nullopt;
    if (rows.isEmpty() || rows.first().isEmpty())
        return QVariant();
    return QVariant(rows.first().first());
}

QString stationApplicationName(const QString &stationName, const QString &stationId)
{
    bool plain = !stationName.trimmed().isEmpty();
    for (QChar c : stationName) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            plain = false;
    }
    const QString name = QStringLiteral("station ") + (plain ? stationName.trimmed() : stationId.left(8));
    return name.left(63);
}
