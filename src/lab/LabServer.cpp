#include "LabServer.h"

#include "LabJson.h"
#include "LabQueries.h"
#include "LabTexts.h"

#include <QFile>
#include <QFutureWatcher>
#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QtConcurrent>

#include <array>

Q_LOGGING_CATEGORY(lcLab, "station.lab", QtCriticalMsg)

namespace {

constexpr qsizetype MaxTargetBytes = 8192;
constexpr qint64 ReadBufferBytes = 64 * 1024;
const QByteArray StreamProperty = QByteArrayLiteral("labStream");

// Each connection: a cap on how many, on what waits unread in its buffer (a request
// larger than that never completes and the connection ends idle), on how long it may
// sit idle, and, with a client-certificate rule, the certificate's name.
template<typename Base> class GuardedServer final : public Base {
public:
    explicit GuardedServer(QStringList clientNames) : m_clientNames(std::move(clientNames)) { }

    QTcpSocket *nextPendingConnection() override
    {
        while (QTcpSocket *socket = Base::nextPendingConnection()) {
            if (admit(socket))
                return socket;
            socket->abort();
            socket->deleteLater();
        }
        return nullptr;
    }

private:
    bool admit(QTcpSocket *socket)
    {
        if (m_open >= LabServer::MaxConnections)
            return false;
        if (!m_clientNames.isEmpty()) {
            const auto *secure = qobject_cast<QSslSocket *>(socket);
            const QStringList names =
                secure ? secure->peerCertificate().subjectInfo(QSslCertificate::CommonName) : QStringList();
            bool named = false;
            for (const QString &name : names)
                named = named || m_clientNames.contains(name);
            if (!named)
                return false;
        }
        ++m_open;
        QObject::connect(socket, &QObject::destroyed, this, [this] { --m_open; });
        socket->setReadBufferSize(ReadBufferBytes);
        // An answer is written whole; waiting to fill a segment would only delay it.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto *idle = new QTimer(socket);
        idle->setSingleShot(true);
        idle->setInterval(LabServer::IdleMs);
        QObject::connect(idle, &QTimer::timeout, socket, [socket] {
            if (!socket->property(StreamProperty.constData()).toBool())
                socket->disconnectFromHost();
        });
        QObject::connect(socket, &QIODevice::readyRead, idle, qOverload<>(&QTimer::start));
        QObject::connect(socket, &QIODevice::bytesWritten, idle, qOverload<>(&QTimer::start));
        idle->start();
        return true;
    }

    QStringList m_clientNames;
    int m_open = 0;
};

const QRegularExpression &testPath()
{
    static const QRegularExpression pattern(QStringLiteral(
        "^/(test|api/tests)/([0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12})"
        "(/points|/test\\.csv|/test\\.json|/report\\.pdf)?$"));
    return pattern;
}

QByteArray cookieValue(const QByteArray &header, const QByteArray &name)
{
    for (const QByteArray &part : header.split(';')) {
        const QByteArray item = part.trimmed();
        if (item.startsWith(name + '='))
            return item.mid(name.size() + 1);
    }
    return {};
}

bool parseBasic(const QByteArray &header, QString *user, QString *password)
{
    if (!header.startsWith("Basic "))
        return false;
    const auto decoded =
        QByteArray::fromBase64Encoding(header.mid(6).trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    const QByteArray &text = *decoded;
    const qsizetype colon = text.indexOf(':');
    if (colon < 0)
        return false;
    *user = QString::fromUtf8(text.left(colon));
    *password = QString::fromUtf8(text.mid(colon + 1));
    return true;
}

std::optional<QDate> dayParameter(const QUrlQuery &query, const QString &key, bool *bad)
{
    const QString text = query.queryItemValue(key, QUrl::FullyDecoded).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid())
        *bad = true;
    return day.isValid() ? std::optional(day) : std::nullopt;
}

QByteArray readResource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

LabServer::LabServer(const LabConfig &config, QObject *parent) : QAbstractHttpServer(parent), m_config(config)
{
    m_pool.setMaxThreadCount(2);
    m_checks.setMaxThreadCount(1);
    if (!m_english.load(QStringLiteral(":/i18n/station_en")))
        qCWarning(lcLab) << "no English texts";
    m_resources = {
        {QStringLiteral("lab.css"), readResource(QStringLiteral(":/lab/lab.css"))},
        {QStringLiteral("lab.js"), readResource(QStringLiteral(":/lab/lab.js"))},
        {QStringLiteral("icon.svg"), readResource(QStringLiteral(":/lab/icon.svg"))},
    };
    std::array<quint32, 8> key{};
    QRandomGenerator::system()->fillRange(key.data(), key.size());
    m_proofKey = QByteArray(reinterpret_cast<const char *>(key.data()), sizeof(key));
    m_keepAlive.setInterval(KeepAliveMs);
    connect(&m_keepAlive, &QTimer::timeout, this, [this] { broadcast(QByteArrayLiteral(": keep-alive\n\n")); });
    m_keepAlive.start();
}

LabServer::~LabServer()
{
    m_pool.waitForDone();
    m_checks.waitForDone();
}

bool LabServer::start(QString *error)
{
    QTcpServer *server = nullptr;
    if (m_config.tls()) {
        QFile certificateFile(m_config.certificateFile);
        QFile keyFile(m_config.keyFile);
        if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("сертификат или ключ TLS не читается");
            return false;
        }
        const QList<QSslCertificate> chain = QSslCertificate::fromData(certificateFile.readAll(), QSsl::Pem);
        const QByteArray keyBytes = keyFile.readAll();
        QSslKey key(keyBytes, QSsl::Ec, QSsl::Pem);
        if (key.isNull())
            key = QSslKey(keyBytes, QSsl::Rsa, QSsl::Pem);
        if (chain.isEmpty() || key.isNull()) {
            *error = QStringLiteral("сертификат или ключ TLS не в формате PEM");
            return false;
        }
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificateChain(chain);
        tls.setPrivateKey(key);
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        if (m_config.clientCertificates()) {
            const auto authorities = QSslCertificate::fromPath(m_config.clientCaFile, QSsl::Pem);
            if (authorities.isEmpty()) {
                *error = QStringLiteral("tls/clientCa: в файле нет сертификата");
                return false;
            }
            tls.setCaCertificates(authorities);
            tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        } else {
            tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        }
        auto *secure = new GuardedServer<QSslServer>(m_config.clientNames);
        secure->setSslConfiguration(tls);
        server = secure;
    } else {
        server = new GuardedServer<QTcpServer>({});
    }
    if (!server->listen(m_config.address, m_config.port)) {
        *error = QStringLiteral("адрес %1, порт %2 не занять: %3")
                     .arg(m_config.address.toString())
                     .arg(m_config.port)
                     .arg(server->errorString());
        delete server;
        return false;
    }
    bind(server);
    return true;
}

quint16 LabServer::port()
{
    const QList<quint16> ports = serverPorts();
    return ports.isEmpty() ? 0 : ports.front();
}

void LabServer::setSnapshot(const LabSnapshot &snapshot, bool stationsChanged, const QList<QUuid> &tests)
{
    m_snapshot = snapshot;
    if (stationsChanged || !tests.isEmpty())
        broadcast(QByteArrayLiteral("event: lab\ndata: {}\n\n"));
    for (const QUuid &id : tests)
        broadcast("event: test\ndata: {\"id\":\"" + id.toString(QUuid::WithoutBraces).toLatin1() + "\"}\n\n");
}

void LabServer::broadcast(const QByteArray &event)
{
    m_streams.removeIf([](const QPointer<QTcpSocket> &socket) {
        return !socket || socket->state() != QAbstractSocket::ConnectedState;
    });
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_streams)) {
        // A page that reads nothing does not make the server hold its events for ever.
        if (socket->bytesToWrite() > 4 * 1024 * 1024)
            socket->abort();
        else
            socket->write(event);
    }
}

bool LabServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    Request kept;
    switch (request.method()) {
    case QHttpServerRequest::Method::Get: kept.method = QByteArrayLiteral("GET"); break;
    case QHttpServerRequest::Method::Head: kept.method = QByteArrayLiteral("HEAD"); break;
    default: kept.method = QByteArrayLiteral("OTHER"); break;
    }
    const QUrl url = request.url();
    kept.path = url.path(QUrl::FullyEncoded);
    kept.query = QUrlQuery(url.query(QUrl::FullyEncoded));
    kept.host = request.value(QByteArrayLiteral("host"));
    kept.acceptLanguage = request.value(QByteArrayLiteral("accept-language"));
    kept.cookie = request.value(QByteArrayLiteral("cookie"));
    kept.authorization = request.value(QByteArrayLiteral("authorization"));
    kept.hasBody = !request.body().isEmpty();
    kept.language = labtexts::chooseLanguage(kept.query.queryItemValue(QStringLiteral("lang")),
        QString::fromLatin1(cookieValue(kept.cookie, QByteArrayLiteral("lang"))), kept.acceptLanguage);
    if (url.toEncoded().size() > MaxTargetBytes) {
        answer(socket, kept, LabAnswer::text(414, QStringLiteral("Слишком длинный адрес")));
        return true;
    }
    if (!url.isValid() || !kept.path.startsWith(u'/')) {
        answer(socket, kept, LabAnswer::text(400, QStringLiteral("Неверный запрос")));
        return true;
    }
    route(kept, socket);
    return true;
}

void LabServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    Request kept;
    kept.method = request.method() == QHttpServerRequest::Method::Head ? "HEAD" : "GET";
    answer(socket, kept, LabAnswer::text(404, QStringLiteral("Нет такой страницы")));
}

bool LabServer::allowedHost(const QByteArray &header) const
{
    QByteArray host = header.trimmed().toLower();
    if (host.startsWith('[')) {
        const qsizetype end = host.indexOf(']');
        if (end < 0)
            return false;
        host = host.mid(1, end - 1);
    } else if (const qsizetype colon = host.lastIndexOf(':'); colon >= 0) {
        host = host.left(colon);
    }
    if (host.isEmpty())
        return false;
    const QString name = QString::fromLatin1(host);
    for (const QString &allowed : m_config.hostNames) {
        if (allowed.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    const QHostAddress address(name);
    if (!address.isNull() && address.isEqual(m_config.address, QHostAddress::TolerantConversion))
        return true;
    if (m_config.loopback())
        // Another site's page in the same browser cannot reach this one by a name of its own.
        return name == u"localhost" || (!address.isNull() && address.isLoopback());
    // On all addresses without names to keep to, any name reaches the page (it asks for a login).
    return m_config.hostNames.isEmpty() &&
        (m_config.address == QHostAddress::Any || m_config.address == QHostAddress::AnyIPv4 ||
            m_config.address == QHostAddress::AnyIPv6);
}

bool LabServer::authorised(const Request &request, QTcpSocket *socket)
{
    if (!m_config.password)
        return true;
    LabAnswer refused = LabAnswer::text(401, QStringLiteral("Нужны имя и пароль"));
    refused.headers.append(
        {QByteArrayLiteral("WWW-Authenticate"), QByteArrayLiteral("Basic realm=\"station-lab\", charset=\"UTF-8\"")});
    const QByteArray proof =
        QMessageAuthenticationCode::hash(request.authorization, m_proofKey, QCryptographicHash::Sha256);
    if (m_granted.contains(proof))
        return true;
    QString user;
    QString password;
    if (!parseBasic(request.authorization, &user, &password) || user != m_config.user) {
        answer(socket, request, refused);
        return false;
    }
    if (m_deriving >= 4) {
        answer(socket, request, LabAnswer::text(503, QStringLiteral("Сервер занят проверкой паролей")));
        return false;
    }
    ++m_deriving;
    QPointer<QTcpSocket> target(socket);
    auto *watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, target, request, proof, refused] {
        --m_deriving;
        const bool match = watcher->result();
        watcher->deleteLater();
        if (match) {
            if (m_granted.size() >= 256)
                m_granted.clear();
            m_granted.insert(proof);
        }
        if (!target)
            return;
        if (match)
            route(request, target);
        else
            answer(target, request, refused);
    });
    watcher->setFuture(
        QtConcurrent::run(&m_checks, [hash = *m_config.password, password] { return hash.matches(password); }));
    return false;
}

void LabServer::route(const Request &request, QTcpSocket *socket)
{
    if (request.method != "GET" && request.method != "HEAD") {
        LabAnswer refused = LabAnswer::text(405, QStringLiteral("Страница только читается"));
        refused.headers.append({QByteArrayLiteral("Allow"), QByteArrayLiteral("GET, HEAD")});
        answer(socket, request, refused);
        return;
    }
    if (request.hasBody) {
        answer(socket, request, LabAnswer::text(400, QStringLiteral("Запрос с телом не принимается")));
        return;
    }
    if (request.host.isEmpty() || !allowedHost(request.host)) {
        answer(socket, request, LabAnswer::text(421, QStringLiteral("Страница под этим именем не открывается")));
        return;
    }
    if (!authorised(request, socket))
        return;

    const QString &path = request.path;
    if (path == u"/")
        return answer(socket, request, page(QStringLiteral("lab"), request));
    if (path == u"/tests")
        return answer(socket, request, page(QStringLiteral("tests"), request));
    if (path.startsWith(u"/assets/"))
        return answer(socket, request, asset(path.mid(8)));
    if (path == u"/api/lab") {
        const QByteArray body =
            QJsonDocument(labjson::labJson(m_snapshot, QDateTime::currentDateTimeUtc())).toJson(QJsonDocument::Compact);
        return answer(socket, request, LabAnswer::json(body));
    }
    if (path == u"/metrics") {
        m_counters.streams = streams();
        return answer(socket, request,
            {200, QByteArrayLiteral("text/plain; version=0.0.4; charset=utf-8"),
                labmetrics::metricsText(m_snapshot, QDateTime::currentDateTimeUtc(), m_counters), {}});
    }
    if (path == u"/events")
        return openStream(request, socket);
    if (path == u"/api/tests") {
        LabTestFilter filter;
        bool bad = false;
        filter.objectContains = request.query.queryItemValue(QStringLiteral("object"), QUrl::FullyDecoded).trimmed();
        filter.stationContains = request.query.queryItemValue(QStringLiteral("station"), QUrl::FullyDecoded).trimmed();
        filter.since = dayParameter(request.query, QStringLiteral("since"), &bad);
        filter.until = dayParameter(request.query, QStringLiteral("until"), &bad);
        if (request.query.hasQueryItem(QStringLiteral("limit"))) {
            const int limit = request.query.queryItemValue(QStringLiteral("limit")).toInt(&bad);
            bad = !bad || limit < 1 || limit > 10000;
            filter.limit = limit;
        }
        if (bad || filter.objectContains.size() > 200 || filter.stationContains.size() > 200)
            return answer(socket, request, LabAnswer::text(400, QStringLiteral("Неверный фильтр испытаний")));
        return later(
            request, socket, [location = m_config.store, filter] { return labqueries::testList(location, filter); });
    }
    const QRegularExpressionMatch match = testPath().match(path);
    if (!match.hasMatch())
        return answer(socket, request, LabAnswer::text(404, QStringLiteral("Нет такой страницы")));
    const QUuid id = QUuid::fromString(match.captured(2));
    const QString what = match.captured(3);
    if (match.captured(1) == u"test") {
        if (!what.isEmpty())
            return answer(socket, request, LabAnswer::text(404, QStringLiteral("Нет такой страницы")));
        return answer(socket, request, page(QStringLiteral("test"), request));
    }
    const QString location = m_config.store;
    if (what.isEmpty()) {
        return later(request, socket,
            [location, id, settings = m_config.analysis] { return labqueries::testDetail(location, id, settings); });
    }
    if (what == u"/points") {
        PointCursor after;
        if (request.query.hasQueryItem(QStringLiteral("after"))) {
            // "segment.ticks", as the last answer's X-Points-Next gave it.
            const QStringList parts = request.query.queryItemValue(QStringLiteral("after")).split(u'.');
            bool segmentOk = false;
            bool ticksOk = false;
            if (parts.size() == 2) {
                after.segment = parts[0].toInt(&segmentOk);
                after.ticks = parts[1].toLongLong(&ticksOk);
            }
            if (!segmentOk || !ticksOk || after.segment < 0)
                return answer(socket, request, LabAnswer::text(400, QStringLiteral("Неверное место в измерениях")));
        }
        return later(request, socket, [location, id, after] { return labqueries::points(location, id, after); });
    }
    const labqueries::ExportKind kind = what == u"/test.csv" ? labqueries::ExportKind::Csv
        : what == u"/test.json"                              ? labqueries::ExportKind::Json
                                                             : labqueries::ExportKind::Pdf;
    later(request, socket, [location, id, kind, settings = m_config.analysis] {
        return labqueries::exported(location, id, kind, settings);
    });
}

void LabServer::later(const Request &request, QTcpSocket *socket, std::function<LabAnswer()> work)
{
    if (m_queued >= MaxQueuedWork) {
        answer(socket, request, LabAnswer::text(503, QStringLiteral("Сервер занят, повторите позже")));
        return;
    }
    ++m_queued;
    QPointer<QTcpSocket> target(socket);
    auto *watcher = new QFutureWatcher<LabAnswer>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, target, request] {
        --m_queued;
        const LabAnswer result = watcher->result();
        watcher->deleteLater();
        if (target)
            answer(target, request, result);
    });
    watcher->setFuture(QtConcurrent::run(&m_pool, [work = std::move(work)]() -> LabAnswer {
        try {
            return work();
        } catch (const std::exception &error) {
            return LabAnswer::text(500, QString::fromLocal8Bit(error.what()));
        } catch (...) {
            return LabAnswer::text(500, QStringLiteral("Внутренняя ошибка"));
        }
    }));
}

QByteArray LabServer::securityHeaders() const
{
    QByteArray headers =
        QByteArrayLiteral("Content-Security-Policy: default-src 'none'; script-src 'self'; style-src 'self' "
                          "'unsafe-inline'; img-src 'self' data:;"
                          " connect-src 'self'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'\r\n"
                          "X-Content-Type-Options: nosniff\r\n"
                          "X-Frame-Options: DENY\r\n"
                          "Referrer-Policy: no-referrer\r\n"
                          "Cross-Origin-Resource-Policy: same-origin\r\n");
    if (m_config.tls())
        headers += QByteArrayLiteral("Strict-Transport-Security: max-age=31536000\r\n");
    return headers;
}

void LabServer::answer(QTcpSocket *socket, const Request &request, LabAnswer answer)
{
    ++m_counters.requests[answer.status];
    if (answer.status >= 400)
        ++m_counters.errors;
    // The path only: a query may carry what a person typed into a filter.
    qCInfo(lcLab).noquote() << request.method << request.path.left(200) << answer.status;
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
    if (!answer.contentType.isEmpty())
        head += "Content-Type: " + answer.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    head += "Cache-Control: no-store\r\n";
    head += securityHeaders();
    for (const auto &[name, value] : std::as_const(answer.headers))
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    // A small answer in one write (one segment); a large one is not copied for it.
    const bool small = answer.body.size() < 256 * 1024;
    if (request.method != "HEAD" && small)
        head += answer.body;
    socket->write(head);
    if (request.method != "HEAD" && !small)
        socket->write(answer.body);
}

LabAnswer LabServer::page(const QString &name, const Request &request)
{
    const QString key = name + u'/' + request.language;
    auto found = m_pages.find(key);
    if (found == m_pages.end()) {
        QByteArray html = readResource(QStringLiteral(":/lab/%1.html").arg(name));
        // A data block, never run; "</" could not end it early.
        QByteArray texts =
            QJsonDocument(labtexts::pageTexts(request.language, &m_english)).toJson(QJsonDocument::Compact);
        texts.replace("</", "<\\/");
        html.replace("{{LANG}}", request.language.toLatin1());
        html.replace("{{TEXTS}}", texts);
        found = m_pages.insert(key, html);
    }
    LabAnswer answer{200, QByteArrayLiteral("text/html; charset=utf-8"), *found, {}};
    if (request.query.hasQueryItem(QStringLiteral("lang")))
        answer.headers.append({QByteArrayLiteral("Set-Cookie"),
            "lang=" + request.language.toLatin1() + "; Path=/; Max-Age=31536000; SameSite=Strict"});
    return answer;
}

LabAnswer LabServer::asset(const QString &name)
{
    // Only these names: nothing the request says becomes part of a path.
    if (name == u"dygraph.min.js" || name == u"dygraph.min.css") {
        QByteArray &cached = name.endsWith(u".js") ? m_dygraphs : m_dygraphsCss;
        if (cached.isEmpty())
            cached = readResource(QString::fromLatin1(DygraphsDirectory) + u'/' + name);
        if (cached.isEmpty())
            return LabAnswer::text(404, QStringLiteral("Нет библиотеки графиков (пакет libjs-dygraphs)"));
        return {200,
            name.endsWith(u".js") ? QByteArrayLiteral("text/javascript; charset=utf-8")
                                  : QByteArrayLiteral("text/css; charset=utf-8"),
            cached, {}};
    }
    const auto found = m_resources.constFind(name);
    if (found == m_resources.constEnd() || found->isEmpty())
        return LabAnswer::text(404, QStringLiteral("Нет такой страницы"));
    QByteArray type = QByteArrayLiteral("text/css; charset=utf-8");
    if (name.endsWith(u".js"))
        type = QByteArrayLiteral("text/javascript; charset=utf-8");
    else if (name.endsWith(u".svg"))
        type = QByteArrayLiteral("image/svg+xml");
    return {200, type, *found, {}};
}

void LabServer::openStream(const Request &request, QTcpSocket *socket)
{
    m_streams.removeIf([](const QPointer<QTcpSocket> &stream) { return !stream; });
    if (m_streams.size() >= MaxStreams) {
        answer(socket, request, LabAnswer::text(503, QStringLiteral("Слишком много открытых страниц")));
        return;
    }
    ++m_counters.requests[200];
    qCInfo(lcLab).noquote() << request.method << request.path << 200;
    socket->setProperty(StreamProperty.constData(), true);
    QByteArray head = QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream; charset=utf-8\r\n"
                                        "Cache-Control: no-store\r\n");
    head += securityHeaders();
    head += "\r\n";
    socket->write(head);
    if (request.method == "HEAD") {
        socket->disconnectFromHost();
        return;
    }
    socket->write(QByteArrayLiteral("retry: 2000\n\n"));
    m_streams.append(socket);
}
