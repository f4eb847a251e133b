#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Debian's Chromium, headless, driven through chromedriver's WebDriver HTTP API: a page
// opened, a script run in it, a screenshot, the browser's console.
namespace webdriver {

class Browser {
public:
    Browser() = default;
    ~Browser();
    Browser(const Browser &) = delete;
    Browser &operator=(const Browser &) = delete;

    // Why no browser can run here (chromium or chromedriver missing); empty when one can.
    static QString unavailableReason();

    // chromedriver on a free loopback port, and one session of a fresh profile whose
    // browser asks for pages in `acceptLanguage`.
    bool start(const QString &acceptLanguage = QStringLiteral("ru-RU,ru"));
    QString error() const { return m_error; }

    bool open(const QString &url);
    // The value the script's body returns (`return …;`), or undefined with error() set.
    QJsonValue run(const QString &body, const QJsonArray &arguments = {});
    QByteArray screenshot();
    // What the page wrote to the console and what the browser reported about it.
    QJsonArray consoleLog();

private:
    QJsonValue call(const QByteArray &method, const QString &path, const QJsonValue &body = QJsonValue());

    QProcess m_driver;
    QTemporaryDir m_profile;
    quint16 m_port = 0;
    QString m_session;
    QString m_error;
};

} // namespace webdriver
