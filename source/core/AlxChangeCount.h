#pragma once

#include "core/AlxBlockPathData.h"

#include <atomic>
#include <cstdint>

/*  A count of every change that a block's snapshot of parameters could miss: a parameter's value,
    a link parameter's target (a program change), a modulation partner, a domain's list of values.
    Each change advances it after it is made.

    A module on the audio thread reads its parameters once, remembers the count it read before
    them, and reuses what it read while the count stays the same: one read of one number instead
    of a walk over the parameters, links, domains and values, whose objects lie scattered over the
    heap. The count is shared by every instance in the process; a change in another instance only
    costs a fresh read.
*/
class AlxChangeCount
{
public:
    /** Any thread, after the change is made. */
    static void advance() noexcept { count.fetch_add (1, std::memory_order_acq_rel); }

    /** Any thread: the count now; read it before reading what it covers. */
    static std::uint64_t now() noexcept { return count.load (std::memory_order_acquire); }

    /** A count that now() never returns: a snapshot taken at it is never current. */
    static constexpr std::uint64_t never = ~(std::uint64_t) 0;

private:
    ALX_BLOCK_PATH_DATA inline static std::atomic<std::uint64_t> count { 0 };
};

/** The change count at which a module last read what a block needs of its parameters. A module
    that gives up reading half-way (a lock it would not wait for) does not call taken(), so the
    next block reads again.

        std::uint64_t count;

        if (age.needsReading (count))
        {
            ... read the parameters ...
            age.taken (count);
        }
*/
class AlxSnapshotAge
{
public:
    /** Audio thread: false while what was read at the last taken() still holds; otherwise true,
        with count set to the count to pass to taken().
    */
    bool needsReading (std::uint64_t& count) const noexcept
    {
        count = AlxChangeCount::now();
        return count != takenAt;
    }

    /** Audio thread: everything was read, starting at count. */
    void taken (std::uint64_t count) noexcept { takenAt = count; }

    /** Audio thread: true when what was read at the last taken() holds now. */
    bool isCurrent() const noexcept { return takenAt == AlxChangeCount::now(); }

    /** Host's thread, outside blocks (callback lock held): the next block reads afresh. */
    void forget() noexcept { takenAt = AlxChangeCount::never; }

private:
    std::uint64_t takenAt = AlxChangeCount::never;
};
