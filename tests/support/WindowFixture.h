#pragma once

#include "link/StationState.h"
#include "session/ConnectionControl.h"
#include "support/FakePrompts.h"
#include "support/SettingsLines.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

class QAbstractButton;
class StationWindow;

// The station's window as the tests build it: the one place that does, so a change
// to how a window is put together is made here. The window keeps its files in the
// working directory; `instrumentPort` is the port it calls (a test's own server).
std::unique_ptr<StationWindow> buildStationWindow(
    StationState &state, OperatorPrompts &prompts, quint16 instrumentPort = ConnectionControl::InstrumentPort);

// A window in a new directory of its own, which is the working directory from
// begin() to end(); its state record and the fake prompts beside it. A test
// class holds one and calls begin() in init() (or initTestCase()) and end() in
// cleanup(); end(), also on destruction, closes the window first.
class WindowFixture {
public:
    WindowFixture() = default;
    ~WindowFixture();
    WindowFixture(const WindowFixture &) = delete;
    WindowFixture &operator=(const WindowFixture &) = delete;

    // A new directory made the working one, a fresh state record and prompts.
    bool begin();
    void end();

    QString path() const { return m_dir ? m_dir->path() : QString(); }
    QString filePath(const QString &name) const { return m_dir ? m_dir->filePath(name) : QString(); }
    bool writeSettings(const QStringList &lines) const;

    // Builds the window, closing the one before; `prompts` in place of the fake ones.
    StationWindow &open(quint16 instrumentPort = ConnectionControl::InstrumentPort, OperatorPrompts *prompts = nullptr);
    void close();
    bool isOpen() const { return m_window != nullptr; }
    StationWindow &window() const { return *m_window; }
    StationWindow *operator->() const { return m_window.get(); }

    // A control by its object name; a test that names one the window lacks stops.
    template<class Widget = QWidget> Widget *control(const QString &name) const
    {
        auto *found = findControl<Widget>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    // Clicks a button once the panel refresh has enabled it.
    bool clickWhenEnabled(const QString &name, int timeoutMs);

    StationState state;
    FakePrompts prompts;

private:
    QWidget *widget() const;
    template<class Widget> Widget *findControl(const QString &name) const
    {
        return widget()->template findChild<Widget *>(name);
    }

    QString m_previousDir;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StationWindow> m_window;
};
