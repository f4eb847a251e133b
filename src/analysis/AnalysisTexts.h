#pragma once

#include "SelfDischargeFigures.h"

#include "base/Colour.h"

#include <QLocale>
#include <QString>
#include <QStringList>

// The figures as the operator reads them, shared by the page, the status line, a
// printout and a report. Numbers follow the given locale (the operator's by default).

QString verdictText(Verdict verdict); // "ГОДЕН", "ВНИМАНИЕ", "БРАК", "нет данных"
Rgb verdictColour(Verdict verdict); // green, olive, red, black

// "45 с", "12 мин 30 с", "5 ч 07 мин", "3 сут 4 ч", "123 сут", "более 100 лет".
QString durationText(double days, const QLocale &locale = QLocale());

// Each of these shows "—" or the reason when its figure is missing.
QString elapsedText(const AnalysisFigures &figures, const QLocale &locale = QLocale()); // "3 сут 4 ч (прерван)"
QString measurementCountText(const AnalysisFigures &figures, const QLocale &locale = QLocale());
QString startVoltsText(const AnalysisFigures &figures, const QLocale &locale = QLocale()); // "12,600 В"
QString presentVoltsText(const AnalysisFigures &figures, const QLocale &locale = QLocale());
QString lossText(const AnalysisFigures &figures, const QLocale &locale = QLocale()); // "123,4 мВ"
QString rateText(const AnalysisFigures &figures, const QLocale &locale = QLocale()); // "1,23 ± 0,05 мВ/сут"
QString ratePercentText(const AnalysisFigures &figures, const QLocale &locale = QLocale()); // "0,29 %"
QString windowText(const AnalysisFigures &figures, const QLocale &locale = QLocale()); // "5 ч 07 мин, 230 изм."
QString endVoltsText(const AnalysisFigures &figures, const QLocale &locale = QLocale());
QString projectionText(const AnalysisFigures &figures, const QLocale &locale = QLocale()); // "через 4 сут 3 ч"
QString projectionDateText(const AnalysisFigures &figures, const QLocale &locale = QLocale()); // empty without a start
QString projectionMethodText(const AnalysisFigures &figures); // "по экспоненте", "по прямой"
// "10,0 ± 0,2 сут"; without a usable fit, why: "экспонента не сошлась".
QString timeConstantText(const AnalysisFigures &figures, const QLocale &locale = QLocale());
QString asymptoteText(const AnalysisFigures &figures, const QLocale &locale = QLocale()); // "10,500 ± 0,003 В"
QString verdictLineText(const AnalysisFigures &figures); // the verdict, or "нет данных: " and why

// "последние 25 % времени теста", "последние 24 ч", "последние 7 сут", "с 2 сут".
QString windowModeText(const AnalysisWindow &window, const QLocale &locale = QLocale());

// Beside the voltage in the status line: "1,23 мВ/сут"; empty without a rate.
QString statusLineRateText(const AnalysisFigures &figures, const QLocale &locale = QLocale());

// "Caption: value" lines of every figure, for a printout or a report. The captions
// keep to characters the results files' code page has.
QStringList figuresReport(const AnalysisFigures &figures, const QLocale &locale = QLocale());
