#include "SocketWait.h"

#include <cerrno>
#include <poll.h>

namespace socketwait {

bool ready(int socket, bool writing, int ms, bool *failed)
{
    pollfd entry{};
    entry.fd = socket;
    entry.events = writing ? POLLOUT : POLLIN;
    const int result = ::poll(&entry, 1, ms);
    *failed = result < 0 && errno != EINTR;
    return result > 0;
}

} // namespace socketwait
