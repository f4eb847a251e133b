#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// What the operator sets for the self-discharge figures: the two limits of the verdict,
// the minimum test time before it may become final, the settling time left out of the
// fit, the window of the straight line beside it, and whether the chart shows the fit. Kept in Station.ini beside
// Settings.bin, whose 17 lines other programs read and which never grows.
//
// A value the operator typed that is not a number is kept as NaN rather than replaced by
// a default: the figures then say what is wrong and give no verdict, instead of judging
// against limits nobody set.

// Which measurements the straight line beside the model is fitted over (the slope of
// the test's recent part, as the operator's own check).
enum class WindowMode {
    LastQuarter, // the last 25 % of the elapsed time, at least the last MinimumWindowPoints
    LastHours, // the last `value` hours
    LastDays, // the last `value` days
    FromDay, // from test day `value` on
};

struct AnalysisWindow {
    WindowMode mode = WindowMode::LastQuarter;
    double value = 24.0; // hours, days or the day; unused for LastQuarter
    // Equal also when both values are the same NaN: a field that holds no number
    // is not an edit each time it is read.
    friend bool operator==(const AnalysisWindow &a, const AnalysisWindow &b);
};

// Rate of loss in mV/day: at or below `pass` ГОДЕН, up to `warning` ВНИМАНИЕ, above БРАК.
struct RateLimits {
    double pass = 2.0;
    double warning = 5.0;
    friend bool operator==(const RateLimits &a, const RateLimits &b); // as AnalysisWindow's
};

struct AnalysisSettings {
    static constexpr const char *FileName = "Station.ini";

    AnalysisWindow window;
    RateLimits limits;
    bool showFitOnChart = false;
    // No verdict becomes final before this test time (days since START).
    double minimumTestDays = 1.0;
    // The measurements of the first so many hours are left out of the fit (a cell still
    // settling after it was connected); 0: none.
    double settlingHours = 0.0;

    friend bool operator==(const AnalysisSettings &a, const AnalysisSettings &b); // as AnalysisWindow's

    // Station.ini in the given directory (where Settings.bin lives).
    static QString pathIn(const QString &directory);

    // A missing file or key gives the default; a value that is not a finite number
    // reads as NaN; an unknown window mode as the default mode.
    static AnalysisSettings load(const QString &iniPath);

    // Writes this group of Station.ini and keeps the file's other groups. False when
    // the file cannot be written.
    bool save(const QString &iniPath) const;
};

// The smallest window the rate is fitted over.
inline constexpr int MinimumWindowPoints = 5;
// The share of the elapsed time the default window covers.
inline constexpr double DefaultWindowShare = 0.25;

// What is wrong with the window, the limits or the times, as the operator reads it;
// empty when fine.
QString windowProblem(const AnalysisWindow &window);
QString limitsProblem(const RateLimits &limits);
QString timesProblem(const AnalysisSettings &settings);

// The times as the analysis uses them: a value that is not usable counts as its default.
double usableMinimumTestDays(const AnalysisSettings &settings);
double usableSettlingDays(const AnalysisSettings &settings);

// Which of the page's fields hold something unusable (shown red).
struct SettingsFieldCheck {
    bool windowValueBad = false;
    bool passBad = false;
    bool warningBad = false;
    bool minimumTestBad = false;
    bool settlingBad = false;
};
SettingsFieldCheck checkSettingsFields(const AnalysisSettings &settings);

// A number typed in a settings field: the locale's decimal separator, or a point.
// Group separators, blanks and numbers that are not finite are refused.
std::optional<double> parseSettingNumber(const QString &text, const QLocale &locale = QLocale());

// A setting's number as the field shows it; empty for NaN.
QString settingNumberText(double value, const QLocale &locale = QLocale());
