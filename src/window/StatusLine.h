#pragma once

#include "panel/PanelRefresh.h"

#include <QCoreApplication>
#include <QString>

class QLabel;
class QTimer;
class QWidget;

// The labels along the window's bottom edge: the link, the Object's voltage, the
// instrument's mode, the rate of loss, and the maker's mark with its drawing. A
// message stands over the link, the voltage and the mode for a while, as a status
// bar shows one; the labels under it go on being written.
class StatusLine {
    Q_DECLARE_TR_FUNCTIONS(StatusLine)

public:
    static constexpr int Y = 543;
    static constexpr int RateX = 434;
    // The rate and a message end here, before the drawing beside the maker's mark.
    static constexpr int RightEdge = 506;
    static constexpr int MessageMs = 8000;

    explicit StatusLine(QWidget *window);
    ~StatusLine();

    // The mode as it stands: an unknown mode code keeps it.
    LabelView mode() const;

    void showPanel(const StatusLineView &view);
    // The self-discharge rate beside the voltage and the mode, in `colour` (a final
    // verdict's); empty hides it. It stands after the mode's text and never over it:
    // where both do not fit, the rate gives way and the mode's tooltip names it.
    void showRate(const QString &rate, const Rgb &colour = {0, 0, 0});

    // A message for `timeoutMs`, or until the next one.
    void showMessage(const QString &text, int timeoutMs = MessageMs);
    // Why the field that has the keyboard is red; it stands before any message while
    // it lasts. Empty: none.
    void showFieldProblem(const QString &text);
    // What the message place shows now; empty when nothing.
    QString message() const;

private:
    void placeRate();
    void showMessageText();

    QLabel *m_link;
    QLabel *m_voltage;
    QLabel *m_mode;
    QLabel *m_rate;
    QLabel *m_message;
    QTimer *m_messageTimeout;
    QString m_rateText;
    QString m_messageText;
    QString m_fieldProblem;
};

// `text` cut at a word to fit `width` in `font`, "…" after it; whole when it fits.
QString elidedAtWord(const QString &text, const QFont &font, int width);
