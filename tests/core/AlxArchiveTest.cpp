/*
 * Tests the reader of embedded ZIP archives against an archive the build makes. The tests check
 * that archive's bytes, read by index and by exact name, and load drawables. They cover empty and
 * foreign inputs, and tampered size fields, every truncation and every single inverted byte. They
 * finish by reading every embedded archive of the plug-in. Small helpers parse the little-endian
 * ZIP records directly. ExactBytes puts each damaged copy on the heap with nothing after it, so
 * that readEverything can drive all readers over it.
 */
#include "core/AlxArchive.h"

#include "AlxEmbeddedArchives.h"
#include "AlxTestArchives.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

/*  The test archive is made by the build from tests/data/testarchive with the entries
    lfo.svg, pattern.txt, empty.txt, broken.svg (deliberately not in name order).
*/

namespace
{
// Kept in the order the build stores the entries, so index i of the archive must be
// testEntries[i].
const std::vector<juce::String> testEntries { "lfo.svg", "pattern.txt", "empty.txt", "broken.svg" };

/** The content of tests/data/testarchive/pattern.txt: longer than one read, small when
    deflated.
*/
juce::String patternText()
{
    juce::String text;

    for (int i = 0; i < 2000; ++i)
        text << "line " << juce::String (i % 100).paddedLeft ('0', 2) << " of the pattern\n";

    return text;
}

/** A block's bytes (JUCE's own comparison of empty blocks passes a null pointer to memcmp). */
std::vector<juce::uint8> bytesOf (const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    // An empty block yields an empty vector without touching its data pointer.
    return block.isEmpty() ? std::vector<juce::uint8>() : std::vector<juce::uint8> (bytes, bytes + block.getSize());
}

juce::String asText (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize());
}

std::vector<juce::uint8> testArchiveBytes()
{
    const auto archive = AlxTestArchives::testarchive();
    const auto* bytes = static_cast<const juce::uint8*> (archive.getData());
    return { bytes, bytes + archive.getSize() };
}

juce::uint16 readShort (const std::vector<juce::uint8>& b, size_t at)
{
    // Little-endian: the bytes 0x50 0x4b read as 0x4b50.
    return (juce::uint16) (b.at (at) | (b.at (at + 1) << 8));
}

juce::uint32 readInt (const std::vector<juce::uint8>& b, size_t at)
{
    // Two little-endian shorts, low one first, make one 32-bit value.
    return (juce::uint32) readShort (b, at) | ((juce::uint32) readShort (b, at + 2) << 16);
}

void writeInt (std::vector<juce::uint8>& b, size_t at, juce::uint32 value)
{
    // Stores value little-endian, lowest byte first; at() throws instead of writing past the end.
    for (size_t i = 0; i < 4; ++i)
        b.at (at + i) = (juce::uint8) (value >> (8 * i));
}

/** Where the central directory record of entry index starts. */
size_t centralRecordOf (const std::vector<juce::uint8>& b, int index)
{
    // With no archive comment the end record is the last 22 bytes; offset 16 holds where the
    // central directory starts.
    const auto endRecord = b.size() - 22;
    EXPECT_EQ (readInt (b, endRecord), 0x06054b50u);
    auto at = (size_t) readInt (b, endRecord + 16);

    for (int i = 0; i < index; ++i)
        at += 46u + readShort (b, at + 28) + readShort (b, at + 30) + readShort (b, at + 32);

    return at;
}

/** Bytes on the heap with nothing after them, so that a sanitizer build catches any read past
    their end.
*/
struct ExactBytes
{
    // A zero count allocates nothing and keeps a null pointer, so a zero-length archive has no
    // bytes at all.
    explicit ExactBytes (const std::vector<juce::uint8>& source, size_t count)
        : data (count > 0 ? new juce::uint8[count] : nullptr), size (count)
    {
        if (count > 0)
            std::memcpy (data.get(), source.data(), count);
    }

    AlxEmbeddedArchive archive() const { return { "damaged", data.get(), size }; }

    std::unique_ptr<juce::uint8[]> data;
    size_t size;
};

/** Every reader over a (possibly damaged) archive; returns the entries that read successfully,
    by name.
*/
std::map<juce::String, std::vector<juce::uint8>> readEverything (const AlxEmbeddedArchive& archive)
{
    std::map<juce::String, std::vector<juce::uint8>> read;

    // The ZipFile takes ownership of the stream (true) and deletes it.
    juce::ZipFile zip (archive.createInputStream().release(), true);
    juce::MemoryBlock block;

    // Goes one index past the last entry, so each run also checks that an out-of-range read fails.
    for (int i = 0; i < zip.getNumEntries() + 1; ++i)
    {
        if (alxReadZipEntry (zip, i, block))
        {
            // A successful read must give exactly the uncompressed size the entry declares.
            EXPECT_EQ ((juce::int64) block.getSize(), zip.getEntry (i)->uncompressedSize);
            read.emplace (zip.getEntry (i)->filename, bytesOf (block));
        }
        else
        {
            // A failed read must leave the block empty, even after a successful read in an earlier
            // iteration.
            EXPECT_TRUE (block.isEmpty());
        }
    }

    return read;
}
} // namespace

//==============================================================================
TEST (AlxArchive, TheBuildStoresEachFileDeflatedUnderItsBareNameInTheListedOrder)
{
    const auto bytes = testArchiveBytes();
    const auto endRecord = bytes.size() - 22;

    ASSERT_GT (bytes.size(), 22u);
    ASSERT_EQ (readInt (bytes, endRecord), 0x06054b50u);
    // A zero comment length is what lets the end record sit at the last 22 bytes.
    EXPECT_EQ (readShort (bytes, endRecord + 20), 0) << "no archive comment";
    ASSERT_EQ (readShort (bytes, endRecord + 10), (juce::uint16) testEntries.size());

    for (int i = 0; i < (int) testEntries.size(); ++i)
    {
        SCOPED_TRACE (testEntries[(size_t) i]);
        const auto central = centralRecordOf (bytes, i);
        const auto nameLength = readShort (bytes, central + 28);
        const juce::String name (reinterpret_cast<const char*> (bytes.data() + central + 46), nameLength);

        ASSERT_EQ (readInt (bytes, central), 0x02014b50u);
        EXPECT_EQ (name, testEntries[(size_t) i]);
        EXPECT_EQ (readShort (bytes, central + 10), 8) << "deflate";
        EXPECT_EQ (readShort (bytes, central + 12), 0x6000) << "fixed time, 12:00:00";
        // The DOS date packs year minus 1980, month and day: (20 << 9) | (1 << 5) | 1 = 10273.
        EXPECT_EQ (readShort (bytes, central + 14), (20 << 9) | (1 << 5) | 1) << "fixed date, 2000-01-01";
        EXPECT_EQ (readShort (bytes, central + 30), 0) << "no extra field";
        EXPECT_EQ (readShort (bytes, central + 32), 0) << "no comment";

        // Offset 42 of a central record gives its local header. There, the method sits at 8, the
        // name length at 26 and the extra length at 28.
        const auto local = (size_t) readInt (bytes, central + 42);
        ASSERT_EQ (readInt (bytes, local), 0x04034b50u);
        EXPECT_EQ (readShort (bytes, local + 8), 8) << "deflate";
        EXPECT_EQ (readShort (bytes, local + 26), nameLength);
        EXPECT_EQ (readShort (bytes, local + 28), 0) << "no extra field";
    }

    const auto names = AlxTestArchives::testarchive().getEntryNames();
    // The names come back in stored order, not sorted.
    EXPECT_EQ (std::vector<juce::String> (names.begin(), names.end()), testEntries);
}

TEST (AlxArchive, ReadsEntriesByIndexAndByExactName)
{
    const auto archive = AlxTestArchives::testarchive();
    ASSERT_STREQ (archive.getName(), "testarchive");

    struct Case
    {
        juce::String name;
        bool found;
        juce::String content;
    };

    // Names match case-sensitively and without a folder prefix. broken.svg, a truncated SVG, still
    // reads as plain bytes.
    const Case cases[] = {
        { "pattern.txt", true, patternText() },
        { "empty.txt", true, {} },
        { "broken.svg", true, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" he" },
        { "Pattern.txt", false, {} },
        { "PATTERN.TXT", false, {} },
        { "testarchive/pattern.txt", false, {} },
        { "missing.txt", false, {} },
        { "", false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starts with five stale bytes, so a failed read and the empty entry must both clear the
        // block.
        juce::MemoryBlock block ("stale", 5);
        EXPECT_EQ (archive.readEntry (c.name, block), c.found);
        EXPECT_EQ (asText (block), c.content);
    }

    juce::MemoryBlock byIndex, byName;

    for (int i = 0; i < (int) testEntries.size(); ++i)
    {
        ASSERT_TRUE (archive.readEntry (i, byIndex));
        ASSERT_TRUE (archive.readEntry (testEntries[(size_t) i], byName));
        EXPECT_EQ (bytesOf (byIndex), bytesOf (byName)) << testEntries[(size_t) i];
    }

    EXPECT_FALSE (archive.readEntry (-1, byIndex));
    // Both -1 and the entry count fall outside the valid indices.
    EXPECT_FALSE (archive.readEntry ((int) testEntries.size(), byIndex));

    // Readers that open the archive themselves get a stream over the same bytes, not a copy.
    const auto stream = archive.createInputStream();
    // Equal data pointers show that the stream reads the archive's own memory.
    EXPECT_EQ (stream->getData(), archive.getData());
    EXPECT_EQ ((size_t) stream->getTotalLength(), archive.getSize());
}

TEST (AlxArchive, LoadsDrawablesOnlyFromEntriesOfThatExactNameHoldingAnImage)
{
    const auto archive = AlxTestArchives::testarchive();

    const auto icon = alxLoadZipDrawable (archive.getData(), archive.getSize(), "lfo.svg");
    ASSERT_NE (icon, nullptr);
    EXPECT_NE (dynamic_cast<juce::DrawableComposite*> (icon.get()), nullptr) << "an SVG becomes a vector drawable";
    EXPECT_FALSE (icon->getDrawableBounds().isEmpty());

    // Names differing in case, missing entries, the truncated SVG and entries that are not images
    // all give null.
    for (auto* name : { "Lfo.svg", "LFO.SVG", "missing.svg", "broken.svg", "pattern.txt", "empty.txt", "" })
        EXPECT_EQ (archive.loadDrawable (name), nullptr) << name;

    // A null pointer or a zero size gives null before anything is parsed.
    EXPECT_EQ (alxLoadZipDrawable (nullptr, 0, "lfo.svg"), nullptr);
    EXPECT_EQ (alxLoadZipDrawable (archive.getData(), 0, "lfo.svg"), nullptr);
}

TEST (AlxArchive, AnEmptyOrForeignArchiveHasNoEntries)
{
    const char notAnArchive[] = "This is plain text, not a ZIP archive; it is long enough to be searched.";

    // Covers a default archive, a null pointer with a nonzero size, a zero size over real bytes,
    // and bytes that are not a ZIP.
    const AlxEmbeddedArchive archives[] = {
        {},
        { "null", nullptr, 100 },
        { "zero", notAnArchive, 0 },
        { "text", notAnArchive, sizeof (notAnArchive) },
    };

    for (const auto& archive : archives)
    {
        SCOPED_TRACE (archive.getName());
        juce::MemoryBlock block ("stale", 5);

        EXPECT_TRUE (archive.getEntryNames().isEmpty());
        EXPECT_FALSE (archive.readEntry (0, block));
        EXPECT_TRUE (block.isEmpty());
        EXPECT_FALSE (archive.readEntry ("lfo.svg", block));
        EXPECT_EQ (archive.loadDrawable ("lfo.svg"), nullptr);
    }

    EXPECT_TRUE (AlxEmbeddedArchive().isEmpty());
    EXPECT_EQ (AlxEmbeddedArchive().createInputStream()->getTotalLength(), 0);
}

TEST (AlxArchive, AnEntryWhoseRecordGivesAnotherSizeIsNotRead)
{
    const auto original = testArchiveBytes();
    // Offset 24 of a central record is the uncompressed size; index 1 is pattern.txt.
    const auto sizeField = centralRecordOf (original, 1) + 24; // pattern.txt, uncompressed size

    // A huge size must not be trusted for an allocation; a small one must not cut the entry.
    for (const juce::uint32 declared : { 0xffffffffu, 0x7fffffffu, 100u, 0u })
    {
        SCOPED_TRACE (declared);
        auto bytes = original;
        writeInt (bytes, sizeField, declared);
        const ExactBytes damaged (bytes, bytes.size());

        juce::MemoryBlock block;
        EXPECT_FALSE (damaged.archive().readEntry ("pattern.txt", block));
        EXPECT_TRUE (block.isEmpty());
        EXPECT_TRUE (damaged.archive().readEntry ("lfo.svg", block)) << "the other entries stay readable";
    }
}

TEST (AlxArchive, ADamagedArchiveIsReadWithoutCrashingOrLeavingItsBytes)
{
    const auto original = testArchiveBytes();
    const auto intact = readEverything (AlxTestArchives::testarchive());
    ASSERT_EQ (intact.size(), testEntries.size());

    // Cut short anywhere: nothing crashes, and whatever is still read under a known name is the
    // entry's true content.
    for (size_t length = 0; length < original.size(); ++length)
    {
        const ExactBytes damaged (original, length);

        for (const auto& [name, content] : readEverything (damaged.archive()))
        {
            // A damaged directory can yield names that are not in the archive; only known names
            // are compared.
            if (intact.count (name) > 0)
            {
                EXPECT_EQ (content, intact.at (name)) << name << ", cut at " << (int) length;
            }
        }

        // The results are ignored: these calls only have to return.
        damaged.archive().getEntryNames();
        damaged.archive().loadDrawable ("lfo.svg");
    }

    // Any one byte inverted: nothing crashes (a sanitizer build also catches stray reads).
    for (size_t at = 0; at < original.size(); ++at)
    {
        auto bytes = original;
        // Inverting with 0xff changes every bit of the byte at that position.
        bytes[at] ^= 0xff;
        const ExactBytes damaged (bytes, bytes.size());

        readEverything (damaged.archive());
        damaged.archive().loadDrawable ("lfo.svg");
    }
}

TEST (AlxArchive, EveryArchiveOfThePlugInReadsCompletely)
{
    // Each embedded archive must list at least one entry, and every listed entry must read.
    for (const auto& archive : AlxEmbeddedArchives::getAll())
    {
        SCOPED_TRACE (archive.getName());
        const auto names = archive.getEntryNames();
        EXPECT_FALSE (names.isEmpty());

        juce::MemoryBlock block;

        for (int i = 0; i < names.size(); ++i)
            EXPECT_TRUE (archive.readEntry (i, block)) << names[i];
    }
}
