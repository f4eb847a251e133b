#include "LabConfig.h"

#include <QFileInfo>
#include <QSettings>

namespace {

QStringList names(const QVariant &value)
{
    // QSettings reads "a, b" as a list and "a b" as one text.
    QStringList parts;
    for (const QString &item : value.toStringList())
        parts += item.split(u' ', Qt::SkipEmptyParts);
    return parts;
}

QString unreadable(const QString &key, const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return QStringLiteral("%1: файл «%2» не читается").arg(key, path);
    return {};
}

} // namespace

std::optional<LabConfig> readLabConfig(const QString &path, QString *error)
{
    LabConfig config;
    if (path.isEmpty())
        return config;
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("файла настроек «%1» нет").arg(path);
        return std::nullopt;
    }
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        *error = QStringLiteral("файл настроек «%1» не читается").arg(path);
        return std::nullopt;
    }
    config.store = ini.value(QStringLiteral("lab/store")).toString().trimmed();
    if (ini.contains(QStringLiteral("lab/listen"))) {
        const QString listen = ini.value(QStringLiteral("lab/listen")).toString().trimmed();
        if (!config.address.setAddress(listen)) {
            *error = QStringLiteral("lab/listen: «%1» не адрес IP").arg(listen);
            return std::nullopt;
        }
    }
    if (ini.contains(QStringLiteral("lab/port"))) {
        bool ok = false;
        const uint port = ini.value(QStringLiteral("lab/port")).toString().toUInt(&ok);
        if (!ok || port == 0 || port > 65535) {
            *error = QStringLiteral("lab/port: нужен номер порта от 1 до 65535");
            return std::nullopt;
        }
        config.port = quint16(port);
    }
    config.hostNames = names(ini.value(QStringLiteral("lab/hostNames")));
    config.certificateFile = ini.value(QStringLiteral("tls/certificate")).toString().trimmed();
    config.keyFile = ini.value(QStringLiteral("tls/key")).toString().trimmed();
    config.clientCaFile = ini.value(QStringLiteral("tls/clientCa")).toString().trimmed();
    config.clientNames = names(ini.value(QStringLiteral("tls/clientNames")));
    config.user = ini.value(QStringLiteral("access/user"), config.user).toString().trimmed();
    if (ini.contains(QStringLiteral("access/password"))) {
        config.password = LabPassword::parse(ini.value(QStringLiteral("access/password")).toString());
        if (!config.password) {
            // Never the value itself: it might be a password typed in the clear.
            *error = QStringLiteral("access/password: не хэш пароля (его делает station-lab --hash-password)");
            return std::nullopt;
        }
    }
    config.analysis = AnalysisSettings::load(path);
    return config;
}

QString labConfigProblem(const LabConfig &config)
{
    if (config.certificateFile.isEmpty() != config.keyFile.isEmpty())
        return QStringLiteral("для TLS нужны оба файла: tls/certificate и tls/key");
    if (config.clientCertificates() && !config.tls())
        return QStringLiteral("tls/clientCa действует только с TLS (tls/certificate и tls/key)");
    if (!config.loopback()) {
        if (!config.tls())
            return QStringLiteral("на адресе %1 страница открывается только по TLS: нужны tls/certificate и tls/key")
                .arg(config.address.toString());
        if (!config.password && !config.clientCertificates())
            return QStringLiteral("на адресе %1 нужен пароль (access/password) или сертификаты клиентов (tls/clientCa)")
                .arg(config.address.toString());
    }
    if (config.password && config.user.isEmpty())
        return QStringLiteral("access/user: нужно имя пользователя");
    for (const auto &[key, file] : {std::pair{QStringLiteral("tls/certificate"), config.certificateFile},
             std::pair{QStringLiteral("tls/key"), config.keyFile},
             std::pair{QStringLiteral("tls/clientCa"), config.clientCaFile}}) {
        if (!file.isEmpty()) {
            if (const QString problem = unreadable(key, file); !problem.isEmpty())
                return problem;
        }
    }
    return {};
}
