/*  Fuzz target: the state chunk parser, the one reader of every state from outside.

    Whatever the bytes, the parser must return without reading outside them, and what it
    accepts must be a tree no deeper than its limit that the writer can write again.
*/

#include "core/AlxStateChunk.h"

#include <cstdlib>
#include <vector>

namespace
{
int depthOf (const juce::XmlElement& root)
{
    int deepest = 0;
    std::vector<std::pair<const juce::XmlElement*, int>> stack { { &root, 1 } };

    while (! stack.empty())
    {
        const auto [element, depth] = stack.back();
        stack.pop_back();
        deepest = std::max (deepest, depth);

        for (auto* child : element->getChildIterator())
            stack.emplace_back (child, depth + 1);
    }

    return deepest;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) maxStateChunkBytes)
        return 0;

    // A copy of exactly the input's bytes, so that a read past them is caught.
    std::vector<uint8_t> bytes (data, data + size);
    const auto parsed = alxParseStateChunk (bytes.data(), (int) bytes.size());

    if (parsed == nullptr)
        return 0;

    // Text elements count one level more than the parser recursed.
    if (depthOf (*parsed) > maxStateChunkDepth + 1)
        std::abort();

    juce::MemoryBlock written;
    alxWriteStateChunk (*parsed, written);

    if (alxParseStateChunk (written.getData(), (int) written.getSize()) == nullptr)
        std::abort();

    return 0;
}
