#pragma once

#include <cstddef>

/*  Where modules and their pins live: side by side in a few large chunks of memory, instead of
    wherever the general heap has room at the moment each one is made (between the strings,
    parameters and lists made at the same time). A block runs through a dozen modules; side by
    side they share a few pages of memory, which a block that meets cold caches (a host runs
    other plug-ins between two of ours) fetches much sooner than a page per module.

        AlxModule::operator new ──► allocate ──► the current chunk, in the order of making
        AlxModule::operator delete ─► release ─► a chunk goes back when its last object goes

    Every thread that makes or deletes modules (the message thread, a host's loading thread),
    never the audio thread: both take a lock. Objects of more than a quarter of a chunk come from
    the general heap. Under AddressSanitizer everything does, so that it still watches over every
    module's lifetime.
*/
class AlxModuleArena
{
public:
    static constexpr std::size_t chunkSize = 256 * 1024;

    /** Room for an object of size bytes, aligned to a cache line. Throws std::bad_alloc. */
    static void* allocate (std::size_t size);

    /** Gives back what allocate gave (null is ignored). */
    static void release (void* object) noexcept;

    /** The number of chunks held (tests). */
    static std::size_t getNumChunks() noexcept;
};
