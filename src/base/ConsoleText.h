#pragma once

// The programs print UTF-8 lines ending in LF on standard output and error, the
// same bytes on every platform (a journal line on the screen is the one in the
// file). Windows' console shows them so once told, and its C runtime would turn
// LF into CR LF: prepare() sees to both, at the start of main. ConsoleText_posix.cpp,
// ConsoleText_windows.cpp.
namespace consoletext {

void prepare();

} // namespace consoletext
