#pragma once

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/*  Reading the ZIP archives compiled into the library.

    The archives are made by the build (resources/, cmake/AlxArchives.cmake) and held as constant
    bytes for the lifetime of the library; they are opened in memory with juce::ZipFile and never
    written. An archive set's generated header ("AlxEmbeddedArchives.h" for the plug-in) hands
    them out as AlxEmbeddedArchive values.

    Every reader here works on untrusted bytes: a damaged or empty archive gives nothing (an empty
    list, false, a null drawable), never a crash and never a read outside the bytes. An entry
    counts as read only when it inflates to exactly the size its directory record gives.

    All of it runs on any thread except the audio thread (it allocates).
*/

//==============================================================================
/*  One archive compiled into the library: its name and bytes. A small value; copies share the
    bytes, which are never freed. The default value is an empty archive with no entries.
*/
class AlxEmbeddedArchive
{
public:
    constexpr AlxEmbeddedArchive() noexcept = default;

    constexpr AlxEmbeddedArchive (const char* archiveName, const void* archiveData, size_t archiveSize) noexcept
        : name (archiveName), data (archiveData), size (archiveData != nullptr ? archiveSize : 0)
    {
    }

    /** Any thread. The name the build gave the archive ("" for the default value). */
    const char* getName() const noexcept { return name != nullptr ? name : ""; }
    /** Any thread. The archive's bytes and their number. */
    const void* getData() const noexcept { return data; }
    size_t getSize() const noexcept { return size; }
    bool isEmpty() const noexcept { return size == 0; }

    /** Any thread, not the audio thread. A stream over the archive's bytes (not copied), for
        readers that open the archive themselves with juce::ZipFile.
    */
    std::unique_ptr<juce::MemoryInputStream> createInputStream() const;

    /** Any thread, not the audio thread. The entries' names in archive order (the order of the
        central directory, not sorted).
    */
    juce::StringArray getEntryNames() const;

    /** Any thread, not the audio thread. Reads one entry, by its index in archive order or by
        its exact name (case counts; the first of that name), into result. False, with result
        empty, when the entry is missing or damaged.
    */
    bool readEntry (int index, juce::MemoryBlock& result) const;
    bool readEntry (const juce::String& entryName, juce::MemoryBlock& result) const;

    /** Like alxLoadZipDrawable on this archive. */
    std::unique_ptr<juce::Drawable> loadDrawable (const juce::String& entryName) const;

private:
    const char* name = nullptr;
    const void* data = nullptr;
    size_t size = 0;
};

//==============================================================================
/** Any thread, not the audio thread. Reads entry index of an open archive completely into
    result (replacing its content). False, with result empty, when there is no such entry or its
    data is damaged.
*/
bool alxReadZipEntry (juce::ZipFile& zip, int index, juce::MemoryBlock& result);

/** Any thread that may create drawables (normally the message thread). Opens the archive over
    the given bytes (not copied), finds the first entry named exactly entryName (case counts) and
    builds a drawable from it with JUCE's image-data loader: an SVG document becomes a vector
    drawable, a PNG, JPEG or GIF an image. Null when the archive, the entry or its content cannot
    be read.
*/
std::unique_ptr<juce::Drawable> alxLoadZipDrawable (const void* archiveData, size_t archiveSize, const juce::String& entryName);
