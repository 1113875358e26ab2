#include "core/AlxBlockPrefetch.h"

// The marks around the code of the block path. The plug-in's link puts the first before the
// functions that every block runs, the second between them and those that only a block that
// plays runs, the third after those (cmake/AlxBlockPath.order, by their sections' names). They
// are never called; each is a function of its own, so that no two share an address.
extern "C"
{
__attribute__ ((noipa, used)) void alxBlockCodeStart() { asm volatile ("nop"); }
__attribute__ ((noipa, used)) void alxPlayingBlockCodeStart() { asm volatile ("nop; nop"); }
__attribute__ ((noipa, used)) void alxPlayingBlockCodeEnd() { asm volatile ("nop; nop; nop"); }
}

AlxBlockPrefetch::Code AlxBlockPrefetch::blockPathCode() noexcept
{
    return codeBetween (reinterpret_cast<const void*> (&alxBlockCodeStart),
                        reinterpret_cast<const void*> (&alxPlayingBlockCodeStart),
                        reinterpret_cast<const void*> (&alxPlayingBlockCodeEnd));
}
