#include "StationApplication.h"

#include "base/OperatorPrompts.h"

#include <QLibraryInfo>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>

#include <exception>

const QString StationApplication::Title = QStringLiteral("Саморазряд");

StationApplication::StationApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // The program's name, the same in every language (the window speaks through its
    // captions). The name only: a display name would be appended to every window caption.
    setApplicationName(Title);
    // The classic style draws group captions on the frame line and flat page
    // tabs, as the window was laid out; any other style keeps every control usable.
    if (QStyle *classic = QStyleFactory::create(QStringLiteral("Windows")))
        setStyle(classic);
}

StationApplication::~StationApplication() = default;

bool StationApplication::useLanguage(const QString &language)
{
    for (const auto &translator : m_translators)
        removeTranslator(translator.get());
    m_translators.clear();
    // The station's texts are written in Russian; Qt's own dialogs (files, colours,
    // questions) need Qt's translation to say the same, whatever LANG is.
    const QStringList wanted = language == u"en"
        ? QStringList{QStringLiteral(":/i18n/station_en")}
        : QStringList{QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ru")};
    bool loaded = true;
    for (const QString &file : wanted) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(file) && installTranslator(translator.get()))
            m_translators.push_back(std::move(translator));
        else
            loaded = false;
    }
    return loaded;
}

void StationApplication::showError(const QString &text) const
{
    if (m_errorDisplay)
        m_errorDisplay->showError(text);
}

void StationApplication::guarded(const std::function<void()> &work) const
{
    try {
        work();
    } catch (const std::exception &error) {
        showError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        showError(QString());
    }
}

bool StationApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
