#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/*  A set of MIDI note numbers 0..127 in two 64-bit words: the chord the trigger shapes for each
    step (held keys, masked, doubled). Plain data: no lock, no allocation, copied freely.
*/
class AlxNoteSet
{
public:
    static constexpr int numNotes = 128;

    AlxNoteSet() noexcept = default;

    /** Every note held on any of the channels in channelMask (bit 0: channel 1). The keyboard
        state's notes are atomics: reading them takes no lock.
    */
    static AlxNoteSet fromKeyboard (const juce::MidiKeyboardState& keyboard, int channelMask = 0xffff) noexcept
    {
        AlxNoteSet set;

        for (int note = 0; note < numNotes; ++note)
            if (keyboard.isNoteOnForChannels (channelMask, note))
                set.add (note);

        return set;
    }

    /** Notes outside 0..127 are ignored. */
    void add (int note) noexcept
    {
        if (note >= 0 && note < numNotes)
            words[note >> 6] |= std::uint64_t { 1 } << (note & 63);
    }

    void remove (int note) noexcept
    {
        if (note >= 0 && note < numNotes)
            words[note >> 6] &= ~(std::uint64_t { 1 } << (note & 63));
    }

    bool contains (int note) const noexcept
    {
        return note >= 0 && note < numNotes && ((words[note >> 6] >> (note & 63)) & 1) != 0;
    }

    void clear() noexcept { words[0] = words[1] = 0; }
    bool isEmpty() const noexcept { return (words[0] | words[1]) == 0; }

    int size() const noexcept
    {
        return juce::countNumberOfBits ((juce::uint64) words[0]) + juce::countNumberOfBits ((juce::uint64) words[1]);
    }

    /** Calls f (note) for every note, in ascending order. */
    template <typename Function>
    void forEach (Function&& f) const
    {
        for (int w = 0; w < 2; ++w)
            for (auto bits = words[w]; bits != 0; bits &= bits - 1)
                f (w * 64 + lowestBit (bits));
    }

    bool operator== (const AlxNoteSet& other) const noexcept { return words[0] == other.words[0] && words[1] == other.words[1]; }
    bool operator!= (const AlxNoteSet& other) const noexcept { return ! operator== (other); }

private:
    static int lowestBit (std::uint64_t bits) noexcept { return __builtin_ctzll (bits); }

    std::uint64_t words[2] {};
};
