#pragma once

class QProcess;

// The alarm command and everything it starts, as one thing to end. On Linux the
// command runs in a process group of its own and is a child subreaper: whatever it
// starts stays in its process tree even when it leaves the group (setsid) or its
// own parent ends (a double fork), so the end finds and kills all of it. On Windows
// it starts suspended in a job object of its own, which ends everything in it; the
// station's end ends them too. CommandProcesses_posix.cpp, _windows.cpp.
namespace commandprocesses {

// Set on the process before it starts.
void prepare(QProcess &process);

// Ends the command and every process it started that still runs; returns at once
// (Qt reaps the command, the command's own tree reaps what it started).
void endAll(QProcess &process);

} // namespace commandprocesses
