#pragma once

// A pipe of C runtime descriptors, blocking both ways: [0] to read, [1] to write.
// Pipe_posix.cpp, Pipe_windows.cpp.
bool openPipe(int ends[2]);
