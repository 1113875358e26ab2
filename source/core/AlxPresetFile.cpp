/*
 * Builds and parses program and bank preset files as byte blocks. buildHeader writes the shared
 * big-endian header and copies the chunk after it, and the program builder then fills in the name
 * field. alxExtractChunk checks the magics and copies out at most the bytes present. Writes go
 * through a temporary file that replaces the target only once every byte is on disk, and reads
 * stop at a size cap; the four public wrappers pair a builder or extractor with one of these
 * helpers.
 */
#include "core/AlxPresetFile.h"

#include "core/AlxStateChunk.h"

#include <cstring>
#include <limits>

namespace
{
void putBigEndian (juce::MemoryBlock& block, size_t offset, juce::uint32 value)
{
    // The caller must have sized the block to hold offset + 4 bytes; no bound is checked here.
    auto* d = static_cast<juce::uint8*> (block.getData()) + offset;
    d[0] = (juce::uint8) (value >> 24);
    d[1] = (juce::uint8) (value >> 16);
    d[2] = (juce::uint8) (value >> 8);
    d[3] = (juce::uint8) value;
}

juce::uint32 getBigEndian (const juce::uint8* d)
{
    return ((juce::uint32) d[0] << 24) | ((juce::uint32) d[1] << 16) | ((juce::uint32) d[2] << 8) | (juce::uint32) d[3];
}

void putMagic (juce::MemoryBlock& block, size_t offset, const char* magic)
{
    std::memcpy (static_cast<char*> (block.getData()) + offset, magic, 4);
}

void buildHeader (juce::MemoryBlock& file, const juce::MemoryBlock& chunk, int headerSize, const char* typeMagic,
                  juce::int32 pluginId, juce::uint32 countField)
{
    const auto n = chunk.getSize();
    file.setSize ((size_t) headerSize + n, true);
    // Zeroing leaves every field not written below at zero, such as the bank file's 128 reserved
    // bytes.
    file.fillWith (0);

    putMagic (file, 0, "CcnK");
    // The size field counts every byte after itself: a 100-byte chunk in a program file gives 100
    // + 60 - 8 = 152.
    putBigEndian (file, 4, (juce::uint32) (n + (size_t) headerSize - 8));
    putMagic (file, 8, typeMagic);
    putBigEndian (file, 12, 1);
    putBigEndian (file, 16, (juce::uint32) pluginId);
    putBigEndian (file, 20, 1);
    putBigEndian (file, 24, countField);
    // The chunk size occupies the last four header bytes: offset 56 for a program file, 156 for a
    // bank file.
    putBigEndian (file, (size_t) headerSize - 4, (juce::uint32) n);

    if (n > 0)
        std::memcpy (static_cast<char*> (file.getData()) + headerSize, chunk.getData(), n);
}
} // namespace

void alxBuildProgramFile (const juce::MemoryBlock& chunk, juce::MemoryBlock& file, juce::int32 pluginId, const juce::String& name)
{
    buildHeader (file, chunk, programFileHeaderSize, "FPCh", pluginId, 1);

    auto* d = static_cast<char*> (file.getData());
    const auto bytes = name.toRawUTF8();
    const auto length = (int) name.getNumBytesAsUTF8();

    // The name field spans offsets 28 to 55; "Pad" becomes those three bytes followed by 25
    // blanks, and any name bytes past 28 are dropped.
    for (int i = 0; i < 28; ++i)
        d[28 + i] = i < length ? bytes[i] : ' ';
}

void alxBuildBankFile (const juce::MemoryBlock& chunk, juce::MemoryBlock& file, juce::int32 pluginId)
{
    buildHeader (file, chunk, bankFileHeaderSize, "FBCh", pluginId, 8);
}

bool alxExtractChunk (const void* fileData, size_t fileSize, bool bank, juce::MemoryBlock& chunk)
{
    // The block is emptied first, so every false return leaves the caller with an empty chunk.
    chunk.reset();

    const size_t headerSize = bank ? (size_t) bankFileHeaderSize : (size_t) programFileHeaderSize;
    auto* d = static_cast<const juce::uint8*> (fileData);

    // Only the magics at offsets 0 and 8 are checked; the size and version fields before the chunk
    // size are not read.
    if (d == nullptr || fileSize < headerSize
        || std::memcmp (d, "CcnK", 4) != 0
        || std::memcmp (d + 8, bank ? "FBCh" : "FPCh", 4) != 0)
        return false;

    const auto declared = getBigEndian (d + headerSize - 4);

    // The size is a signed 32-bit field: a negative one is damage, not a length.
    if (declared > (juce::uint32) std::numeric_limits<juce::int32>::max())
        return false;

    // A declared size larger than the data is cut to what follows the header: 0x7FFFFFFF in a
    // 200-byte bank file yields 40 bytes.
    const auto present = juce::jmin ((size_t) declared, fileSize - headerSize);

    // Never allocate more than the bytes present, plus the terminating NUL of the text.
    chunk.setSize (present + 1, true);
    if (present > 0)
        std::memcpy (chunk.getData(), d + headerSize, present);

    return true;
}

bool alxWriteFileSafely (const juce::File& file, const juce::MemoryBlock& data)
{
    if (file.isDirectory())
        return false;

    // The temporary file is removed when this object is destroyed without being moved, so every
    // early return leaves the target untouched.
    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);

    {
        // The stream is scoped so it is closed before the size on disk is checked and the file is
        // moved.
        juce::FileOutputStream out (temp.getFile());

        if (! out.openedOk() || ! out.write (data.getData(), data.getSize()))
            return false;

        // Flushing before the status check makes errors from the buffered data show up in the
        // status.
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // JUCE's stream does not report a short write of its buffer (a full disk, a size limit):
    // the file on disk must hold every byte before it replaces the user's file.
    if (temp.getFile().getSize() != (juce::int64) data.getSize())
        return false;

    return temp.overwriteTargetFileWithTemporary();
}

bool alxReadWholeFile (const juce::File& file, juce::MemoryBlock& data, juce::int64 maxBytes)
{
    data.reset();

    if (! file.existsAsFile())
        return false;

    const auto size = file.getSize();

    // A size above the cap is refused before anything is opened or allocated.
    if (size < 0 || size > maxBytes)
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    // Never more than the size found above: a device or a file that grows is not read on and on.
    return in.readIntoMemoryBlock (data, (ssize_t) size) == (size_t) size;
}

bool alxWriteBankFile (const juce::File& file, const juce::MemoryBlock& chunk, juce::int32 pluginId)
{
    juce::MemoryBlock bytes;
    alxBuildBankFile (chunk, bytes, pluginId);
    return alxWriteFileSafely (file, bytes);
}

bool alxWriteProgramFile (const juce::File& file, const juce::MemoryBlock& chunk, juce::int32 pluginId, const juce::String& name)
{
    juce::MemoryBlock bytes;
    alxBuildProgramFile (chunk, bytes, pluginId, name);
    return alxWriteFileSafely (file, bytes);
}

bool alxReadBankFile (const juce::File& file, juce::MemoryBlock& chunk)
{
    juce::MemoryBlock bytes;
    // The cap is the largest chunk plus this kind's header, so an oversized file fails before the
    // header is even checked.
    return alxReadWholeFile (file, bytes, (juce::int64) maxStateChunkBytes + bankFileHeaderSize)
           && alxExtractChunk (bytes.getData(), bytes.getSize(), true, chunk);
}

bool alxReadProgramFile (const juce::File& file, juce::MemoryBlock& chunk)
{
    juce::MemoryBlock bytes;
    return alxReadWholeFile (file, bytes, (juce::int64) maxStateChunkBytes + programFileHeaderSize)
           && alxExtractChunk (bytes.getData(), bytes.getSize(), false, chunk);
}
