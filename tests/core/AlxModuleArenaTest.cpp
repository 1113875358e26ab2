#include "core/AlxModuleArena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

TEST (AlxModuleArena, GivesAlignedRoomThatNoOtherObjectSharesAndReturnsEmptiedChunks)
{
    const auto chunksBefore = AlxModuleArena::getNumChunks();

    // Sizes of modules and pins, some larger than a quarter of a chunk; several chunks' worth.
    std::mt19937 random (7);
    std::vector<std::pair<unsigned char*, std::size_t>> objects;

    for (int i = 0; i < 4000; ++i)
    {
        const std::size_t size = i % 500 == 0 ? AlxModuleArena::chunkSize / 2 : 16 + random() % 7000;
        auto* object = static_cast<unsigned char*> (AlxModuleArena::allocate (size));
        ASSERT_EQ (reinterpret_cast<std::uintptr_t> (object) % 64, 0u) << "object " << i;
        std::memset (object, i & 0xff, size);
        objects.push_back ({ object, size });
    }

    for (size_t i = 0; i < objects.size(); ++i)
    {
        const auto [object, size] = objects[i];
        ASSERT_TRUE (std::all_of (object, object + size, [i] (unsigned char b) { return b == (i & 0xff); })) << "object " << i;
    }

    std::shuffle (objects.begin(), objects.end(), random);

    for (const auto& [object, size] : objects)
        AlxModuleArena::release (object);

    AlxModuleArena::release (nullptr);

    // The chunk being filled may stay; every other emptied chunk has gone back.
    EXPECT_LE (AlxModuleArena::getNumChunks(), std::max<std::size_t> (chunksBefore, 1));
}
