#pragma once

#include "report/ExportedTest.h"

#include <QFutureWatcher>
#include <QLocale>
#include <QObject>
#include <QStringList>

#include <functional>

class OperatorPrompts;

// What the buttons "Экспорт..." and "Отчёт PDF..." do: the save dialog on the
// window's thread, offering a name from the Object and the date, then the reading and
// writing on a worker thread (a long log and a PDF take a while, and the window's
// thread carries the link), then a word that the file is written, or the station's
// save message when the writing failed. One at a time: the buttons wait while a file
// is written.
class ResultsReports : public QObject {
    Q_OBJECT

public:
    // What the files are made of, taken on the window's thread when a button is pressed.
    struct Source {
        QStringList lines; // the log as it stands
        QString resultsPath; // the results file it belongs to, also after STOP; may be empty
        QList<AnalysisFigure> analysis;
    };
    using SourceOf = std::function<Source()>;

    ResultsReports(
        OperatorPrompts &prompts, SourceOf source, QObject *parent = nullptr, const QLocale &locale = QLocale());

    void exportResults(); // "Экспорт..."
    void saveReport(); // "Отчёт PDF..."
    // From the dialog's answer until `finished`: a write that fails at once is still
    // busy until its message is out.
    bool busy() const { return m_busy; }

signals:
    void busyChanged(bool busy);
    // After each write: the path and whether it was written.
    void finished(const QString &path, bool written);
    // A file written, in a few words for the status line: "Отчёт записан: АКБ-3_2026-11-30.pdf".
    void confirmed(const QString &text);

private:
    enum class Kind { Export, Report };
    void run(Kind kind);
    void writingDone();

    OperatorPrompts &m_prompts;
    SourceOf m_source;
    QLocale m_locale;
    QFutureWatcher<bool> m_writing;
    Kind m_kind = Kind::Export;
    QString m_path;
    bool m_busy = false;
};
