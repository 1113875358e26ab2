#pragma once

#include <unistd.h>

/** Message thread: reads a non-blocking pipe that wakes the message loop (a quit signal, another
    start of the application) until it is empty. True when anything was in it.
*/
inline bool alxEmptyWakePipe (int descriptor)
{
    char bytes[64];
    bool woken = false;

    while (::read (descriptor, bytes, sizeof (bytes)) > 0)
        woken = true;

    return woken;
}
