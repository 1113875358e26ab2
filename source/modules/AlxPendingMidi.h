#pragma once

#include "core/AlxUtilities.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdint>
#include <vector>

/*  MIDI events waiting for later blocks, in time order: the MIDI output module's note-offs that
    lie beyond the block in which the trigger wrote them. Each block takes what is due and counts
    the rest down by the block's length.

    Short events (the trigger's notes, three bytes at most) sit in a sorted array reserved up
    front, so adding, taking and counting down cost a few moves and never allocate in steady
    state; a longer event (never written by the trigger) waits in a MIDI buffer of its own.
    Events at the same position keep the order in which they were added.

    Threads: the audio thread only (the module's prepare clears it, outside blocks).
*/
class AlxPendingMidi
{
public:
    /** Reserves room for this many short events and long-event bytes. */
    void reserve (std::size_t numShortEvents, int longEventBytes)
    {
        events.reserve (numShortEvents);
        longEvents.ensureSize ((std::size_t) longEventBytes);
        laterLongEvents.ensureSize ((std::size_t) longEventBytes);
    }

    void clear() noexcept
    {
        events.clear();
        longEvents.clear();
    }

    bool isEmpty() const noexcept { return events.empty() && longEvents.isEmpty(); }

    /** Adds an event at position (samples from the current block's start). */
    void add (const juce::uint8* data, int numBytes, int position)
    {
        if (numBytes <= 0)
            return;

        if (numBytes > (int) sizeof (Short::bytes))
        {
            longEvents.addEvent (data, numBytes, position);
            return;
        }

        Short e { position, (std::uint8_t) numBytes, {} };
        std::copy (data, data + numBytes, e.bytes);

        // After every event at the same position: the common case appends.
        if (events.empty() || events.back().position <= position)
            events.push_back (e);
        else
            events.insert (std::upper_bound (events.begin(), events.end(), position,
                                             [] (int p, const Short& s) { return p < s.position; }),
                           e);
    }

    /** Moves every event before numSamples into due (at its position; due is cleared first) and
        counts the others down by numSamples.
    */
    void takeDue (int numSamples, juce::MidiBuffer& due)
    {
        due.clear();

        const auto firstLater = std::lower_bound (events.begin(), events.end(), numSamples,
                                                  [] (const Short& s, int p) { return s.position < p; });

        AlxMidiBufferWriter writer (due);

        for (auto i = events.begin(); i != firstLater; ++i)
            writer.add (i->bytes, i->size, i->position);

        events.erase (events.begin(), firstLater);

        for (auto& e : events)
            e.position -= numSamples;

        if (longEvents.isEmpty())
            return;

        laterLongEvents.clear();

        for (const auto m : longEvents)
        {
            if (m.samplePosition < numSamples)
                writer.add (m.data, m.numBytes, m.samplePosition);
            else
                laterLongEvents.addEvent (m.data, m.numBytes, m.samplePosition - numSamples);
        }

        longEvents.swapWith (laterLongEvents);
    }

private:
    struct Short
    {
        int position;
        std::uint8_t size;
        std::uint8_t bytes[3];
    };

    std::vector<Short> events;
    juce::MidiBuffer longEvents, laterLongEvents;
};
