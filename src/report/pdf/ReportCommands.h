#pragma once

#include "report/ReportOptions.h"

#include <QTextStream>

// station-report's commands, each the whole of one run once its options are read.
// Every failure is one line on `err`; the result is the program's exit code.
namespace reportcommand {

enum ExitCode { Success = 0, Failed = 1, BadOptions = 2 };

// A results file to the CSV, the JSON and the PDF asked for.
int exportResultsFile(const ReportOptions &options, QTextStream &err);
// --list: the store's tests, with their rate and verdict by the station's analysis.
int listStoredTests(const ReportOptions &options, QTextStream &out, QTextStream &err);
// --test: one stored test to the files asked for, as a results file would give them.
int exportStoredTest(const ReportOptions &options, QTextStream &err);

// One line on `err`, its line breaks made blanks.
void printError(QTextStream &err, const QString &text);

} // namespace reportcommand
