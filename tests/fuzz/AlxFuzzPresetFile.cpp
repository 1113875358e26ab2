/*  Fuzz target: the program and bank file readers (.fxp, .fxb, the factory bank's container).

    The input is a whole file; the chunk found in it never takes more bytes than the file holds
    and goes through the same parser as a host chunk.
*/

#include "core/AlxPresetFile.h"
#include "core/AlxStateChunk.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes (data, data + size);

    for (bool bank : { false, true })
    {
        juce::MemoryBlock chunk;

        if (! alxExtractChunk (bytes.data(), bytes.size(), bank, chunk))
            continue;

        const auto header = (size_t) (bank ? bankFileHeaderSize : programFileHeaderSize);

        if (chunk.getSize() > size - header + 1)
            std::abort();

        alxParseStateChunk (chunk.getData(), (int) chunk.getSize());
    }

    return 0;
}
