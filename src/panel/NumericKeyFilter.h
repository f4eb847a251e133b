#pragma once

#include <QChar>
#include <QString>
#include <Qt>

// The key filter of the six numeric fields. It does not judge whether the text
// is a number (the task rules mark it red); it only keeps out characters from
// which no number is written.
namespace numerickeys {

// The thirteen: the ten digits, the point, the comma and backspace.
bool admitted(QChar character);

// Whether a key press types a character the filter must judge. Keys that type
// nothing (arrows, Delete, Home, End), focus keys and shortcuts pass untouched.
bool typesCharacter(const QString &text, Qt::KeyboardModifiers modifiers);

} // namespace numerickeys
