#include "StatusLine.h"

#include "ControlUpdates.h"
#include "Controls.h"
#include "MakerMarkOrnament.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTimer>

using namespace controls;

namespace {
constexpr int ModeX = 365;
constexpr int Gap = 8;
} // namespace

StatusLine::StatusLine(QWidget *window)
{
    m_link = label(window, "LabelIP", QString(), 8, Y, 155);
    label(window, "Label12", tr("Напряжение:"), 165, Y);
    m_voltage = boldLabel(window, "LabelUState", 236, Y, 66);
    label(window, "Label3", tr("Состояние:"), 304, Y);
    m_mode = boldLabel(window, "LabelModeState", ModeX, Y, RightEdge - ModeX);
    m_rate = label(window, "LabelRateState", QString(), RateX, Y, RightEdge - RateX);
    m_rate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_rate->setToolTip(tr("Скорость саморазряда k (страница «Анализ»): «≈» — вердикт предварительный, "
                          "в цвете вердикта — окончательный"));
    QLabel *mark = label(window, "Label_Tevra_1", QString(), 520, Y, 18);
    label(window, "Label_Tevra_2", QString(), 540, Y, 34);
    label(window, "Label_Date", tr("2014г"), 578, Y);
    new MakerMarkOrnament(mark);

    // Over the link, the voltage, the mode and the rate, on the window's own colour.
    m_message = label(window, "LabelStatusMessage", QString(), 8, Y, RightEdge - 8);
    m_message->setAutoFillBackground(true);
    m_message->setVisible(false);
    m_messageTimeout = new QTimer(m_message);
    m_messageTimeout->setSingleShot(true);
    QObject::connect(m_messageTimeout, &QTimer::timeout, m_message, [this] {
        m_messageText.clear();
        showMessageText();
    });
}

StatusLine::~StatusLine() = default;

void StatusLine::showRate(const QString &rate, const Rgb &colour)
{
    m_rateText = rate;
    put::textColour(m_rate, colour);
    placeRate();
}

void StatusLine::placeRate()
{
    const int modeEnd = ModeX + QFontMetrics(m_mode->font()).horizontalAdvance(m_mode->text());
    const int left = qMax(RateX, modeEnd + Gap);
    const int right = RightEdge;
    const bool fits =
        !m_rateText.isEmpty() && QFontMetrics(m_rate->font()).horizontalAdvance(m_rateText) <= right - left;
    put::text(m_rate, fits ? m_rateText : QString());
    if (fits && m_rate->geometry() != QRect(left, Y, right - left, LabelHeight))
        m_rate->setGeometry(left, Y, right - left, LabelHeight);
    put::toolTip(m_mode, fits || m_rateText.isEmpty() ? QString() : m_rateText);
}

LabelView StatusLine::mode() const
{
    const QColor colour = m_mode->palette().color(QPalette::Active, QPalette::WindowText);
    return {m_mode->text(), Rgb{colour.red(), colour.green(), colour.blue()}};
}

void StatusLine::showPanel(const StatusLineView &view)
{
    const auto &[link, voltage, mode] = view;
    put::text(m_link, link);
    put::text(m_voltage, voltage);
    put::label(m_mode, mode);
    placeRate();
}

void StatusLine::showMessage(const QString &text, int timeoutMs)
{
    m_messageText = text;
    m_messageTimeout->start(timeoutMs);
    showMessageText();
}

void StatusLine::showFieldProblem(const QString &text)
{
    if (text == m_fieldProblem)
        return;
    m_fieldProblem = text;
    showMessageText();
}

QString StatusLine::message() const
{
    return m_fieldProblem.isEmpty() ? m_messageText : m_fieldProblem;
}

void StatusLine::showMessageText()
{
    const QString shown = message();
    put::text(m_message, elidedAtWord(shown, m_message->font(), m_message->width()));
    put::toolTip(m_message, shown);
    put::textColour(m_message, m_fieldProblem.isEmpty() ? Rgb{0, 0, 0} : Rgb{255, 0, 0});
    m_message->setVisible(!shown.isEmpty());
    if (!shown.isEmpty())
        m_message->raise();
}

QString elidedAtWord(const QString &text, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString ellipsis = QStringLiteral("…");
    QString kept = text;
    for (;;) {
        const qsizetype blank = kept.lastIndexOf(u' ');
        if (blank <= 0)
            return metrics.elidedText(text, Qt::ElideRight, width); // one long word: cut it
        kept.truncate(blank);
        // No dangling punctuation or an opening bracket before the ellipsis.
        while (!kept.isEmpty() && (kept.back().isSpace() || QStringLiteral(",;:(–—-").contains(kept.back())))
            kept.chop(1);
        if (metrics.horizontalAdvance(kept + ellipsis) <= width)
            return kept + ellipsis;
    }
}
