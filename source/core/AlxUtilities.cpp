#include "core/AlxUtilities.h"

//==============================================================================
void alxCopyChannelEvents (const juce::MidiBuffer& source, juce::MidiBuffer& dest, int channel, int numSamples)
{
    for (const auto event : source)
    {
        if (event.samplePosition >= numSamples || event.numBytes < 1)
            continue;

        const auto status = (int) event.data[0];
        const auto isSystem = status >= 0xf0;
        const auto isOnChannel = status >= 0x80 && status < 0xf0 && (status & 0x0f) + 1 == channel;

        if (isSystem || isOnChannel)
            dest.addEvent (event.data, event.numBytes, event.samplePosition);
    }
}

void alxAllNotesOffAllChannels (juce::MidiBuffer& buffer)
{
    for (int channel = 1; channel <= 16; ++channel)
    {
        const juce::uint8 allNotesOff[] = { (juce::uint8) (0xb0 + channel - 1), 123, 0 };
        buffer.addEvent (allNotesOff, (int) sizeof (allNotesOff), 0);
    }
}

//==============================================================================
void alxPaintScanlines (juce::Graphics& g, juce::Colour base, int width, int height)
{
    g.setColour (base);
    g.fillAll();

    g.setColour (base.overlaidWith (juce::Colour ((juce::uint8) 0xad, (juce::uint8) 0xd8, (juce::uint8) 0xe6, (juce::uint8) 43)));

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
