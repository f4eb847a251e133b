#include "StationApplication.h"

#include "link/OperatorPrompts.h"

#include <QStyle>
#include <QStyleFactory>

#include <exception>

const QString StationApplication::Title = QStringLiteral("Саморазряд");

StationApplication::StationApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // The name only: a display name would be appended to every window caption.
    setApplicationName(Title);
    // The classic style draws group captions on the frame line and flat page
    // tabs, as the window was designed; any other style keeps every control usable.
    if (QStyle *classic = QStyleFactory::create(QStringLiteral("Windows")))
        setStyle(classic);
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
