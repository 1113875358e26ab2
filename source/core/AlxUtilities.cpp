/*
 * Implements the MIDI writer's fast append, two helpers built on it, the scanline painter and two
 * conversions. AlxMidiBufferWriter tracks latestPosition, the time of the newest event in the
 * buffer. A short message at or after that time is written straight into the buffer's byte array,
 * using MidiBuffer's own item layout. Anything else goes through addEvent. alxCopyChannelEvents
 * and alxAllNotesOffAllChannels each make one writer over their target and route every event
 * through it.
 */
#include "core/AlxUtilities.h"

#include <cstring>

//==============================================================================
AlxMidiBufferWriter::AlxMidiBufferWriter (juce::MidiBuffer& b) noexcept
    : buffer (b), latestPosition (b.isEmpty() ? INT_MIN : b.getLastEventTime())
{
}

void AlxMidiBufferWriter::add (const void* data, int numBytes, int samplePosition)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    // An event of zero bytes has no status byte, so status 0 sends it to addEvent with the long
    // messages.
    const int status = numBytes > 0 ? bytes[0] : 0;

    // A channel or system common/real-time message: its length follows from the status byte, at
    // most three bytes, as addEvent measures it.
    const bool shortMessage = status >= 0x80 && status != 0xf0 && status != 0xf7 && status != 0xff;

    // Equal positions take the append path: addEvent places a new event after those already at its
    // time, and an append does the same. With latestPosition 10, an event at 10 is appended and
    // one at 9 goes to addEvent.
    if (! shortMessage || samplePosition < latestPosition)
    {
        buffer.addEvent (data, numBytes, samplePosition);
        // jmax keeps the bound when the event lands before it, so an earlier event never lowers
        // latestPosition.
        latestPosition = juce::jmax (latestPosition, samplePosition);
        return;
    }

    // Its length as MidiMessage::getMessageLengthFromFirstByte gives it, without that function's
    // table (one more page for a block to fetch).
    const int length = status < 0xc0 ? 3                                  // note off and on, aftertouch, controller
                     : status < 0xe0 ? 2                                  // program, channel pressure
                     : status < 0xf0 ? 3                                  // pitch bend
                     : status == 0xf2 ? 3                                 // song position
                     : (status == 0xf1 || status == 0xf3) ? 2 : 1;        // time code, song select; the rest
    // Input longer than the status implies is cut, and shorter input is kept as it is: a note-on
    // passed with 5 bytes stores 3, one passed with 2 stores 2.
    const int size = juce::jmin (numBytes, length);

    // The buffer's own layout: position (int32), size (uint16), the bytes.
    juce::uint8 item[sizeof (juce::int32) + sizeof (juce::uint16) + 3];
    juce::writeUnaligned<juce::int32> (item, samplePosition);
    juce::writeUnaligned<juce::uint16> (item + sizeof (juce::int32), (juce::uint16) size);
    std::memcpy (item + sizeof (juce::int32) + sizeof (juce::uint16), bytes, (size_t) size);
    // A plain append keeps the array in time order only because samplePosition is at or after
    // every stored event.
    buffer.data.addArray (static_cast<const juce::uint8*> (item), (int) (sizeof (juce::int32) + sizeof (juce::uint16)) + size);
    latestPosition = samplePosition;
}

void AlxMidiBufferWriter::add (const juce::MidiMessage& message, int samplePosition)
{
    add (message.getRawData(), message.getRawDataSize(), samplePosition);
}

//==============================================================================
void alxCopyChannelEvents (const juce::MidiBuffer& source, juce::MidiBuffer& dest, int channel, int numSamples)
{
    AlxMidiBufferWriter writer (dest);

    for (const auto event : source)
    {
        // Events at numSamples or later are dropped. An empty event has no status byte to test.
        if (event.samplePosition >= numSamples || event.numBytes < 1)
            continue;

        const auto status = (int) event.data[0];
        const auto isSystem = status >= 0xf0;
        // The low nibble is the zero-based channel, so status 0x93 matches channel 4.
        const auto isOnChannel = status >= 0x80 && status < 0xf0 && (status & 0x0f) + 1 == channel;

        if (isSystem || isOnChannel)
            writer.add (event.data, event.numBytes, event.samplePosition);
    }
}

void alxAllNotesOffAllChannels (juce::MidiBuffer& buffer)
{
    AlxMidiBufferWriter writer (buffer);

    for (int channel = 1; channel <= 16; ++channel)
    {
        const juce::uint8 allNotesOff[] = { (juce::uint8) (0xb0 + channel - 1), 123, 0 };
        // If the buffer already holds events after 0, the first message goes to addEvent and
        // latestPosition stays above 0. The other fifteen then also take addEvent, each landing
        // after the earlier ones at 0.
        writer.add (allNotesOff, (int) sizeof (allNotesOff), 0);
    }
}

//==============================================================================
void alxPaintScanlines (juce::Graphics& g, juce::Colour base, int width, int height)
{
    g.setColour (base);
    g.fillAll();

    // The tint is light blue at alpha 43 of 255 laid over base, so the stripes stay a shade of
    // base.
    g.setColour (base.overlaidWith (juce::Colour ((juce::uint8) 0xad, (juce::uint8) 0xd8, (juce::uint8) 0xe6, (juce::uint8) 43)));

    // With height 7, rows 0, 3 and 6 are filled.
    for (int y = 0; y < height; y += 3)
        g.fillRect (0, y, width, 1);
}

//==============================================================================
std::wstring alxToWString (const juce::String& text)
{
    return std::wstring (text.toWideCharPointer());
}

std::vector<int> alxMakeIntVector (int v0, int v1, int v2, int v3, int v4, int v5, int v6)
{
    return { v0, v1, v2, v3, v4, v5, v6 };
}
