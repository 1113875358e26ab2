/*
 * Reads entries out of ZIP archives that stay in memory, without copying the archive bytes.
 * openZip wraps the bytes in a non-owning memory stream, and alxReadZipEntry inflates one entry in
 * bounded chunks, accepting it only when its length matches the directory record.
 * alxLoadZipDrawable and the AlxEmbeddedArchive methods build on these two, and each call opens a
 * fresh reader over the same data and size.
 */
#include "core/AlxArchive.h"

namespace
{
constexpr int readChunkSize = 16384;

/*  A ZIP reader over bytes that stay where they are; the reader owns only the stream. */
std::unique_ptr<juce::ZipFile> openZip (const void* data, size_t size)
{
    // An absent or empty archive gives no reader, so every caller treats it as unreadable.
    if (data == nullptr || size == 0)
        return {};

    return std::make_unique<juce::ZipFile> (new juce::MemoryInputStream (data, size, false), true);
}
} // namespace

//==============================================================================
bool alxReadZipEntry (juce::ZipFile& zip, int index, juce::MemoryBlock& result)
{
    // Cleared first so that every failure below leaves result empty.
    result.reset();

    const auto* entry = zip.getEntry (index);

    if (entry == nullptr)
        return false;

    const auto expectedSize = entry->uncompressedSize;
    std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (index));

    if (stream == nullptr)
        return false;

    // Read in chunks rather than through the stream's declared length, which a damaged directory
    // record can set to gigabytes; one byte more than declared is asked for, to notice an entry
    // that inflates to more than its record says.
    juce::int64 total = 0;

    {
        juce::MemoryOutputStream output (result, false);
        juce::HeapBlock<char> buffer (readChunkSize);

        for (;;)
        {
            // Each chunk asks for at most the bytes still owed plus one; with expectedSize 20000
            // and total 16384, wanted is 3617, and once total reaches 20001 wanted is 0 and the
            // loop stops.
            const auto wanted = (int) juce::jmin ((juce::int64) readChunkSize, expectedSize + 1 - total);

            if (wanted <= 0)
                break;

            const auto numRead = stream->read (buffer, wanted);

            if (numRead <= 0)
                break;

            output.write (buffer, (size_t) numRead);
            total += numRead;
        }
    }

    // An entry that stops short and one that inflates past its record both end here, returning
    // false with result emptied.
    if (total != expectedSize)
    {
        result.reset();
        return false;
    }

    return true;
}

std::unique_ptr<juce::Drawable> alxLoadZipDrawable (const void* archiveData, size_t archiveSize, const juce::String& entryName)
{
    juce::MemoryBlock content;

    {
        const auto zip = openZip (archiveData, archiveSize);

        if (zip == nullptr)
            return {};

        const auto index = zip->getIndexOfFileName (entryName, false);

        if (index < 0 || ! alxReadZipEntry (*zip, index, content))
            return {};
    }

    // An empty entry gives no drawable instead of handing zero bytes to the image parser.
    if (content.isEmpty())
        return {};

    return juce::Drawable::createFromImageData (content.getData(), content.getSize());
}

//==============================================================================
std::unique_ptr<juce::MemoryInputStream> AlxEmbeddedArchive::createInputStream() const
{
    // A null data pointer is replaced by the address of a static byte, so the stream is never
    // given null.
    static const char noBytes = 0;
    return std::make_unique<juce::MemoryInputStream> (data != nullptr ? data : &noBytes, size, false);
}

juce::StringArray AlxEmbeddedArchive::getEntryNames() const
{
    juce::StringArray names;

    if (const auto zip = openZip (data, size))
        for (int i = 0; i < zip->getNumEntries(); ++i)
            names.add (zip->getEntry (i)->filename);

    return names;
}

bool AlxEmbeddedArchive::readEntry (int index, juce::MemoryBlock& result) const
{
    result.reset();
    const auto zip = openZip (data, size);
    return zip != nullptr && alxReadZipEntry (*zip, index, result);
}

bool AlxEmbeddedArchive::readEntry (const juce::String& entryName, juce::MemoryBlock& result) const
{
    result.reset();
    const auto zip = openZip (data, size);
    // A name that is not found gives index -1, for which getEntry returns null, so the read fails.
    return zip != nullptr && alxReadZipEntry (*zip, zip->getIndexOfFileName (entryName, false), result);
}

std::unique_ptr<juce::Drawable> AlxEmbeddedArchive::loadDrawable (const juce::String& entryName) const
{
    return alxLoadZipDrawable (data, size, entryName);
}
