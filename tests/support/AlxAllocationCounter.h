#pragma once

#include <string>
#include <vector>

/*  Heap allocations counted per thread, for tests of the audio thread.

    The unit-test binary replaces the global operator new and delete (every form) and, outside the
    sanitizer builds, malloc and its relatives; under AddressSanitizer or ThreadSanitizer the
    sanitizer's own allocator reports malloc and its relatives through its allocation hook. JUCE's
    containers allocate with malloc, the standard library with operator new: both are seen, each
    allocation once, whatever the build type. ThreadSanitizer's hook does not report the C
    library's aligned forms (posix_memalign, aligned_alloc, memalign, valloc) called directly.

    Counting is off on every thread until an AllocationCounter is made on it:

        std::thread audio ([&]
        {
            alxtest::AllocationCounter counter (4);   // keep the stacks of the first four
            for (...) processBlock (...);
            report = counter.stop();                  // counting off; the report may allocate
        });

    Nothing that the counter does while counting allocates: the stacks of offending allocations
    are kept as raw frames in fixed per-thread storage (one per distinct stack, with a count) and
    named only by stop().
*/
namespace alxtest
{
/** What one counting scope saw. */
struct AllocationReport
{
    /** Allocations (malloc, calloc, realloc, the aligned forms, operator new) made while counting. */
    long long count = 0;

    /** One place that allocated: its symbolised stack, innermost frame first, and how often
        allocations came from exactly this stack.
    */
    struct Site
    {
        std::vector<std::string> stack;
        long long count = 0;
    };

    /** The first few distinct places that allocated, in the order they were first seen. */
    std::vector<Site> sites;

    /** The count, then each site without the counter's own frames (at most framesPerSite frames),
        for a failure message.
    */
    std::string describe (int framesPerSite = 16) const;
};

/** Counts the allocations of the thread it is made on, from construction until stop() (or its
    destruction). One counter per thread at a time; counters do not nest.
*/
class AllocationCounter
{
public:
    /** Starts counting on this thread; keeps the stacks of up to stacksToKeep distinct places
        that allocate (at most maxStacks).
    */
    explicit AllocationCounter (int stacksToKeep = 0);
    ~AllocationCounter();

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    /** The constructing thread: stops counting and returns what was seen. Later calls return the
        same report.
    */
    AllocationReport stop();

    /** The constructing thread: the allocations counted so far. Allocates nothing. */
    long long getCount() const;

    static constexpr int maxStacks = 8;

private:
    bool stopped = false;
    AllocationReport report;
};

/** Any thread. False when the binary could not install its counting (counts would read 0). */
bool allocationCountingWorks();
} // namespace alxtest
