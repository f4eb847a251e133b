#pragma once

#include <QChar>
#include <QLocale>
#include <QStringView>

#include <optional>

namespace chart {

// How the chart reads a log line: numbers the way the operator's locale writes them
// (group separators refused), and what a line that does not read leaves in place.
class ChartLineReader {
public:
    explicit ChartLineReader(const QLocale &locale = QLocale());

    // The locale it was made with.
    const QLocale &locale() const { return m_madeWith; }

    // A finite number, or nothing.
    std::optional<double> number(QStringView text) const;

    // The reference time of the log's last line in seconds: its time text in days,
    // read before the first blank; 0 for an interruption line or a text that does
    // not read.
    double referenceSeconds(QStringView lastLine) const;

    // One line's point: the days from its first 10 characters, the volts after its
    // last blank but one (the whole line without one). What does not read keeps the
    // value it had, so a foreign line repeats the point before it.
    void readPoint(QStringView line, double &days, double &volts) const;

private:
    std::optional<double> readPlain(QStringView text) const;

    QLocale m_madeWith;
    QLocale m_locale; // m_madeWith refusing group separators
    QChar m_separator;
    bool m_plainMinus = false;
};

} // namespace chart
