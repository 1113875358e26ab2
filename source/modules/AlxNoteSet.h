#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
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

//==============================================================================
/*  The notes held on a keyboard state, on any channel and on channel 1, read from the keyboard
    again only after it changed: a block then reads four words instead of asking the keyboard
    about 128 notes twice. It hears of every change as a listener of the keyboard it is told to
    listen to (the keyboard calls its listeners after each note-on and each note-off that changes
    it, from whichever thread plays them; its reset(), which calls none, is not used on these
    keyboards). A keyboard it does not listen to is read every time.

    Threads: listenTo on the message thread while no block runs (the owner's connect and
    disconnect); refresh and the sets on the audio thread.
*/
class AlxHeldKeys : private juce::MidiKeyboardState::Listener
{
public:
    AlxHeldKeys() = default;
    ~AlxHeldKeys() override { listenTo (nullptr); }

    /** Listens to keyboard from now on (nullptr: to none). */
    void listenTo (juce::MidiKeyboardState* keyboard)
    {
        if (keyboard == listened)
            return;

        if (listened != nullptr)
            listened->removeListener (this);

        listened = keyboard;
        readFrom = nullptr; // the next refresh reads the keyboard

        if (listened != nullptr)
            listened->addListener (this);
    }

    /** Brings the sets up to date with keyboard. */
    void refresh (const juce::MidiKeyboardState& keyboard) noexcept
    {
        const auto count = changes.load (std::memory_order_acquire);

        if (&keyboard == listened && &keyboard == readFrom && count == seen)
            return;

        seen = count;
        readFrom = &keyboard;
        anyChannel = AlxNoteSet::fromKeyboard (keyboard);
        channel1 = AlxNoteSet::fromKeyboard (keyboard, 1);
    }

    /** As of the latest refresh. */
    const AlxNoteSet& onAnyChannel() const noexcept { return anyChannel; }
    const AlxNoteSet& onChannel1() const noexcept { return channel1; }

private:
    void handleNoteOn (juce::MidiKeyboardState*, int, int, float) override { changes.fetch_add (1, std::memory_order_release); }
    void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override { changes.fetch_add (1, std::memory_order_release); }

    juce::MidiKeyboardState* listened = nullptr;
    const juce::MidiKeyboardState* readFrom = nullptr; // the keyboard the sets were read from
    std::atomic<std::uint32_t> changes { 0 };
    std::uint32_t seen = 0; // the count of changes when they were read
    AlxNoteSet anyChannel, channel1;

    JUCE_DECLARE_NON_COPYABLE (AlxHeldKeys)
};
