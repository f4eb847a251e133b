#pragma once

#include <QStringList>

// The program's arguments after its name, before any QCoreApplication exists: on
// POSIX argv in the locale's encoding, on Windows the command line as Windows keeps
// it (UTF-16), so that a folder named in Cyrillic arrives whatever the ANSI code page.
// ProgramArguments_posix.cpp, ProgramArguments_windows.cpp.
QStringList programArguments(int argc, char *argv[]);
