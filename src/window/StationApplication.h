#pragma once

#include <QApplication>

#include <functional>
#include <memory>
#include <vector>

class QTranslator;

class OperatorPrompts;

// The application with its error display: an error that escapes an event
// handler is shown with its own text (empty when it carries none), and the
// station goes on running.
class StationApplication : public QApplication {
public:
    StationApplication(int &argc, char **argv);
    ~StationApplication() override;

    // The language of the window: "ru" (the station's own texts, and Qt's dialogs in
    // Russian too) or "en". False when a translation could not be loaded.
    bool useLanguage(const QString &language);

    // Where escaped errors are shown; without one they are dropped.
    void setErrorDisplay(OperatorPrompts *prompts) { m_errorDisplay = prompts; }
    void showError(const QString &text) const;

    // The one place where errors are caught: `work` runs, an error escaping it is
    // shown. For start-up, and for every event through notify().
    void guarded(const std::function<void()> &work) const;
    // Start-up and the event loop: an escaped error is shown and the station ends, with 0.
    int runGuarded(const std::function<void()> &work) const
    {
        guarded(work);
        return 0;
    }

    bool notify(QObject *receiver, QEvent *event) override;

    static const QString Title;

private:
    OperatorPrompts *m_errorDisplay = nullptr;
    std::vector<std::unique_ptr<QTranslator>> m_translators;
};
