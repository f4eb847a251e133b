#pragma once

class QLineEdit;

// What the operator may type into a field. Both rules judge only typing (keys,
// pastes, drops): text the program sets, such as loaded settings, stays whole.
namespace typing {

// At most `limit` characters typed; a longer loaded text can still be shortened.
void limitLength(QLineEdit *field, int limit);

// Only the characters a decimal number is written with; whether the text is a
// number is for the task rules to judge (they mark it red).
void numbersOnly(QLineEdit *field);

} // namespace typing
