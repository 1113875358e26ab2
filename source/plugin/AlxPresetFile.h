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

/** The chunk of a program or bank file held in memory. False when the magics do not match or the
    data is shorter than the header. A chunk cut short keeps only the bytes present, followed by a
    NUL byte, so it parses as the text it holds.
*/
bool alxExtractChunk (const void* fileData, size_t fileSize, bool bank, juce::MemoryBlock& chunk);

/** Writes the bytes to a temporary file beside the target and moves it over the target only when
    every write succeeded; the old file stays otherwise.
*/
bool alxWriteFileSafely (const juce::File& file, const juce::MemoryBlock& data);

/** Reads the whole file (at most maxBytes). False when it cannot be read completely. */
bool alxReadWholeFile (const juce::File& file, juce::MemoryBlock& data, juce::int64 maxBytes);

/** Message thread. The four file operations of the root, around the chunk. */
bool alxWriteBankFile (const juce::File& file, const juce::MemoryBlock& chunk, juce::int32 pluginId, int numPrograms);
bool alxReadBankFile (const juce::File& file, juce::MemoryBlock& chunk);
bool alxWriteProgramFile (const juce::File& file, const juce::MemoryBlock& chunk, juce::int32 pluginId, int numPrograms, const juce::String& name);
bool alxReadProgramFile (const juce::File& file, juce::MemoryBlock& chunk);
