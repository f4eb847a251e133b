#include "SocketWait.h"

#include <winsock2.h>

namespace socketwait {

bool ready(int socket, bool writing, int ms, bool *failed)
{
    WSAPOLLFD entry{};
    entry.fd = SOCKET(socket);
    entry.events = writing ? POLLWRNORM : POLLRDNORM;
    const int result = WSAPoll(&entry, 1, ms);
    *failed = result < 0;
    return result > 0;
}

} // namespace socketwait
