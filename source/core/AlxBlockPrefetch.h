#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

/*  What a block reads, asked of the memory all at once when the block starts.

    A block that meets cold caches (a host runs other plug-ins between two of ours) otherwise
    waits for its objects one after the other: the root, then a module, then its pin, then the
    buffer behind the pin, each fetch waiting for the one before it. Asked for together, the
    fetches overlap. A prefetch changes nothing that a block computes, and an address that is no
    longer read costs only its fetch.

        message thread:  Ranges (what every block reads, what a playing block reads besides)
                         ──► publish
        audio thread:    fetch (playing?) ──► one prefetch per cache line of each range

    The lists are made when the block path is prepared: its modules, pins and buffers exist then
    and keep their places while it plays. Only what nearly every block of its kind reads belongs
    in them: each line costs every such block its fetch (a block with the transport stopped reads
    little, hence two lists), and fetches of lines on pages of their own (small heap objects, a
    line somewhere in a large table) were found to cost a cold block more than they save.
*/
class AlxBlockPrefetch
{
public:
    static constexpr int maxRanges = 32;
    static constexpr std::size_t lineBytes = 64;

    /** A list being made (message thread). */
    class Ranges
    {
    public:
        /** Every cache line of [start, start + bytes). A range that begins within or right after
            the one before (the pins made after their module, say) extends it. Null or empty
            ranges, and any beyond maxRanges, are left out.
        */
        void addLines (const void* start, std::size_t bytes) noexcept
        {
            if (start == nullptr || bytes == 0)
                return;

            const auto [first, end] = linesOf (start, bytes);

            if (numRanges > 0)
            {
                auto& last = ranges[numRanges - 1];
                const auto lastEnd = last.first + last.lines * lineBytes;

                if (first >= last.first && first <= lastEnd)
                {
                    if (end > lastEnd)
                        last.lines = (std::uint32_t) ((end - last.first) / lineBytes);

                    return;
                }
            }

            if (numRanges < maxRanges)
                ranges[numRanges++] = { first, (std::uint32_t) ((end - first) / lineBytes) };
        }

        int size() const noexcept { return numRanges; }

        /** The number of lines of all ranges (what a block asks for). */
        std::size_t getNumLines() const noexcept
        {
            std::size_t n = 0;

            for (int i = 0; i < numRanges; ++i)
                n += ranges[i].lines;

            return n;
        }

        /** Whether [start, start + bytes) lies in one range of the list. */
        bool covers (const void* start, std::size_t bytes) const noexcept
        {
            const auto [first, end] = linesOf (start, bytes);

            for (int i = 0; i < numRanges; ++i)
                if (first >= ranges[i].first && end <= ranges[i].first + ranges[i].lines * lineBytes)
                    return true;

            return false;
        }

    private:
        friend class AlxBlockPrefetch;

        struct Range
        {
            std::uintptr_t first = 0; // address of the first line
            std::uint32_t lines = 0;
        };

        /** The address of the line holding the first byte of [start, start + bytes) and the
            end of the line holding its last (bytes > 0).
        */
        static std::pair<std::uintptr_t, std::uintptr_t> linesOf (const void* start, std::size_t bytes) noexcept
        {
            constexpr auto mask = ~(std::uintptr_t) (lineBytes - 1);
            const auto from = reinterpret_cast<std::uintptr_t> (start);
            return { from & mask, ((from + bytes - 1) & mask) + lineBytes };
        }

        Range ranges[maxRanges];
        int numRanges = 0;
    };

    /** Message thread, while no block runs (preparation): the lists the next blocks fetch, what
        every block reads and what a block that plays reads besides (ranges of the second beyond
        the room the first leaves are left out).
    */
    void publish (const Ranges& everyBlock, const Ranges& playingBlock) noexcept
    {
        int n = 0;

        for (const auto* list : { &everyBlock, &playingBlock })
        {
            for (int i = 0; i < list->numRanges && n < maxRanges; ++i, ++n)
            {
                firstLines[n].store (reinterpret_cast<const char*> (list->ranges[i].first), std::memory_order_relaxed);
                numLines[n].store (list->ranges[i].lines, std::memory_order_relaxed);
            }

            if (list == &everyBlock)
                numEveryBlockRanges.store (n, std::memory_order_relaxed);
        }

        numRanges.store (n, std::memory_order_release);
    }

    /** Any thread: whether a block (playing or not) asks for every line of [start, start + bytes)
        (tests).
    */
    bool asksFor (const void* start, std::size_t bytes, bool playing) const noexcept
    {
        const int n = numRangesFor (playing);
        Ranges published;

        for (int i = 0; i < n; ++i)
            published.ranges[published.numRanges++] = { reinterpret_cast<std::uintptr_t> (firstLines[i].load (std::memory_order_relaxed)),
                                                         numLines[i].load (std::memory_order_relaxed) };

        return published.covers (start, bytes);
    }

    /** Message thread: empty lists (the block path is taken apart). */
    void clear() noexcept { numRanges.store (0, std::memory_order_release); }

    /** Audio thread, first thing in a block: asks for every line of the lists at once (of the
        first only, unless playing), waiting for none. Reads the lists, changes nothing.
    */
    void fetch (bool playing) const noexcept
    {
        const int n = numRangesFor (playing);

        for (int i = 0; i < n; ++i)
        {
            const char* line = firstLines[i].load (std::memory_order_relaxed);

            for (auto count = numLines[i].load (std::memory_order_relaxed); count > 0; --count, line += lineBytes)
                __builtin_prefetch (line, 0, 3);
        }
    }

private:
    int numRangesFor (bool playing) const noexcept
    {
        const int all = numRanges.load (std::memory_order_acquire);
        return playing ? all : std::min (all, numEveryBlockRanges.load (std::memory_order_relaxed));
    }

    std::atomic<int> numRanges { 0 }, numEveryBlockRanges { 0 };
    std::atomic<const char*> firstLines[maxRanges] {};
    std::atomic<std::uint32_t> numLines[maxRanges] {};
};
