/*
 * Checks that AlxPendingMidi holds MIDI events at sample positions that may lie past the current
 * block. takeDue hands out, in time order, the events inside a block of the given length and moves
 * each later event that many samples earlier. Once reserved, a steady stream of adds and takes
 * allocates nothing.
 */
#include "modules/AlxPendingMidi.h"
#include "support/AlxAllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Event
{
    int position;
    std::vector<juce::uint8> bytes;

    bool operator== (const Event& other) const { return position == other.position && bytes == other.bytes; }
};

// Copies messages in the buffer's own order, so comparing with an expected vector also checks the
// order takeDue produced.
std::vector<Event> eventsOf (const juce::MidiBuffer& buffer)
{
    std::vector<Event> events;

    for (const auto m : buffer)
        events.push_back ({ m.samplePosition, std::vector<juce::uint8> (m.data, m.data + m.numBytes) });

    return events;
}

void add (AlxPendingMidi& pending, std::vector<juce::uint8> bytes, int position)
{
    pending.add (bytes.data(), (int) bytes.size(), position);
}
} // namespace

TEST (AlxPendingMidi, HandsOutWhatIsDueInTimeOrderAndCountsTheRestDown)
{
    AlxPendingMidi pending;
    pending.reserve (16, 1024);

    add (pending, { 0x80, 60, 0 }, 700);
    add (pending, { 0x80, 61, 0 }, 100);
    add (pending, { 0x90, 62, 9 }, 100); // the same position: after the one added before
    add (pending, { 0xf0, 1, 2, 3, 4, 0xf7 }, 600); // a long event waits as well
    add (pending, { 0xf8 }, 0);

    juce::MidiBuffer due;
    // With a block of 512, the events at 0 and 100 are due; those at 600 and 700 stay queued.
    pending.takeDue (512, due);
    EXPECT_EQ (eventsOf (due), (std::vector<Event> { { 0, { 0xf8 } }, { 100, { 0x80, 61, 0 } }, { 100, { 0x90, 62, 9 } } }));

    // 700 and 600 are 188 and 88 into the next block.
    add (pending, { 0x90, 63, 9 }, 88);
    pending.takeDue (512, due);
    // At position 88, the event added after the first take comes before the long event carried
    // over. None of the first block's events reappear, so takeDue replaces what due held rather
    // than appending to it.
    EXPECT_EQ (eventsOf (due), (std::vector<Event> { { 88, { 0x90, 63, 9 } }, { 88, { 0xf0, 1, 2, 3, 4, 0xf7 } },
                                                     { 188, { 0x80, 60, 0 } } }));
    EXPECT_TRUE (pending.isEmpty());

    pending.takeDue (512, due);
    EXPECT_TRUE (due.isEmpty());
}

TEST (AlxPendingMidi, AddsAndTakesWithoutAllocatingOnceReserved)
{
    AlxPendingMidi pending;
    pending.reserve (4096, 32768);
    juce::MidiBuffer due;
    due.ensureSize (32768);

    // Counting starts only after reserve and ensureSize, so it covers just the adds and takes in
    // the loop.
    alxtest::AllocationCounter counter (4);

    // Each note-off starts 2000 to 2009 samples ahead and sits at 464 to 473 after three takes, so
    // it comes due in the fourth. The queue thus holds at most four blocks of note-offs plus one
    // block of note-ons.
    for (int block = 0; block < 200; ++block)
    {
        // A chord's note-offs far ahead, and its note-ons now.
        for (int note = 0; note < 10; ++note)
        {
            const juce::uint8 off[] = { 0x80, (juce::uint8) (40 + note), 0 };
            pending.add (off, 3, 2000 + note);
        }

        for (int note = 0; note < 10; ++note)
        {
            const juce::uint8 on[] = { 0x90, (juce::uint8) (40 + note), 100 };
            pending.add (on, 3, 17);
        }

        pending.takeDue (512, due);
    }

    const auto report = counter.stop();
    EXPECT_EQ (report.count, 0) << report.describe();
}
