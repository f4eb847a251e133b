#pragma once

#include <QByteArray>
#include <QHash>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>

#include <optional>

// What the lab page's tests share: station-lab as a process, and plain HTTP asked of it.
namespace labtest {

// Where the build put station-lab; empty when it is not built.
QString labExecutable();

class LabProcess {
public:
    LabProcess() = default;
    ~LabProcess();
    // Starts and waits for the line that names the page's address.
    bool start(const QStringList &arguments, const QHash<QString, QString> &environment = {});
    // For a program that must refuse to start: its exit code and standard error.
    static std::optional<int> run(const QStringList &arguments, QString *errorOutput);
    void stop();
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    quint16 port() const { return m_port; }
    QString url(const QString &path) const;
    QString output();

private:
    QProcess m_process;
    QString m_scheme;
    quint16 m_port = 0;
    QString m_output;
};

struct Reply {
    int status = 0; // 0: no answer
    QByteArray body;
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QString error;
};

// One request with Qt's network access, waited for.
Reply get(const QString &url, const QList<QPair<QByteArray, QByteArray>> &headers = {},
    const std::optional<QSslConfiguration> &tls = std::nullopt, int timeoutMs = 30000);
// Bytes as they are written to a plain connection, and what comes back before it closes
// or `timeoutMs` passes.
QByteArray exchange(quint16 port, const QByteArray &bytes, int timeoutMs = 5000);
// The status code of a raw answer; 0 without one.
int statusOf(const QByteArray &answer);

// Prometheus' text format read back strictly: every sample "name{labels} value" with
// a TYPE line for its family before it. Empty, with the line, on anything else.
struct Sample {
    QString name;
    QHash<QString, QString> labels;
    double value = 0.0;
};
std::optional<QList<Sample>> parsePrometheus(const QByteArray &text, QString *problem);

} // namespace labtest
