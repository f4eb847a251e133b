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

// Each of these shows "—", "нет" or the reason when its figure is missing.
QString elapsedText(const AnalysisFigures &figures, const QLocale &locale = QLocale()); // "3 сут 4 ч (прерван)"
QString measurementCountText(const AnalysisFigures &figures, const QLocale &locale = QLocale());
QString startVoltsText(const AnalysisFigures &figures, const QLocale &locale = QLocale()); // "12,600 В"
QString presentVoltsText(const AnalysisFigures &figures, const QLocale &locale = QLocale());
QString lossText(const AnalysisFigures &figures, const QLocale &locale = QLocale()); // "123,4 мВ"
QString gapsText(
    const AnalysisFigures &figures, const QLocale &locale = QLocale()); // "2, до 18 ч 05 мин" (the longest)
QString badValuesText(const AnalysisFigures &figures, const QLocale &locale = QLocale()); // "1: U выше 370 В"
// k and its 95 % interval: "1,23 ± 0,40 мВ/сут", "1,2 +2,5 -0,9 мВ/сут" when lopsided.
QString rateText(const AnalysisFigures &figures, const QLocale &locale = QLocale());
QString rateIntervalText(const AnalysisFigures &figures, const QLocale &locale = QLocale()); // "0,83 … 1,63 мВ/сут"
QString ratePercentText(const AnalysisFigures &figures, const QLocale &locale = QLocale()); // "0,29 %"
QString modelText(const AnalysisFigures &figures); // "с релаксацией", "прямая" (too few measurements for it)
QString downWeightedText(const AnalysisFigures &figures, const QLocale &locale = QLocale()); // "3 (0,1 %)"
QString windowText(const AnalysisFigures &figures, const QLocale &locale = QLocale()); // "5 ч 07 мин, 230 изм."
QString windowSlopeText(const AnalysisFigures &figures, const QLocale &locale = QLocale()); // "1,5 мВ/сут"
QString endVoltsText(const AnalysisFigures &figures, const QLocale &locale = QLocale());
// "через 4 сут 3 ч", "тест окончен"; its 95 % interval "3 сут 10 ч … 5 сут 1 ч", "22 … 204 сут".
QString projectionText(const AnalysisFigures &figures, const QLocale &locale = QLocale());
QString projectionIntervalText(const AnalysisFigures &figures, const QLocale &locale = QLocale());
QString projectionDateText(const AnalysisFigures &figures, const QLocale &locale = QLocale()); // empty without a start
QString projectionMethodText(const AnalysisFigures &figures); // "по модели", "по прямой"
// "1,20 ± 0,05 сут"; without a determined relaxation, why: "не определена".
QString timeConstantText(const AnalysisFigures &figures, const QLocale &locale = QLocale());
QString amplitudeText(const AnalysisFigures &figures, const QLocale &locale = QLocale()); // "20,1 ± 0,3 мВ"
QString minimumTestText(const AnalysisFigures &figures, const QLocale &locale = QLocale()); // "1 сут 0 ч"
QString settlingText(const AnalysisFigures &figures, const QLocale &locale = QLocale()); // "нет", "6 ч 00 мин"

// The verdict: "окончательно: БРАК", "предварительно: ГОДЕН", "нет данных (why)".
QString verdictLineText(const AnalysisFigures &figures);
// Beside it: "окончательно с 3 сут 4 ч теста", "предварительно, на 2 сут 12 ч теста" (the check's time).
QString verdictStateText(const AnalysisFigures &figures, const QLocale &locale = QLocale());
// While provisional: "к 5 сут 8 ч теста (через 2 сут 1 ч)", "пока не оценить"; empty otherwise.
QString expectedFinalText(const AnalysisFigures &figures, const QLocale &locale = QLocale());
// "пересмотр: на 9 сут 4 ч теста интервал k вне полосы ГОДЕН"; empty without a revision.
QString revisionText(const AnalysisFigures &figures, const QLocale &locale = QLocale());

// "последние 25 % времени теста", "последние 24 ч", "последние 7 сут", "с 2 сут".
QString windowModeText(const AnalysisWindow &window, const QLocale &locale = QLocale());

// Beside the voltage in the status line: "≈1,23 мВ/сут" while the verdict is not final,
// "1,23 мВ/сут" once it is; empty without a rate.
QString statusLineRateText(const AnalysisFigures &figures, const QLocale &locale = QLocale());

// "Caption: value" lines of every figure, for a printout or a report. The captions
// keep to characters the results files' code page has.
QStringList figuresReport(const AnalysisFigures &figures, const QLocale &locale = QLocale());

// The journal's lines, in Russian whatever the window's language, numbers with a
// decimal comma whatever the operator's locale: they are read beside each other from
// every station of a lab.
QLocale journalLocale();
// "вердикт: предварительно ГОДЕН; скорость саморазряда 1,23 ± 0,40 мВ/сут"
QString journalVerdictText(const AnalysisFigures &figures);
// "вердикт окончательный: БРАК на 3 сут 4 ч теста; скорость саморазряда 6,12 ± 0,15 мВ/сут"
QString journalFinalText(const AnalysisFigures &figures);
// "вердикт на пересмотре: ..." and "пересмотр снят: ..."
QString journalRevisionText(const AnalysisFigures &figures);
