#pragma once

#include <QString>
#include <QStringList>

// The ordered lines of the current test. The window's editable text control holds
// them (an operator's edit is part of the log); tests use the plain list below.
class ResultsLog {
public:
    virtual ~ResultsLog() = default;
    virtual QStringList lines() const = 0;
    virtual qsizetype lineCount() const = 0;
    virtual void clear() = 0;
    virtual void append(const QString &line) = 0;
    virtual void setLines(const QStringList &lines) = 0;
    virtual QString lastLine() const = 0; // the log is not empty
    virtual void removeLast() = 0; // the log is not empty
    // Counts every change but lines appended at the end: while it stays, the lines
    // read before are still the log's first lines.
    virtual quint64 rewriteCount() const = 0;
};

class LineListLog : public ResultsLog {
public:
    QStringList lines() const override { return m_lines; }
    qsizetype lineCount() const override { return m_lines.size(); }
    void clear() override
    {
        m_lines.clear();
        ++m_rewrites;
    }
    void append(const QString &line) override { m_lines.append(line); }
    void setLines(const QStringList &lines) override
    {
        m_lines = lines;
        ++m_rewrites;
    }
    QString lastLine() const override { return m_lines.constLast(); }
    void removeLast() override
    {
        m_lines.removeLast();
        ++m_rewrites;
    }
    quint64 rewriteCount() const override { return m_rewrites; }

private:
    QStringList m_lines;
    quint64 m_rewrites = 0;
};
