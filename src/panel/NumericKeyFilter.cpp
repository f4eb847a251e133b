#include "NumericKeyFilter.h"

namespace numerickeys {

namespace {
constexpr char16_t Backspace = 8;
constexpr char16_t Tab = 9;
constexpr char16_t Delete = 127;
} // namespace

bool admitted(QChar character)
{
    const char16_t c = character.unicode();
    return (c >= u'0' && c <= u'9') || c == u'.' || c == u',' || c == Backspace;
}

bool typesCharacter(const QString &text, Qt::KeyboardModifiers modifiers)
{
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    if (first.isPrint())
        return true; // also with AltGr, which some platforms report as Ctrl+Alt
    if (first.unicode() == Tab || first.unicode() == Delete)
        return false;
    // Ctrl+V, Ctrl+A and the like are editing commands, not typed characters.
    return !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace numerickeys
