/*
 * Checks how AlxBlockPrefetch lists and publishes memory to prefetch. Its Ranges list rounds each
 * added byte span out to 64-byte lines and joins it to the range before when the two touch or
 * overlap. It also drops null pointers and anything past maxRanges. A published pair of lists is
 * then asked for by a block according to whether it is playing, and by nothing after clear. Every
 * span is laid inside a static, 64-aligned Memory, so line counts do not depend on where the
 * test's data happens to sit.
 */
#include "core/AlxBlockPrefetch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
// Cache-line-aligned memory to lay ranges in.
struct alignas (64) Memory
{
    // 64 lines of 64 bytes; because of the alignment, offset 0 starts a line and offset 64 * k
    // starts line k.
    char bytes[64 * 64] {};
};

// One addLines call: a byte offset into Memory and a length.
struct Add
{
    int offset;
    int bytes;
};

TEST (AlxBlockPrefetch, RangesCoverTheLinesOfWhatWasAddedAndJoinWhatFollowsOn)
{
    const struct
    {
        const char* name;
        std::vector<Add> adds;
        int ranges;
        int lines;
    } cases[] = {
        { "one byte", { { 10, 1 } }, 1, 1 },
        { "across a line boundary", { { 60, 8 } }, 1, 2 },
        { "exactly one line", { { 64, 64 } }, 1, 1 },
        { "right after the one before", { { 0, 100 }, { 128, 64 } }, 1, 3 },
        { "within the one before", { { 0, 256 }, { 64, 10 } }, 1, 4 },
        { "overlapping its end", { { 0, 100 }, { 100, 100 } }, 1, 4 },
        { "after a gap", { { 0, 64 }, { 256, 64 } }, 2, 2 },
        { "before the one before", { { 256, 64 }, { 0, 64 } }, 2, 2 },
        { "empty", { { 0, 0 } }, 0, 0 },
    };

    static Memory memory;

    for (const auto& c : cases)
    {
        // A fresh list per case, so the cases cannot affect each other.
        AlxBlockPrefetch::Ranges list;

        for (const auto& add : c.adds)
            list.addLines (memory.bytes + add.offset, (std::size_t) add.bytes);

        EXPECT_EQ (list.size(), c.ranges) << c.name;
        EXPECT_EQ (list.getNumLines(), (std::size_t) c.lines) << c.name;

        // A zero-byte add is left out of the coverage check, since the empty case expects no range
        // at all.
        for (const auto& add : c.adds)
            EXPECT_TRUE (add.bytes == 0 || list.covers (memory.bytes + add.offset, (std::size_t) add.bytes)) << c.name;
    }
}

TEST (AlxBlockPrefetch, LeavesOutNullAndWhatIsBeyondItsRoom)
{
    static Memory memory;
    AlxBlockPrefetch::Ranges list;
    // The null add must leave no range behind, so size() afterwards counts only the loop's adds.
    list.addLines (nullptr, 64);

    // One byte on every second line, so no two adds in a row touch and each one would need a range
    // of its own; adds beyond maxRanges must be dropped.
    for (int i = 0; i < AlxBlockPrefetch::maxRanges + 5; ++i)
        list.addLines (memory.bytes + 128 * (i % 32), 1); // every other line: never joined

    EXPECT_EQ (list.size(), AlxBlockPrefetch::maxRanges);
    // Byte 64 is the line between two added lines, so it is covered only if a gap were wrongly
    // bridged.
    EXPECT_FALSE (list.covers (memory.bytes + 64, 1));
}

TEST (AlxBlockPrefetch, ABlockAsksForThePlayingListOnlyWhilePlayingAndForNothingOnceCleared)
{
    static Memory memory;
    AlxBlockPrefetch prefetch;
    AlxBlockPrefetch::Ranges everyBlock, playingBlock;
    everyBlock.addLines (memory.bytes, 100);
    playingBlock.addLines (memory.bytes + 1024, 300);

    EXPECT_FALSE (prefetch.asksFor (memory.bytes, 1, true)) << "nothing before the first publish";

    prefetch.publish (everyBlock, playingBlock);
    prefetch.fetch (false);
    // Both fetch calls are made before any asksFor check, so the asksFor results below hold after
    // a playing and a non-playing fetch alike.
    prefetch.fetch (true);

    EXPECT_TRUE (prefetch.asksFor (memory.bytes, 100, false));
    EXPECT_TRUE (prefetch.asksFor (memory.bytes, 100, true));
    // The playing list is asked for only when the third argument is true.
    EXPECT_FALSE (prefetch.asksFor (memory.bytes + 1024, 300, false));
    EXPECT_TRUE (prefetch.asksFor (memory.bytes + 1024, 300, true));
    EXPECT_FALSE (prefetch.asksFor (memory.bytes + 2048, 1, true));

    // After clear, even a playing fetch must ask for nothing that was published before.
    prefetch.clear();
    prefetch.fetch (true);
    EXPECT_FALSE (prefetch.asksFor (memory.bytes, 1, true));
}
} // namespace
