/*
 * Tests MIDI helpers, scanline painting and wide-string conversion. Event is a comparable,
 * printable view of one MidiBuffer entry. makeBuffer turns a list of these into a buffer and
 * eventsOf reads one back in buffer order, so each test compares whole event lists.
 * AlxMidiBufferWriter is checked against MidiBuffer::addEvent on random input.
 */
#include "core/AlxUtilities.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Event
{
    int position;
    // Held as ints rather than uint8 so that gtest failure output prints numbers, not characters.
    std::vector<int> bytes;

    bool operator== (const Event& other) const { return position == other.position && bytes == other.bytes; }
};

std::ostream& operator<< (std::ostream& out, const Event& e)
{
    // Prints "@position:" and then each byte in hex, so a mismatch shows status bytes readably.
    out << "@" << e.position << ":";

    for (auto b : e.bytes)
        out << " " << juce::String::toHexString (b);

    return out;
}

juce::MidiBuffer makeBuffer (const std::vector<Event>& events)
{
    juce::MidiBuffer buffer;

    for (const auto& e : events)
    {
        std::vector<juce::uint8> bytes (e.bytes.begin(), e.bytes.end());
        // addEvent takes uint8 bytes, so the int bytes are narrowed through a temporary copy.
        buffer.addEvent (bytes.data(), (int) bytes.size(), e.position);
    }

    return buffer;
}

std::vector<Event> eventsOf (const juce::MidiBuffer& buffer)
{
    std::vector<Event> events;

    for (const auto meta : buffer)
        events.push_back ({ meta.samplePosition, std::vector<int> (meta.data, meta.data + meta.numBytes) });

    return events;
}
} // namespace

//==============================================================================
TEST (AlxMidiBufferWriter, FillsTheBufferByteForByteAsAddEventDoes)
{
    // Runs of events mostly in time order with jumps back, over buffers that already hold
    // events; every kind of first byte, lengths short and long, positions equal and negative.
    juce::Random random (1907);

    // The fixed seed makes every round repeat exactly. The check compares raw buffer storage, so
    // any difference in how the writer orders or lays out events fails, not only in the events
    // themselves.
    for (int round = 0; round < 500; ++round)
    {
        juce::MidiBuffer expected, actual;

        // Puts zero to three note-ons at positions 0..63 into both buffers, so the writer starts
        // on a buffer that already holds events.
        for (int i = random.nextInt (4); --i >= 0;)
        {
            const juce::uint8 noteOn[] = { 0x91, (juce::uint8) random.nextInt (128), 100 };
            const int position = random.nextInt (64);
            expected.addEvent (noteOn, 3, position);
            actual.addEvent (noteOn, 3, position);
        }

        AlxMidiBufferWriter writer (actual);
        // The start position lies in -8..31, so negative positions are tried.
        int position = random.nextInt (40) - 8;

        for (int i = random.nextInt (24); --i >= 0;)
        {
            // Eight times in ten the position moves forward by 0..2, which gives many equal
            // positions. Otherwise it jumps back by up to 19.
            position += random.nextInt (10) < 8 ? random.nextInt (3) : -random.nextInt (20);

            juce::uint8 bytes[8];
            bytes[0] = (juce::uint8) random.nextInt (256);

            for (int b = 1; b < (int) sizeof (bytes); ++b)
                bytes[b] = (juce::uint8) (random.nextInt (8) == 0 ? 0xf7 : random.nextInt (128));

            // Lengths run from 0 to 8 inclusive, so empty events are written too.
            const int numBytes = random.nextInt ((int) sizeof (bytes) + 1);
            expected.addEvent (bytes, numBytes, position);
            writer.add (bytes, numBytes, position);
        }

        ASSERT_EQ (std::vector<juce::uint8> (actual.data.begin(), actual.data.end()),
                   std::vector<juce::uint8> (expected.data.begin(), expected.data.end()))
            << "round " << round;
    }
}

//==============================================================================
TEST (AlxAllNotesOffAllChannels, AddsAllNotesOffForChannelsOneToSixteenInOrderAtSampleZero)
{
    auto buffer = makeBuffer ({ { 5, { 0x90, 60, 100 } } });
    alxAllNotesOffAllChannels (buffer);

    std::vector<Event> expected;

    for (int channel = 0; channel < 16; ++channel)
        expected.push_back ({ 0, { 0xb0 + channel, 123, 0 } });

    // The pre-existing note at sample 5 stays after the sixteen new events at sample 0.
    expected.push_back ({ 5, { 0x90, 60, 100 } });
    EXPECT_EQ (eventsOf (buffer), expected);
}

TEST (AlxCopyChannelEvents, KeepsSystemMessagesAndTheChosenChannelBeforeTheBlockEnd)
{
    constexpr int numSamples = 64;

    const auto source = makeBuffer ({
        { 0, { 0x90, 60, 100 } },                 // channel 1: dropped
        { 1, { 0x91, 60, 100 } },                 // channel 2: kept
        { 2, { 0xf8 } },                          // timing clock: kept
        { 3, { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 } }, // sysex: kept
        { 4, { 0xb1, 7, 90 } },                   // channel 2 controller: kept
        { 5, { 0xe2, 0, 64 } },                   // channel 3: dropped
        { 6, { 0xf2, 0x10, 0x00 } },              // song position: kept
        { 7, { 0x9f, 60, 100 } },                 // channel 16: dropped
        { numSamples - 1, { 0x81, 60, 0 } },      // last sample of the block: kept
        { numSamples, { 0x91, 62, 100 } },        // at the block end: dropped
        { numSamples, { 0xf8 } },                 // system, at the block end: dropped
        { numSamples + 10, { 0xfa } },            // after the block: dropped
    });

    auto dest = makeBuffer ({ { 3, { 0xfc } } });
    // The channel argument is 1-based, so 2 selects status low nibble 1. Events at or past
    // numSamples are dropped even when they are system messages.
    alxCopyChannelEvents (source, dest, 2, numSamples);

    const std::vector<Event> expected {
        { 1, { 0x91, 60, 100 } },
        { 2, { 0xf8 } },
        { 3, { 0xfc } },
        { 3, { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 } },
        { 4, { 0xb1, 7, 90 } },
        { 6, { 0xf2, 0x10, 0x00 } },
        { numSamples - 1, { 0x81, 60, 0 } },
    };

    EXPECT_EQ (eventsOf (dest), expected);
}

TEST (AlxCopyChannelEvents, MatchesEachChannelByTheLowNibbleOfTheStatus)
{
    for (int channel = 1; channel <= 16; ++channel)
    {
        SCOPED_TRACE (channel);
        juce::MidiBuffer source;

        for (int c = 1; c <= 16; ++c)
            source.addEvent (juce::MidiMessage::noteOn (c, 60, (juce::uint8) 100), c);

        juce::MidiBuffer dest;
        alxCopyChannelEvents (source, dest, channel, 100);

        // For channel 5 this expects one event at sample 5 with status 0x94.
        const std::vector<Event> expected { { channel, { 0x90 + channel - 1, 60, 100 } } };
        EXPECT_EQ (eventsOf (dest), expected);
    }
}

TEST (AlxPaintScanlines, FillsWithTheBaseAndTintsEveryThirdRowFromTheTop)
{
    const auto base = juce::Colour (0xff202830);
    const auto tinted = base.overlaidWith (juce::Colour ((juce::uint8) 0xad, (juce::uint8) 0xd8, (juce::uint8) 0xe6, (juce::uint8) 43));
    // The tint must change the colour, or tinted and untinted rows could not be told apart.
    ASSERT_NE (tinted, base);

    struct Case
    {
        int width, height;
        std::vector<int> tintedRows;
    };

    // The image is 6 x 9; width and height are what the caller passes, the fill covers the clip.
    const Case cases[] = {
        { 6, 7, { 0, 3, 6 } },
        { 6, 9, { 0, 3, 6 } },
        { 6, 10, { 0, 3, 6 } },
        { 4, 1, { 0 } },
        { 6, 0, {} },
        { 6, -3, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        juce::Image image (juce::Image::ARGB, 6, 9, true);

        {
            juce::Graphics g (image);
            // The red fill shows up any pixel that alxPaintScanlines leaves unpainted.
            g.fillAll (juce::Colours::red);
            alxPaintScanlines (g, base, c.width, c.height);
        }

        for (int y = 0; y < image.getHeight(); ++y)
        {
            const auto rowTinted = std::find (c.tintedRows.begin(), c.tintedRows.end(), y) != c.tintedRows.end();

            for (int x = 0; x < image.getWidth(); ++x)
            {
                // Only the columns below the given width are tinted on a tinted row. Every other
                // pixel must be the plain base.
                const auto expected = rowTinted && x < c.width ? tinted : base;
                EXPECT_EQ (image.getPixelAt (x, y).getARGB(), expected.getARGB()) << "x " << x << ", y " << y;
            }
        }
    }
}

TEST (AlxToWString, GivesOneWideCharacterPerCodePoint)
{
    const auto text = juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9d\x84\x9e");
    const auto wide = alxToWString (text);

    std::vector<juce::juce_wchar> expected { 'G', 'r', 0xfc, 0xdf, 'e', ' ', 0x20ac, ' ', 0x1d11e };

    // With a 2-byte wchar_t, code point 0x1d11e becomes a surrogate pair: 0x1d11e - 0x10000 =
    // 0xd11e, so the high half is 0xd800 + (0xd11e >> 10) = 0xd834 and the low half is 0xdc00 +
    // (0xd11e & 0x3ff) = 0xdd1e.
    if (sizeof (wchar_t) == 2)
        expected = { 'G', 'r', 0xfc, 0xdf, 'e', ' ', 0x20ac, ' ', 0xd834, 0xdd1e };

    EXPECT_EQ (std::vector<juce::juce_wchar> (wide.begin(), wide.end()), expected);
    // An empty string converts to an empty wide string.
    EXPECT_TRUE (alxToWString ({}).empty());
}
