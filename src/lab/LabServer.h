#pragma once

#include "LabAnswer.h"
#include "LabConfig.h"
#include "LabData.h"
#include "LabMetrics.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <QTranslator>
#include <QUrlQuery>

#include <functional>

class QTcpSocket;

// The lab's page over HTTP (or HTTPS): the pages and their scripts from the program's
// own resources, the lab as JSON from the latest snapshot, the long questions (a test,
// its points, its downloads) on worker threads, /events for the open pages and
// /metrics. It only reads; nothing a request says names a file.
class LabServer : public QAbstractHttpServer {
    Q_OBJECT

public:
    // Where Debian's libjs-dygraphs keeps the chart library.
    static constexpr const char *DygraphsDirectory = "/usr/share/javascript/dygraphs";
    static constexpr int MaxConnections = 256;
    static constexpr int MaxStreams = 200;
    static constexpr int MaxQueuedWork = 32;
    static constexpr int IdleMs = 60000;
    static constexpr int KeepAliveMs = 15000;

    explicit LabServer(const LabConfig &config, QObject *parent = nullptr);
    ~LabServer() override;

    // Listens as the configuration says; false with the message.
    bool start(QString *error);
    quint16 port();

    // From the lab's reader: the page's answers come from here.
    void setSnapshot(const LabSnapshot &snapshot, bool stationsChanged, const QList<QUuid> &tests);
    int streams() const { return int(m_streams.size()); }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    // What is kept of a request: the server reuses its own for the connection's next one.
    struct Request {
        QByteArray method;
        QString path; // percent-encoded, as it came
        QUrlQuery query;
        QByteArray host;
        QByteArray acceptLanguage;
        QByteArray cookie;
        QByteArray authorization;
        QByteArray ifNoneMatch;
        bool hasBody = false;
        QString language;
    };

    void route(const Request &request, QTcpSocket *socket);
    bool allowedHost(const QByteArray &host) const;
    // True when the request may go on; else it has been (or will be) answered.
    bool authorised(const Request &request, QTcpSocket *socket);
    void later(const Request &request, QTcpSocket *socket, std::function<LabAnswer()> work);
    void answer(QTcpSocket *socket, const Request &request, LabAnswer answer);
    LabAnswer page(const QString &name, const Request &request);
    LabAnswer asset(const QString &name);
    void openStream(const Request &request, QTcpSocket *socket);
    void broadcast(const QByteArray &event);
    QByteArray securityHeaders() const;

    LabConfig m_config;
    QTranslator m_english;
    LabSnapshot m_snapshot;
    labmetrics::ServiceCounters m_counters;
    QThreadPool m_pool;
    QThreadPool m_checks; // password derivations, one at a time
    int m_queued = 0;
    QList<QPointer<QTcpSocket>> m_streams;
    QTimer m_keepAlive;
    QHash<QString, QByteArray> m_resources; // by the name the page asks for
    QHash<QString, QByteArray> m_pages; // by page and language, texts filled in
    QByteArray m_dygraphs;
    QByteArray m_dygraphsCss;
    // Proofs of passwords already checked (an HMAC with this run's key), so a page's
    // many requests derive the password's digest once.
    QByteArray m_proofKey;
    QSet<QByteArray> m_granted;
    int m_deriving = 0;
};
