#pragma once

#include <QApplication>

class OperatorPrompts;

// The application with its error display: an error that escapes an event
// handler is shown with its own text (empty when it carries none), and the
// station goes on running.
class StationApplication : public QApplication {
public:
    StationApplication(int &argc, char **argv);

    // Where escaped errors are shown; without one they are dropped.
    void setErrorDisplay(OperatorPrompts *prompts) { m_errorDisplay = prompts; }
    void showError(const QString &text) const;

    bool notify(QObject *receiver, QEvent *event) override;

    static const QString Title;

private:
    OperatorPrompts *m_errorDisplay = nullptr;
};
