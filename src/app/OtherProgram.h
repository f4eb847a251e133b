#pragma once

#include <QString>

// The station hands `--headless` to the program of its own that runs without a
// window. One implementation per platform: OtherProgram_posix.cpp, _windows.cpp.
namespace otherprogram {

// The running program's own file; empty where it cannot be told.
QString ownExecutable();

// Runs `program` with this process's arguments (argv[0] included) in place of this
// one: on POSIX by exec, so it returns only when that failed (with -1); on Windows,
// which has no exec, as a child with the same console and handles that ends when
// this process does, whose exit code it returns (-1 when it could not start).
int runInstead(const QString &program, char *argv[]);

} // namespace otherprogram
