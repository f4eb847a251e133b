#pragma once

// The wait on libpq's socket, where the platforms differ (poll, WSAPoll):
// SocketWait_posix.cpp, SocketWait_windows.cpp.
namespace socketwait {

// Whether the socket can be read (or written) within `ms`; false on a timeout, and
// also with *failed set when the wait itself failed.
bool ready(int socket, bool writing, int ms, bool *failed);

} // namespace socketwait
