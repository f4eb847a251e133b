#include "TypingRules.h"

#include "panel/NumericKeyFilter.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

#include <algorithm>

namespace {

class TypingLimit : public QValidator {
public:
    TypingLimit(QLineEdit *field, int limit) : QValidator(field), m_limit(limit), m_length(field->text().size())
    {
        connect(field, &QLineEdit::textChanged, this, [this](const QString &text) { m_length = text.size(); });
    }
    State validate(QString &input, int &) const override
    {
        return input.size() > m_limit && input.size() > m_length ? Invalid : Acceptable;
    }

private:
    int m_limit;
    qsizetype m_length;
};

// Sees every key press before the field does and drops the refused characters.
class NumericKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!numerickeys::typesCharacter(key->text(), key->modifiers()))
            return false;
        const QString text = key->text();
        return !std::all_of(text.cbegin(), text.cend(), numerickeys::admitted); // true: the field never sees it
    }
};

} // namespace

namespace typing {

void limitLength(QLineEdit *field, int limit)
{
    field->setValidator(new TypingLimit(field, limit));
}

void numbersOnly(QLineEdit *field)
{
    // Every character must arrive as a key press, where the filter sees it.
    field->setAttribute(Qt::WA_InputMethodEnabled, false);
    field->installEventFilter(new NumericKeys(field));
}

} // namespace typing
