#include "Pipe.h"

#include <fcntl.h>
#include <io.h>

bool openPipe(int ends[2])
{
    // As small as a POSIX pipe's buffer is large, so that a writer blocks as soon.
    return ::_pipe(ends, 65536, _O_BINARY) == 0;
}
