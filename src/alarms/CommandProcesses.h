#pragma once

class QProcess;

// The alarm command and everything it starts, as one thing to end. On Linux the
// command runs in a process group of its own and is a child subreaper: whatever it
// starts stays in its process tree even when it leaves the group (setsid) or its
// own parent ends (a double fork), so the end finds and kills all of it. Elsewhere
// the process alone is killed (a Windows build puts the command in a job object).
namespace commandprocesses {

// Set on the process before it starts.
void prepare(QProcess &process);

// Ends the command and every process it started that still runs; returns at once
// (Qt reaps the command, the command's own tree reaps what it started).
void endAll(QProcess &process);

} // namespace commandprocesses
