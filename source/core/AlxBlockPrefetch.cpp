#include "core/AlxBlockPrefetch.h"

// The marks around the code of the block path. The plug-in's link puts the first before the
// functions that blocks run and the second after those that a block playing a pattern runs
// (cmake/AlxBlockPath.order, by their sections' names). They are never called; each is a function
// of its own, so that the two never share an address.
extern "C"
{
__attribute__ ((noipa, used)) void alxBlockCodeStart() { asm volatile ("nop"); }
__attribute__ ((noipa, used)) void alxBlockCodeEnd() { asm volatile ("nop; nop"); }
}

AlxBlockPrefetch::Code AlxBlockPrefetch::blockPathCode() noexcept
{
    return codeBetween (reinterpret_cast<const void*> (&alxBlockCodeStart),
                        reinterpret_cast<const void*> (&alxBlockCodeEnd));
}
