#include "lab/lab_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

namespace labtest {

QString labExecutable()
{
    const QString path = QDir(qEnvironmentVariable("STATION_BINARY_DIR")).filePath(QStringLiteral("src/station-lab"));
    return QFileInfo(path).isExecutable() ? path : QString();
}

LabProcess::~LabProcess()
{
    stop();
}

bool LabProcess::start(const QStringList &arguments, const QHash<QString, QString> &environment)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = environment.begin(); it != environment.end(); ++it)
        env.insert(it.key(), it.value());
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(labExecutable(), arguments);
    if (!m_process.waitForStarted(10000))
        return false;
    static const QRegularExpression opened(QStringLiteral("страница открыта: (https?)://[^ ]+:(\\d+)/"));
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000 && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(200);
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        const auto match = opened.match(m_output);
        if (match.hasMatch()) {
            m_scheme = match.captured(1);
            m_port = quint16(match.captured(2).toUInt());
            return true;
        }
    }
    m_output += QString::fromUtf8(m_process.readAllStandardError());
    return false;
}

std::optional<int> LabProcess::run(const QStringList &arguments, QString *errorOutput)
{
    QProcess process;
    process.start(labExecutable(), arguments);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    *errorOutput = QString::fromUtf8(process.readAllStandardError());
    return process.exitCode();
}

void LabProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QString LabProcess::url(const QString &path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(m_scheme).arg(m_port).arg(path);
}

QString LabProcess::output()
{
    m_output += QString::fromUtf8(m_process.readAllStandardOutput());
    return m_output;
}

Reply get(const QString &url, const QList<QPair<QByteArray, QByteArray>> &headers,
    const std::optional<QSslConfiguration> &tls, int timeoutMs)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    if (tls)
        request.setSslConfiguration(*tls);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    Reply answer;
    if (!reply->isFinished()) {
        answer.error = QStringLiteral("no answer in time");
        reply->abort();
    }
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    for (const auto &[name, value] : reply->rawHeaderPairs())
        answer.headers.insert(name.toLower(), value);
    if (reply->error() != QNetworkReply::NoError && answer.error.isEmpty())
        answer.error = reply->errorString();
    delete reply;
    return answer;
}

QByteArray exchange(quint16 port, const QByteArray &bytes, int timeoutMs)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(timeoutMs))
        return {};
    socket.write(bytes);
    QByteArray answer;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs && socket.state() == QAbstractSocket::ConnectedState) {
        socket.waitForReadyRead(100);
        answer += socket.readAll();
        // One whole answer is enough: a connection kept alive would wait for the next request.
        const qsizetype end = answer.indexOf("\r\n\r\n");
        if (end >= 0) {
            static const QRegularExpression length(QStringLiteral("(?i)content-length: *(\\d+)"));
            const auto match = length.match(QString::fromLatin1(answer.left(end)));
            if (match.hasMatch() && answer.size() >= end + 4 + match.captured(1).toLongLong())
                break;
        }
    }
    answer += socket.readAll();
    return answer;
}

int statusOf(const QByteArray &answer)
{
    if (!answer.startsWith("HTTP/1.1 "))
        return 0;
    return answer.mid(9, 3).toInt();
}

std::optional<QList<Sample>> parsePrometheus(const QByteArray &text, QString *problem)
{
    static const QRegularExpression sampleLine(QStringLiteral("^([a-zA-Z_:][a-zA-Z0-9_:]*)(\\{(.*)\\})? ([^ ]+)$"));
    static const QRegularExpression label(QStringLiteral("([a-zA-Z_][a-zA-Z0-9_]*)=\"((?:[^\"\\\\]|\\\\.)*)\",?"));
    static const QRegularExpression typeLine(
        QStringLiteral("^# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (counter|gauge|histogram|summary|untyped)$"));
    QList<Sample> samples;
    QStringList typed;
    if (!text.endsWith('\n')) {
        *problem = QStringLiteral("no line break at the end");
        return std::nullopt;
    }
    for (const QByteArray &raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.isEmpty())
            continue;
        if (line.startsWith(u'#')) {
            const auto type = typeLine.match(line);
            if (type.hasMatch())
                typed.append(type.captured(1));
            else if (!line.startsWith(QStringLiteral("# HELP "))) {
                *problem = line;
                return std::nullopt;
            }
            continue;
        }
        const auto match = sampleLine.match(line);
        bool ok = false;
        Sample sample;
        sample.name = match.captured(1);
        const QString value = match.captured(4);
        sample.value = value == u"NaN" ? qQNaN() : value.toDouble(&ok);
        if (!match.hasMatch() || (!ok && value != u"NaN") || !typed.contains(sample.name)) {
            *problem = line;
            return std::nullopt;
        }
        QString labels = match.captured(3);
        qsizetype at = 0;
        while (at < labels.size()) {
            const auto pair =
                label.match(labels, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (!pair.hasMatch()) {
                *problem = line;
                return std::nullopt;
            }
            QString unescaped = pair.captured(2);
            unescaped.replace(QStringLiteral("\\\""), QStringLiteral("\""))
                .replace(QStringLiteral("\\n"), QStringLiteral("\n"));
            unescaped.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
            sample.labels.insert(pair.captured(1), unescaped);
            at = pair.capturedEnd();
        }
        samples.append(sample);
    }
    return samples;
}

} // namespace labtest
