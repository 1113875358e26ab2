/*
 * Checks the cable types and pins. AlxCable deletes an object only when it owns it, both in
 * setObject and when the cable goes away, and it never deletes the object it is given back again.
 * A pin clears a cable as it connects it and keeps duplicates in connection order. disconnect
 * clears every connected cable and removes every entry of the one given. Each concrete cable's
 * clear empties its object: it releases held keyboard notes, empties a MIDI buffer while keeping
 * its storage, and zeroes an audio buffer. Payload lets a test read which objects died, and in
 * what order, from a shared vector.
 */
#include "core/AlxCables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace
{
/** Records its number in a shared list when it is destroyed. */
struct Payload
{
    // Keeps a reference to the test's vector, which must outlive the Payload.
    Payload (std::vector<int>& deathsToUse, int numberToUse) : deaths (deathsToUse), number (numberToUse) {}
    ~Payload() { deaths.push_back (number); }

    std::vector<int>& deaths;
    const int number;
};

// Note-on at sample 0, channel 1, velocity 100: just enough to make a buffer non-empty.
void addNote (juce::MidiBuffer& buffer, int note)
{
    buffer.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
}

/** Hears the note-offs of a keyboard state as (channel, note). */
struct NoteOffListener : public juce::MidiKeyboardState::Listener
{
    void handleNoteOn (juce::MidiKeyboardState*, int, int, float) override {}
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float) override { offs.insert ({ channel, note }); }

    // A multiset, so a note reported twice would show up as an extra entry.
    std::multiset<std::pair<int, int>> offs;
};
} // namespace

//==============================================================================
TEST (AlxCable, DeletesOnlyObjectsItOwnsAndKeepsTheOneItAlreadyHolds)
{
    enum Next
    {
        none,
        same,
        other
    };

    struct Case
    {
        const char* name;
        bool firstOwned;
        Next next;
        bool nextOwned;
        std::vector<int> deathsAfterSet;
        std::vector<int> deathsAfterCable;
    };

    // deathsAfterSet is what setObject deleted; deathsAfterCable is the total once the cable is
    // destroyed. In "owned, given again borrowed", setObject gets first back and deletes nothing;
    // it now holds first as borrowed, so the cable's end deletes nothing either and the test frees
    // both.
    const Case cases[] = {
        { "owned, then another owned", true, other, true, { 1 }, { 1, 2 } },
        { "owned, then another borrowed", true, other, false, { 1 }, { 1 } },
        { "borrowed, then another owned", false, other, true, {}, { 2 } },
        { "owned, then none", true, none, true, { 1 }, { 1 } },
        { "borrowed, then none", false, none, false, {}, {} },
        { "owned, given again owned", true, same, true, {}, { 1 } },
        { "owned, given again borrowed", true, same, false, {}, {} },
        { "borrowed, given again owned", false, same, true, {}, { 1 } },
    };

    for (const auto& c : cases)
    {
        std::vector<int> deaths;
        auto* first = new Payload (deaths, 1);
        auto* second = new Payload (deaths, 2);
        // next is null, first again, or second.
        Payload* next = c.next == none ? nullptr : (c.next == same ? first : second);

        {
            AlxCable<Payload> cable (first, c.firstOwned);
            cable.setObject (next, c.nextOwned);

            EXPECT_EQ (deaths, c.deathsAfterSet) << c.name;
            EXPECT_EQ (cable.getObject(), next) << c.name;
        }

        EXPECT_EQ (deaths, c.deathsAfterCable) << c.name;

        // What no cable deleted is the test's to free.
        for (auto [p, number] : { std::pair { first, 1 }, std::pair { second, 2 } })
            if (std::find (deaths.begin(), deaths.end(), number) == deaths.end())
                delete p;
    }
}

//==============================================================================
TEST (AlxPin, DisconnectClearsEveryCableAndRemovesEveryEntryOfTheOneGiven)
{
    // Both buffers are owned, so the cables delete them when the test ends.
    AlxMidiCable c (new juce::MidiBuffer(), true);
    AlxMidiCable d (new juce::MidiBuffer(), true);
    AlxMidiPin pin (true, false);

    addNote (*c.getObject(), 60);
    pin.connect (&c);
    EXPECT_TRUE (c.getObject()->isEmpty()); // connecting clears the cable first

    pin.connect (&d);
    pin.connect (&c);
    // Connecting c twice keeps both entries, in connection order.
    EXPECT_EQ (pin.getCables(), (std::vector<AlxCableBase*> { &c, &d, &c }));
    EXPECT_EQ (pin.getFirstObject(), c.getObject());

    addNote (*c.getObject(), 61);
    addNote (*d.getObject(), 62);
    // The notes are added just before this so that the checks below show disconnect clearing d as
    // well, not only the cable it removes.
    pin.disconnect (&c);

    EXPECT_EQ (pin.getCables(), (std::vector<AlxCableBase*> { &d }));
    EXPECT_TRUE (c.getObject()->isEmpty());
    EXPECT_TRUE (d.getObject()->isEmpty());
    // With c gone, d is first in the list and supplies getFirstObject.
    EXPECT_EQ (pin.getFirstObject(), d.getObject());

    pin.disconnect (&d);
    EXPECT_TRUE (pin.getCables().empty());
    EXPECT_EQ (pin.getFirstObject(), nullptr);
}

TEST (AlxMidiKeyboardCable, ClearReleasesEveryHeldNoteAndTellsTheListenersOfEach)
{
    juce::MidiKeyboardState keyboard;
    NoteOffListener listener;
    // The keyboard is borrowed, so the cable must not delete this stack object.
    AlxMidiKeyboardCable cable (&keyboard, false);

    // Channels 1, 5 and 16 and notes 0 and 127 test both ends of each range.
    const std::multiset<std::pair<int, int>> held = { { 1, 60 }, { 1, 64 }, { 5, 0 }, { 16, 127 } };

    for (auto [channel, note] : held)
        keyboard.noteOn (channel, note, 0.8f);

    // Channel 3's note is already released before the listener is added, so clear must not report
    // it.
    keyboard.noteOn (3, 60, 0.8f);
    keyboard.noteOff (3, 60, 0.0f);
    keyboard.addListener (&listener);

    cable.clear();
    keyboard.removeListener (&listener);

    EXPECT_EQ (listener.offs, held);

    // Mask 0xffff checks all 16 channels at once.
    for (int note = 0; note < 128; ++note)
        EXPECT_FALSE (keyboard.isNoteOnForChannels (0xffff, note)) << note;
}

TEST (AlxMidiCable, ClearEmptiesTheBufferAndKeepsItsCapacity)
{
    AlxMidiCable cable (new juce::MidiBuffer(), true);
    auto& buffer = *cable.getObject();
    // Reserves room so that 100 note-ons never make the buffer grow; any change of pointer below
    // must then come from clear.
    buffer.ensureSize (4096);

    for (int note = 0; note < 100; ++note)
        addNote (buffer, note);

    // The storage stays where it was: an emptied buffer is filled again without allocating.
    const auto* storage = buffer.data.getRawDataPointer();
    cable.clear();

    EXPECT_TRUE (buffer.isEmpty());
    EXPECT_EQ (buffer.data.getRawDataPointer(), storage);

    for (int note = 0; note < 100; ++note)
        addNote (buffer, note);

    EXPECT_EQ (buffer.data.getRawDataPointer(), storage);
}

TEST (AlxAudioCable, ClearSetsEverySampleOfEveryChannelToZero)
{
    juce::AudioBuffer<float> audio (3, 64);
    AlxAudioCable cable (&audio, false);

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        juce::FloatVectorOperations::fill (audio.getWritePointer (ch), 0.5f + (float) ch, audio.getNumSamples());

    cable.clear();

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        EXPECT_EQ (audio.getMagnitude (ch, 0, audio.getNumSamples()), 0.0f) << ch;
}

TEST (AlxCable, CablesWithoutAnObjectClearAndUnplugWithoutEffect)
{
    // Default-constructed cables hold no object.
    AlxMidiKeyboardCable keyboard;
    AlxMidiCable midi;
    AlxAudioCable audio;
    AlxPinBase pin (false, true);

    for (AlxCableBase* cable : std::initializer_list<AlxCableBase*> { &keyboard, &midi, &audio })
    {
        cable->clear();
        pin.connect (cable);
    }

    pin.clearCables();
    // Disconnecting midi removes only its entry; keyboard and audio keep their order.
    pin.disconnect (&midi);

    EXPECT_EQ (pin.getCables(), (std::vector<AlxCableBase*> { &keyboard, &audio }));
    EXPECT_EQ (keyboard.getObject(), nullptr);
    EXPECT_EQ (midi.getObject(), nullptr);
    EXPECT_EQ (audio.getObject(), nullptr);
}
