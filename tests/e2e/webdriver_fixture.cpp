#include "e2e/webdriver_fixture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <unistd.h>

namespace webdriver {

namespace {

QString chromium()
{
    return QStandardPaths::findExecutable(QStringLiteral("chromium"));
}

QString chromedriver()
{
    return QStandardPaths::findExecutable(QStringLiteral("chromedriver"));
}

quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

} // namespace

QString Browser::unavailableReason()
{
    if (chromium().isEmpty() || chromedriver().isEmpty())
        return QStringLiteral("no chromium and chromedriver (scripts/install-deps.sh installs them)");
    return {};
}

Browser::~Browser()
{
    if (!m_session.isEmpty())
        call("DELETE", QStringLiteral("/session/") + m_session);
    if (m_driver.state() != QProcess::NotRunning) {
        m_driver.terminate();
        if (!m_driver.waitForFinished(5000)) {
            m_driver.kill();
            m_driver.waitForFinished();
        }
    }
}

QJsonValue Browser::call(const QByteArray &method, const QString &path, const QJsonValue &body)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path))};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QByteArray data = body.isUndefined() ? QByteArray()
        : body.isObject()                      ? QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)
                                               : QByteArray("{}");
    QNetworkReply *reply = manager.sendCustomRequest(request, method, data);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray answer = reply->readAll();
    const bool finished = reply->isFinished();
    delete reply;
    if (!finished) {
        m_error = QStringLiteral("chromedriver did not answer %1").arg(path);
        return QJsonValue::Undefined;
    }
    const QJsonObject object = QJsonDocument::fromJson(answer).object();
    const QJsonValue value = object.value(QStringLiteral("value"));
    if (value.isObject() && value.toObject().contains(QStringLiteral("error"))) {
        m_error = value.toObject().value(QStringLiteral("message")).toString().left(500);
        return QJsonValue::Undefined;
    }
    return value;
}

bool Browser::start(const QString &acceptLanguage)
{
    if (const QString reason = unavailableReason(); !reason.isEmpty()) {
        m_error = reason;
        return false;
    }
    m_port = freePort();
    m_driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_driver.setStandardOutputFile(QProcess::nullDevice());
    m_driver.start(
        chromedriver(), {QStringLiteral("--port=%1").arg(m_port), QStringLiteral("--allowed-ips=127.0.0.1")});
    if (!m_driver.waitForStarted(10000)) {
        m_error = QStringLiteral("chromedriver does not start");
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (call("GET", QStringLiteral("/status")).toObject().value(QStringLiteral("ready")) != QJsonValue(true)) {
        if (waited.elapsed() > 15000) {
            m_error = QStringLiteral("chromedriver is not ready");
            return false;
        }
        QThread::msleep(100);
    }
    QJsonArray arguments{QStringLiteral("--headless"), QStringLiteral("--disable-gpu"),
        QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
        QStringLiteral("--window-size=1280,860"), QStringLiteral("--user-data-dir=") + m_profile.path()};
    // Chromium's sandbox will not run as root; any other user keeps it.
    if (::geteuid() == 0)
        arguments.append(QStringLiteral("--no-sandbox"));
    const QJsonObject options{
        {QStringLiteral("binary"), chromium()},
        {QStringLiteral("args"), arguments},
        {QStringLiteral("prefs"), QJsonObject{{QStringLiteral("intl.accept_languages"), acceptLanguage}}},
    };
    const QJsonObject capabilities{{QStringLiteral("alwaysMatch"),
        QJsonObject{{QStringLiteral("browserName"), QStringLiteral("chrome")},
            {QStringLiteral("goog:chromeOptions"), options},
            {QStringLiteral("goog:loggingPrefs"), QJsonObject{{QStringLiteral("browser"), QStringLiteral("ALL")}}}}}};
    const QJsonValue session =
        call("POST", QStringLiteral("/session"), QJsonObject{{QStringLiteral("capabilities"), capabilities}});
    m_session = session.toObject().value(QStringLiteral("sessionId")).toString();
    return !m_session.isEmpty();
}

bool Browser::open(const QString &url)
{
    return !call("POST", QStringLiteral("/session/%1/url").arg(m_session), QJsonObject{{QStringLiteral("url"), url}})
                .isUndefined();
}

QJsonValue Browser::run(const QString &body, const QJsonArray &arguments)
{
    return call("POST", QStringLiteral("/session/%1/execute/sync").arg(m_session),
        QJsonObject{{QStringLiteral("script"), body}, {QStringLiteral("args"), arguments}});
}

QByteArray Browser::screenshot()
{
    return QByteArray::fromBase64(
        call("GET", QStringLiteral("/session/%1/screenshot").arg(m_session)).toString().toLatin1());
}

QJsonArray Browser::consoleLog()
{
    return call("POST", QStringLiteral("/session/%1/se/log").arg(m_session),
        QJsonObject{{QStringLiteral("type"), QStringLiteral("browser")}})
        .toArray();
}

} // namespace webdriver
