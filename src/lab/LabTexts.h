#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class QTranslator;

// The page's words: Russian as written here, English from the project's translation
// (translations/station_en.ts, context "LabPage"), handed to the page as one object.
namespace labtexts {

// The page's language: ?lang= (which the page's switch sets and a cookie keeps), else
// the cookie, else the first of Russian and English the browser's Accept-Language
// prefers; Russian by default. "ru" or "en".
QString chooseLanguage(const QString &queryLang, const QString &cookieLang, const QByteArray &acceptLanguage);

// Every text of the page by its key; `english` null or unloaded gives Russian.
QJsonObject pageTexts(const QString &language, const QTranslator *english);

} // namespace labtexts
