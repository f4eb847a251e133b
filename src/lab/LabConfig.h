#pragma once

#include "LabPassword.h"

#include "analysis/AnalysisSettings.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

// station-lab's configuration file (QSettings INI, e.g. /etc/station/lab.ini):
//   [lab]     store=postgresql://lab_reader@db.lab/selfdischarge   (or an archive.sqlite's path)
//             listen=127.0.0.1   port=8470   hostNames=lab.example.org lab
//   [tls]     certificate=FILE   key=FILE    (PEM; both, or neither)
//             clientCa=FILE      clientNames=NAME NAME   (the client-certificate rule)
//   [access]  user=lab   password=pbkdf2-sha256$…   (made by station-lab --hash-password)
//   [Analysis]  the limits and window of Station.ini, for tests whose station stored none
// The command line's --store, --listen and --port override the file's.
struct LabConfig {
    static constexpr quint16 DefaultPort = 8470;

    QString store;
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = DefaultPort;
    QStringList hostNames; // besides the address and, on loopback, localhost

    QString certificateFile;
    QString keyFile;
    QString clientCaFile;
    QStringList clientNames; // empty: any certificate clientCa signed

    QString user = QStringLiteral("lab");
    std::optional<LabPassword> password;

    AnalysisSettings analysis;

    bool tls() const { return !certificateFile.isEmpty(); }
    bool clientCertificates() const { return !clientCaFile.isEmpty(); }
    bool loopback() const { return address.isLoopback(); }
};

// Reads the file; an empty path gives the defaults. Empty on a file that is not there
// or a value that is none, with the message.
std::optional<LabConfig> readLabConfig(const QString &path, QString *error);

// The rule of who may read the page: on loopback anything goes; on another address
// only over TLS and with a password or a client-certificate rule. Also checks that the
// files named can be read. Empty when the configuration may be served.
QString labConfigProblem(const LabConfig &config);
