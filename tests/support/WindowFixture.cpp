#include "support/WindowFixture.h"

#include "window/StationWindow.h"

#include "base/TextFile.h"

#include <QAbstractButton>
#include <QDir>
#include <QTest>

std::unique_ptr<StationWindow> buildStationWindow(StationState &state, OperatorPrompts &prompts, quint16 instrumentPort)
{
    return std::make_unique<StationWindow>(state, prompts, instrumentPort);
}

WindowFixture::~WindowFixture()
{
    end();
}

bool WindowFixture::begin()
{
    end();
    m_previousDir = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    state = StationState{};
    prompts = FakePrompts{};
    return m_dir->isValid() && QDir::setCurrent(m_dir->path());
}

void WindowFixture::end()
{
    close();
    if (!m_dir)
        return;
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
}

bool WindowFixture::writeSettings(const QStringList &lines) const
{
    return m_dir && textfile::writeLines(m_dir->filePath(QStringLiteral("Settings.bin")), lines);
}

StationWindow &WindowFixture::open(quint16 instrumentPort, OperatorPrompts *otherPrompts)
{
    close();
    m_window = buildStationWindow(state, otherPrompts ? *otherPrompts : prompts, instrumentPort);
    return *m_window;
}

QWidget *WindowFixture::widget() const
{
    return m_window.get();
}

void WindowFixture::close()
{
    m_window.reset();
}

bool WindowFixture::clickWhenEnabled(const QString &name, int timeoutMs)
{
    auto *button = control<QAbstractButton>(name);
    if (!QTest::qWaitFor([button] { return button->isEnabled(); }, timeoutMs))
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}
