/*
 * Hands out cache-line-aligned memory by moving a pointer forward through large page-aligned
 * chunks, and takes it back by counting the live objects in each chunk. allocate rounds each size
 * up to 64 bytes and carves it from the last chunk, starting a new chunk when the rest does not
 * fit. release finds the chunk that holds a pointer; when that chunk's count reaches zero it
 * either rewinds it (if it is the last chunk) or frees it. allocate, release and getNumChunks all
 * work on one process-wide arena under its mutex, while large requests go to the aligned general
 * heap.
 */
#include "core/AlxModuleArena.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

namespace
{
#if defined(__SANITIZE_ADDRESS__)
constexpr bool arenaInUse = false;
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
constexpr bool arenaInUse = false;
 #else
constexpr bool arenaInUse = true;
 #endif
#else
constexpr bool arenaInUse = true;
#endif

// Every size is rounded up to this, so each object in a page-aligned chunk starts on a 64-byte
// boundary.
constexpr std::size_t lineSize = 64;
constexpr std::size_t pageSize = 4096;

struct Chunk
{
    char* begin = nullptr;
    char* next = nullptr;
    // The number of objects handed out from this chunk and not yet released; next moves back to
    // begin only when this reaches zero.
    std::size_t live = 0;

    // Tests by address range alone, so a pointer into the unused tail of the chunk also counts as
    // held.
    bool holds (const void* object) const noexcept
    {
        const auto* p = static_cast<const char*> (object);
        return p >= begin && p < begin + AlxModuleArena::chunkSize;
    }
};

struct Arena
{
    std::mutex lock;
    std::vector<Chunk> chunks; // the last one is the one being filled
};

/** Made once and never destroyed: modules may be deleted during the process's own end. */
Arena& arena()
{
    static auto* instance = new Arena();
    return *instance;
}

std::size_t roundUp (std::size_t size, std::size_t to) noexcept
{
    // Example: size 100 with to 64 gives (163 / 64) * 64 = 128.
    return (size + to - 1) / to * to;
}
} // namespace

void* AlxModuleArena::allocate (std::size_t size)
{
    // Zero becomes 1 so that each call gets its own 64-byte slot; 100 becomes 128.
    size = roundUp (std::max<std::size_t> (size, 1), lineSize);

    // More than a quarter of a chunk (65536 bytes) goes to the heap, so a chunk abandoned for lack
    // of room loses less than that at its end.
    if (! arenaInUse || size > chunkSize / 4)
        return ::operator new (size, std::align_val_t (lineSize));

    auto& a = arena();
    const std::lock_guard<std::mutex> sl (a.lock);

    // A new chunk starts when there is none or when the request would pass the end of the last
    // one; the old chunk's tail stays unused, and the chunk is kept until its live count reaches
    // zero.
    if (a.chunks.empty() || a.chunks.back().next + size > a.chunks.back().begin + chunkSize)
    {
        a.chunks.reserve (a.chunks.size() + 1); // so that a failure leaves the list as it was
        auto* memory = static_cast<char*> (::operator new (chunkSize, std::align_val_t (pageSize)));
        a.chunks.push_back ({ memory, memory, 0 });
    }

    auto& chunk = a.chunks.back();
    void* object = chunk.next;
    chunk.next += size;
    ++chunk.live;
    return object;
}

void AlxModuleArena::release (void* object) noexcept
{
    if (object == nullptr)
        return;

    if (arenaInUse)
    {
        auto& a = arena();
        const std::lock_guard<std::mutex> sl (a.lock);
        auto chunk = std::find_if (a.chunks.begin(), a.chunks.end(), [object] (const Chunk& c) { return c.holds (object); });

        if (chunk != a.chunks.end())
        {
            if (--chunk->live == 0)
            {
                if (chunk + 1 == a.chunks.end())
                {
                    chunk->next = chunk->begin; // the chunk being filled starts again
                }
                else
                {
                    ::operator delete (chunk->begin, std::align_val_t (pageSize));
                    a.chunks.erase (chunk);
                }
            }

            return;
        }
    }

    ::operator delete (object, std::align_val_t (lineSize));
}

std::size_t AlxModuleArena::getNumChunks() noexcept
{
    auto& a = arena();
    const std::lock_guard<std::mutex> sl (a.lock);
    return a.chunks.size();
}
