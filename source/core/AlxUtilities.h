#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <climits>
#include <string>
#include <vector>

/*  Small helpers shared by the modules and the editor: MIDI buffer utilities, the striped
    background, and two conversions.
*/

//==============================================================================
// MIDI

/** Audio thread. Adds events to a MIDI buffer exactly as juce::MidiBuffer::addEvent does (same
    length rules, same place among events at the same position), but an event at or after every
    event already in the buffer costs a plain append: addEvent walks the buffer from its start and
    shifts its bytes for every event, and a block's events mostly come in time order. Other events
    (earlier ones, system exclusive, meta, without a status byte) take addEvent itself.

    While the writer lives, the buffer changes only through it. It allocates only when the buffer
    lacks room, as addEvent does.
*/
class AlxMidiBufferWriter
{
public:
    explicit AlxMidiBufferWriter (juce::MidiBuffer& buffer) noexcept;

    void add (const void* data, int numBytes, int samplePosition);
    void add (const juce::MidiMessage& message, int samplePosition);

private:
    juce::MidiBuffer& buffer;
    int latestPosition; // no event in the buffer lies after it
};

/** Audio thread. Appends to dest, at the same sample positions, the events of source that lie
    before numSamples and are either system messages (status 0xF0 to 0xFF) or channel messages on
    channel (1..16); other channel messages, and events without a status byte, are dropped. dest
    allocates only when it lacks room, so give it capacity ahead of the audio thread.
*/
void alxCopyChannelEvents (const juce::MidiBuffer& source, juce::MidiBuffer& dest, int channel, int numSamples);

/** Audio thread. Adds All Notes Off (controller 123, value 0) for channels 1 to 16, in that
    order, at sample 0, after any events already at sample 0.
*/
void alxAllNotesOffAllChannels (juce::MidiBuffer& buffer);

//==============================================================================
// Drawing

/** Message thread (paint calls). Fills the clip region with base, then every third pixel row
    from the top (y = 0, 3, 6, ... below height) across width with base tinted light blue.
*/
void alxPaintScanlines (juce::Graphics& g, juce::Colour base, int width, int height);

//==============================================================================
// Conversions

/** Any thread. The text as a wide string: one wchar_t per code unit of the platform's wide
    strings (UTF-32 code points on Linux and macOS, UTF-16 on Windows).
*/
std::wstring alxToWString (const juce::String& text);

/** Any thread. The seven values in argument order (the arpeggiator's voicing offsets). */
std::vector<int> alxMakeIntVector (int v0, int v1, int v2, int v3, int v4, int v5, int v6);
