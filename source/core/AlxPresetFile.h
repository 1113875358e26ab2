#pragma once

#include <juce_core/juce_core.h>

/*  Program (.fxp) and bank (.fxb) files: a fixed big-endian header followed by the state chunk.

        program file  "CcnK", size n+52, "FPCh", 1, plug-in ID, 1, 1, name (28 bytes, blank
                      padded), chunk size n at offset 56, chunk at 60
        bank file     "CcnK", size n+152, "FBCh", 1, plug-in ID, 1, 8, 128 zero bytes, chunk
                      size n at offset 156, chunk at 160

    Files come from outside: no read past the data, no allocation beyond the bytes present.
*/

constexpr int programFileHeaderSize = 60;
constexpr int bankFileHeaderSize = 160;

/** Fills the block with a program file around the chunk. */
void alxBuildProgramFile (const juce::MemoryBlock& chunk, juce::MemoryBlock& file, juce::int32 pluginId, const juce::String& name);

/** Fills the block with a bank file around the chunk. */
void alxBuildBankFile (const juce::MemoryBlock& chunk, juce::MemoryBlock& file, juce::int32 pluginId);

/** The chunk of a program or bank file held in memory. False when the magics do not match, the
    data is shorter than the header or the chunk size is negative. At most the bytes present are
    taken, followed by a NUL byte: a chunk cut short parses as the text it holds (and fails), and
    a size of 0xFFFFFFFF in a small file allocates nothing beyond the file.
*/
bool alxExtractChunk (const void* fileData, size_t fileSize, bool bank, juce::MemoryBlock& chunk);

/** Writes the bytes to a temporary file beside the target and moves it over the target only when
    every write succeeded; the old file stays otherwise.
*/
bool alxWriteFileSafely (const juce::File& file, const juce::MemoryBlock& data);

/** Reads the whole file (at most maxBytes). False when it cannot be read completely. */
bool alxReadWholeFile (const juce::File& file, juce::MemoryBlock& data, juce::int64 maxBytes);

/** Message thread. The halves of the root's four file operations around the chunk. A write is
    true only when the whole file replaced the old one; a read is true only when the file could
    be read completely (at most maxStateChunkBytes plus its header) and is a file of that kind.
*/
bool alxWriteBankFile (const juce::File& file, const juce::MemoryBlock& chunk, juce::int32 pluginId);
bool alxReadBankFile (const juce::File& file, juce::MemoryBlock& chunk);
bool alxWriteProgramFile (const juce::File& file, const juce::MemoryBlock& chunk, juce::int32 pluginId, const juce::String& name);
bool alxReadProgramFile (const juce::File& file, juce::MemoryBlock& chunk);
