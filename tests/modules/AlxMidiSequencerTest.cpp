/*
 * Tests the sequencer that turns a position in quarter notes into one block of events from a
 * loaded file's track, and the demonstration files compiled into the plug-in. Small format 0 files
 * are written in memory with juce::MidiFile, loaded through the sequencer and rendered with a
 * tempo given as samples per quarter note. Each rendered buffer is compared as a list of events.
 * Loop lengths come from getLoopLength and are checked against whole bars of the time signature. A
 * fixture plays the chosen demo track through the MIDI input and reads the keys held on its
 * keyboard cable.
 */
#include "modules/AlxMidiSequencer.h"

#include "modules/AlxMidiInputGroupModule.h"
#include "modules/AlxMidiInputModule.h"
#include "modules/AlxTransportModule.h"
#include "core/AlxArchive.h"
#include "plugin/AlxProgramModule.h"
#include "support/AlxTestSupport.h"
#include "modules/AlxMidiInputFakeDevices.h"

#include "AlxEmbeddedArchives.h"

#include "support/AlxMidiTestEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <tuple>

namespace
{
using Event = alxtest::MidiEvent;
using alxtest::eventsOf;

/** A note-on on channel 1 whose note number names the event in the tables. */
std::vector<juce::uint8> note (int n) { return { 0x90, (juce::uint8) n, 100 }; }

/** A format 0 file at 96 ticks per quarter note: one note-on (note, tick) per pair. The writer
    ends the track at the last note's tick.
*/
juce::MemoryBlock midiFileBytes (const std::vector<std::pair<int, int>>& notesAtTicks)
{
    // The timestamps added here are written as ticks, so each pair's tick becomes the event's tick
    // in the loaded file.
    juce::MidiMessageSequence track;

    // Note number and tick come from the same pair, so { 6, 6 } is note 6 at tick 6; only note-ons
    // are added, never note-offs.
    for (auto [n, tick] : notesAtTicks)
        track.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), tick);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (96);
    file.addTrack (track);

    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out (bytes, false);
    // The second argument of writeTo selects the format, 0 here; the end-of-track event the writer
    // adds sits at the last note's tick.
    file.writeTo (out, 0);
    out.flush();
    return bytes;
}

bool load (AlxMidiSequencer& sequencer, const juce::MemoryBlock& bytes)
{
    // The stream reads the block in place without a copy, so bytes must outlive the call; the
    // result is whatever loadMidiFile reports.
    juce::MemoryInputStream in (bytes, false);
    return sequencer.loadMidiFile (in);
}

std::vector<Event> render (AlxMidiSequencer& sequencer, int fileIndex, double ppq, int numSamples,
                           double samplesPerQuarter, int quartersPerBar = 4, int trackIndex = 0)
{
    juce::MidiBuffer out;
    // The defaults of 4 quarters per bar and track 0 suit every file written here; out starts
    // empty, so the result holds only what this call added.
    sequencer.renderTrack (fileIndex, trackIndex, ppq, numSamples, samplesPerQuarter, quartersPerBar, out);
    return eventsOf (out);
}

/** A message's bytes as a juce::MidiBuffer keeps them. JUCE 7.0.5 sizes a meta event in a buffer
    by reading its type byte as the length, so the track name "lead" (type 3) is kept as
    ff 03 04 6c 65 61; the events that matter here, notes and end of track, are kept whole.
*/
std::vector<juce::uint8> asStored (const juce::MidiMessage& m)
{
    // A one-event buffer at position 0 stores the message exactly as any buffer the sequencer
    // fills would, so comparisons match what render returns.
    juce::MidiBuffer buffer;
    buffer.addEvent (m.getRawData(), m.getRawDataSize(), 0);
    return eventsOf (buffer).at (0).bytes;
}

/** The compiled-in demonstration files, loaded as the plug-in loads them. */
struct DemoFiles
{
    // The result of loading the archive is kept so that each test can assert it before reading
    // getFiles.
    DemoFiles() { loaded = sequencer.loadMidiFileArchive (*AlxEmbeddedArchives::demosequences().createInputStream()); }

    AlxMidiSequencer sequencer;
    bool loaded = false;
};

/** The note-ons of a file's first track at tick 0. */
std::set<int> notesAtTickZero (const juce::MidiFile& file)
{
    std::set<int> notes;

    // Only the first track is read, and only note-ons with a timestamp of exactly 0, so a note-on
    // at tick 1 is left out.
    for (const auto* holder : *file.getTrack (0))
        if (holder->message.isNoteOn() && holder->message.getTimeStamp() == 0.0)
            notes.insert (holder->message.getNoteNumber());

    return notes;
}
} // namespace

//==============================================================================
/*  120 bpm at 48 kHz: 24000 samples per quarter note, 250 per tick. The track: notes 6, 9, 10,
    12 and 24 at the ticks of those numbers (the writer ends the track at 24), looping at 384
    ticks. Positions are binary fractions, so that the block edges are exact.
*/
TEST (AlxMidiSequencer, PlacesEventsAtTheWholeTicksBetweenTheBlockStartAndTheEvent)
{
    AlxMidiSequencer sequencer;
    // With 250 samples per tick, an event at tick t lands at the whole ticks of (t minus the start
    // tick), times 250, into the block.
    ASSERT_TRUE (load (sequencer, midiFileBytes ({ { 6, 6 }, { 9, 9 }, { 10, 10 }, { 12, 12 }, { 24, 24 } })));

    struct Case
    {
        const char* what;
        double ppq;
        int numSamples;
        std::vector<Event> expected;
    };

    // Case one: the block starts at tick 7.5 and note 9 is 1.5 ticks later, one whole tick, so
    // 250. Case three: 750 samples run from tick 6 to tick 9, and both ends are rendered. 4.0 + 6
    // / 96 quarters is tick 390, 6 into the second 384-tick loop; -4.0 + 6 / 96 is tick -378,
    // which is 6 into its loop.
    const Case cases[] = {
        { "1.5 ticks after the start: the first whole tick", 7.5 / 96, 512, { { note (9), 250 } } },
        { "the fraction of a tick is dropped", 9.75 / 96, 512, { { note (10), 0 } } },
        { "events at the start and at the end both", 6.0 / 96, 750, { { note (6), 0 }, { note (9), 750 } } },
        { "the next block repeats the boundary event at 0", 9.0 / 96, 750,
          { { note (9), 0 }, { note (10), 250 }, { note (12), 750 } } },
        { "file-only events such as the end of the track are not sent", 22.5 / 96, 512,
          { { note (24), 250 } } },
        { "nothing in between", 13.5 / 96, 512, {} },
        { "a later loop plays the same", 4.0 + 6.0 / 96, 750, { { note (6), 0 }, { note (9), 750 } } },
        { "a negative position lies in the loop before", -4.0 + 6.0 / 96, 750, { { note (6), 0 }, { note (9), 750 } } },
    };

    // Every case uses 24000 samples per quarter, and the default 4/4 gives the 384-tick loop.
    for (const auto& c : cases)
        EXPECT_EQ (render (sequencer, 0, c.ppq, c.numSamples, 24000.0), c.expected) << c.what;
}

TEST (AlxMidiSequencer, LoopsTheDemoChordsInWholeBarsOfTheTimeSignature)
{
    DemoFiles demo;
    ASSERT_TRUE (demo.loaded);
    // The lead is file 0, track 0; its last event sets the loop lengths checked below.
    const auto& lead = *demo.sequencer.getFiles()[0]->getTrack (0);

    struct Case
    {
        const char* what;
        int quartersPerBar;
        double loopTicks;
    };

    const Case cases[] = {
        { "4/4: 17 bars", 4, 6528.0 },
        { "3/4 or 6/8: 23 bars of 288 ticks", 3, 6624.0 },
        { "no whole quarter per bar (1/8): the last event", 0, 6516.0 },
    };

    // A block at the loop's length starts the file again: the events of tick 0 at sample 0, as
    // at position 0. 1.5 ticks earlier they arrive one whole tick (250 samples) into the block.
    const auto start = render (demo.sequencer, 0, 0.0, 512, 24000.0, 4);
    // Every event being at 0 also shows the lead has nothing at ticks 1 or 2, which the 512-sample
    // block (2.048 ticks) covers.
    ASSERT_FALSE (start.empty());

    std::vector<Event> oneTickLater;

    for (auto e : start)
    {
        ASSERT_EQ (e.position, 0);
        // The same events one whole tick later; this event type takes its bytes before its
        // position.
        oneTickLater.push_back ({ e.bytes, 250 });
    }

    for (const auto& c : cases)
    {
        // 6528 is 17 bars of 384 ticks, the first bar end at or after the last event at 6516; 23
        // bars of 288 give 6624; with 0 quarters per bar the loop ends at 6516 itself.
        EXPECT_EQ (AlxMidiSequencer::getLoopLength (lead, c.quartersPerBar), c.loopTicks) << c.what;

        // In quarters: 6528 / 96 = 68, 6624 / 96 = 69 and 6516 / 96 = 67.875.
        const double loopStart = c.loopTicks / 96;
        EXPECT_EQ (render (demo.sequencer, 0, loopStart, 512, 24000.0, c.quartersPerBar), start) << c.what;

        // This block starts 1.5 ticks before the loop end and runs 2.048 ticks, reaching 0.548
        // ticks into the next loop, so the tick-0 events land one whole tick in.
        auto before = render (demo.sequencer, 0, loopStart - 1.5 / 96, 512, 24000.0, c.quartersPerBar);

        EXPECT_EQ (before, oneTickLater) << c.what;
    }

    EXPECT_EQ (render (demo.sequencer, 0, 68.0, 512, 24000.0, 4), start) << "ppq 68.0 is tick 0 again in 4/4";
}

TEST (AlxMidiSequencer, LoopLengthRaisesTheLastTickToTheEndOfItsBar)
{
    struct Case
    {
        int lastTick;
        int quartersPerBar;
        double expected;
    };

    // 385 ticks overrun the first 384-tick bar and take a second; a last tick on a bar end keeps
    // it; one quarter per bar makes bars of 96; a negative bar size leaves the last tick as the
    // length.
    const Case cases[] = {
        { 383, 4, 384.0 }, { 384, 4, 384.0 }, { 385, 4, 768.0 }, { 1, 1, 96.0 }, { 0, 4, 0.0 }, { 100, -2, 100.0 },
    };

    for (const auto& c : cases)
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        track.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), c.lastTick);
        EXPECT_EQ (AlxMidiSequencer::getLoopLength (track, c.quartersPerBar), c.expected)
            << c.lastTick << " ticks, " << c.quartersPerBar << " quarters per bar";
    }

    // With no events there is no last tick, so the length is 0, a loop the render test below
    // treats as nothing to play.
    EXPECT_EQ (AlxMidiSequencer::getLoopLength (juce::MidiMessageSequence(), 4), 0.0) << "an empty track";
}

/*  100 samples per tick; a block of 600 samples spans 6 ticks. Notes 60 and 61 at ticks 0 and 3,
    62 at 10, 63 at 378 and 64 at 381 (where the writer ends the track): the loop is 384 ticks.
*/
TEST (AlxMidiSequencer, ABlockAcrossTheLoopEndContinuesWithTheLoopStart)
{
    AlxMidiSequencer sequencer;
    ASSERT_TRUE (load (sequencer, midiFileBytes ({ { 60, 0 }, { 61, 3 }, { 62, 10 }, { 63, 378 }, { 64, 381 } })));

    struct Case
    {
        const char* what;
        double startTick;
        std::vector<Event> expected;
    };

    // First case traced: ticks 381 to 387; note 64 is at 0; the loop end 384 is the next loop's
    // tick 0, so note 60 falls 3 ticks in at 300 and note 61, at that loop's tick 3, falls at 600.
    // From 378 the block ends exactly on 384 and note 60 is not rendered.
    const Case cases[] = {
        { "from 381 to 387: tick 3 of the next loop at the end", 381.0,
          { { note (64), 0 }, { note (60), 300 }, { note (61), 600 } } },
        { "from 379.5 to 385.5", 379.5,
          { { note (64), 100 }, { note (60), 400 } } },
        { "from 378 to 384: ends with the loop, no wrap", 378.0,
          { { note (63), 0 }, { note (64), 300 } } },
        { "from 384 (the next loop's 0) to 390", 384.0, { { note (60), 0 }, { note (61), 300 } } },
        { "the same crossing three loops later", 3 * 384.0 + 381.0,
          { { note (64), 0 }, { note (60), 300 }, { note (61), 600 } } },
    };

    for (const auto& c : cases)
    {
        // Dividing by 96 turns the start tick into the quarters that render expects.
        const auto events = render (sequencer, 0, c.startTick / 96, 600, 9600.0);
        EXPECT_EQ (events, c.expected) << c.what;
        // Positions must keep rising through the block, even where the wrap joins the end of one
        // loop to the start of the next.
        EXPECT_TRUE (std::is_sorted (events.begin(), events.end(),
                                     [] (const Event& a, const Event& b) { return a.position < b.position; })) << c.what;
    }
}

/*  Blocks of 6 ticks (1536 samples at 256 per tick) played back to back over two loops of the
    chords. An event on the edge between two blocks arrives at the end of the first and again at
    the start of the next; apart from that, each loop plays every event of the file once, at its
    own tick. Going back to the start plays the first block again.
*/
TEST (AlxMidiSequencer, ConsecutiveBlocksPlayEveryEventOncePerLoopAndRewindingReplaysThem)
{
    DemoFiles demo;
    ASSERT_TRUE (demo.loaded);

    constexpr int blockSamples = 1536;
    constexpr double samplesPerQuarter = 96 * 256.0;
    constexpr int loopTicks = 6528;
    // 6528 / 6 = 1088 blocks per loop; b / 16.0 quarters is 6b ticks, so each block starts where
    // the one before it ends.
    constexpr int blocksPerLoop = loopTicks / 6;

    std::vector<Event> heard, firstBlock, onPreviousEdge;

    for (int b = 0; b < 2 * blocksPerLoop; ++b)
    {
        const auto events = render (demo.sequencer, 0, b / 16.0, blockSamples, samplesPerQuarter);

        if (b == 0)
            firstBlock = events;

        // An event rendered on the very end of the previous block must be rendered again at 0
        // here; the lookup matches both bytes and position.
        for (const auto& e : onPreviousEdge)
            EXPECT_NE (std::find (events.begin(), events.end(), e), events.end()) << "block " << b << " lacks " << e;

        onPreviousEdge.clear();

        for (const auto& e : events)
        {
            ASSERT_LE (e.position, blockSamples);

            // Edge events are counted only in the block that starts with them, so the blocks
            // together can be compared with the file event for event.
            if (e.position == blockSamples)
                onPreviousEdge.push_back ({ e.bytes, 0 });
            else
                heard.push_back ({ e.bytes, e.position + b * blockSamples });
        }
    }

    std::vector<Event> expected;

    for (int loop = 0; loop < 2; ++loop)
    {
        for (const auto* holder : *demo.sequencer.getFiles()[0]->getTrack (0))
        {
            const auto& m = holder->message;

            // Meta events such as the track name and the end of the track are never rendered, so
            // they are left out of the expected list.
            if (m.isMetaEvent())
                continue;

            // In the second loop, tick 6516 becomes 6516 + 6528 = 13044 ticks, which is 13044 ×
            // 256 samples from the start of the first block.
            const auto tick = (int) m.getTimeStamp() + loop * loopTicks;
            expected.push_back ({ asStored (m), tick * 256 });
        }
    }

    // Sorting both sides compares the events with their repeats, whatever order events at the same
    // sample come in.
    std::sort (heard.begin(), heard.end());
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (heard, expected);
    EXPECT_TRUE (onPreviousEdge.empty()) << "the loop ends after its last event";

    // After 2176 blocks, going back to 0 gives the first block again, so the earlier calls leave
    // nothing that changes a render.
    EXPECT_EQ (render (demo.sequencer, 0, 0.0, blockSamples, samplesPerQuarter), firstBlock);
}

TEST (AlxMidiSequencer, RendersNothingWithoutAFileATrackALoopOrATempo)
{
    // An SMF header and one track chunk without events.
    const juce::uint8 emptyTrack[] = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                                       'M', 'T', 'r', 'k', 0, 0, 0, 0 };

    AlxMidiSequencer sequencer;
    // File 0 loops over 384 ticks because of its note at 200; file 2 has every event at tick 0, so
    // its loop length is 0 at any bar size.
    ASSERT_TRUE (load (sequencer, midiFileBytes ({ { 60, 0 }, { 62, 200 } })));                // file 0
    ASSERT_TRUE (load (sequencer, juce::MemoryBlock (emptyTrack, sizeof (emptyTrack))));     // file 1
    ASSERT_TRUE (load (sequencer, midiFileBytes ({ { 60, 0 }, { 64, 0 } })));                 // file 2
    // The empty chunk still loads as one track with no events, so the empty-track case reaches the
    // track rather than failing on the file.
    ASSERT_EQ (sequencer.getFiles()[1]->getTrack (0)->getNumEvents(), 0);

    // These arguments render events, so each empty result below comes from the one argument its
    // case changes.
    ASSERT_FALSE (render (sequencer, 0, 0.0, 512, 24000.0).empty()) << "file 0 plays at position 0";

    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        const char* what;
        int fileIndex, trackIndex;
        double ppq, samplesPerQuarter;
        int quartersPerBar;
    };

    // Each case changes one argument from that working render: an index out of range, a loop of
    // length 0, or a tempo or position that is zero, negative, infinite or not a number.
    const Case cases[] = {
        { "a negative file index", -1, 0, 0.0, 24000.0, 4 },
        { "a file index past the files", 3, 0, 0.0, 24000.0, 4 },
        { "a negative track index", 0, -1, 0.0, 24000.0, 4 },
        { "a track index past the tracks", 0, 1, 0.0, 24000.0, 4 },
        { "an empty track", 1, 0, 0.0, 24000.0, 4 },
        { "every event at tick 0", 2, 0, 0.0, 24000.0, 4 },
        { "every event at tick 0, no bars", 2, 0, 0.0, 24000.0, 0 },
        { "a tempo or rate of 0", 0, 0, 0.0, 0.0, 4 },
        { "a negative tempo", 0, 0, 0.0, -24000.0, 4 },
        { "an infinite number of samples per quarter", 0, 0, 0.0, inf, 4 },
        { "samples per quarter not a number", 0, 0, 0.0, nan, 4 },
        { "a position not a number", 0, 0, nan, 24000.0, 4 },
        { "an infinite position", 0, 0, inf, 24000.0, 4 },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (render (sequencer, c.fileIndex, c.ppq, 512, c.samplesPerQuarter, c.quartersPerBar, c.trackIndex).empty()) << c.what;
}

TEST (AlxMidiSequencer, AnArchiveLoadsItsEntriesInOrderUntilTheFirstThatIsNoMidiFile)
{
    // first holds note 60 at tick 0 and note 61 one quarter later; third holds only note 70.
    const auto first = midiFileBytes ({ { 60, 0 }, { 61, 96 } });
    const auto third = midiFileBytes ({ { 70, 0 } });
    // 24 is the length of the sentence without a terminating zero, so the entry holds the text
    // alone.
    const juce::MemoryBlock text ("This is not a MIDI file.", 24);
    // The last three bytes are cut off while the track chunk's length still counts them, so the
    // entry starts like a MIDI file but cannot be read whole.
    const juce::MemoryBlock truncated (first.getData(), first.getSize() - 3);

    struct Case
    {
        const char* what;
        std::vector<juce::MemoryBlock> entries;
        bool expectedResult;
        int expectedFiles;
    };

    // Entries load in order until the first that fails: the result is then false and the files
    // already loaded stay, so a bad second entry leaves one file and a bad first leaves none; an
    // empty archive succeeds with none.
    const Case cases[] = {
        { "a text as the second entry", { first, text, third }, false, 1 },
        { "a truncated second entry", { first, truncated, third }, false, 1 },
        { "a damaged first entry", { text, first }, false, 0 },
        { "two MIDI files", { first, third }, true, 2 },
        { "no entries", {}, true, 0 },
    };

    for (const auto& c : cases)
    {
        juce::ZipFile::Builder builder;

        // Entries are named by their index, at compression level 9; each stream keeps its own copy
        // of its block, and the builder takes ownership of it.
        for (size_t i = 0; i < c.entries.size(); ++i)
            builder.addEntry (new juce::MemoryInputStream (c.entries[i], true), 9, juce::String ((int) i) + ".mid",
                              juce::Time (2000, 0, 1, 12, 0, 0, 0, true)); // ZIP times start in 1980

        juce::MemoryBlock archive;

        {
            // The inner scope ends the output stream before the archive is read, so the block is
            // trimmed to the bytes actually written.
            juce::MemoryOutputStream out (archive, false);
            ASSERT_TRUE (builder.writeToStream (out, nullptr));
        }

        AlxMidiSequencer sequencer;
        juce::MemoryInputStream stream (archive, false);

        EXPECT_EQ (sequencer.loadMidiFileArchive (stream), c.expectedResult) << c.what;
        // The size is asserted first, so that index 0 below is always in range.
        ASSERT_EQ (sequencer.getFiles().size(), c.expectedFiles) << c.what;

        if (c.expectedFiles > 0)
        {
            // In every case that has files, the first one loaded comes from first, whose only note
            // at tick 0 is 60.
            EXPECT_EQ (notesAtTickZero (*sequencer.getFiles()[0]), std::set<int> { 60 }) << c.what;
        }
    }
}

TEST (AlxMidiSequencer, TheCompiledInArchiveHoldsTheChordsAndTheBassAsSeventeenBarLoops)
{
    // The entry names fix the order, lead then bass, that file indices 0 and 1 follow below.
    const auto archive = AlxEmbeddedArchives::demosequences();
    EXPECT_EQ (archive.getEntryNames(), juce::StringArray ({ "01-lead.mid", "02-bass.mid" }));

    DemoFiles demo;
    EXPECT_TRUE (demo.loaded);
    ASSERT_EQ (demo.sequencer.getFiles().size(), 2);

    struct Case
    {
        const char* trackName;
        int noteOns;
        double endOfTrackTick;
    };

    // The bass ends at 6408: 6408 / 384 = 16.6875, raised to 17 bars, the same 6528 as the lead's
    // 6516.
    const Case cases[] = { { "lead", 22, 6516.0 }, { "bass", 7, 6408.0 } };

    for (int k = 0; k < 2; ++k)
    {
        const auto& c = cases[k];
        SCOPED_TRACE (c.trackName);

        // The file format is not kept by juce::MidiFile: read the entry once more to see it.
        juce::MemoryBlock bytes;
        ASSERT_TRUE (archive.readEntry (k, bytes));
        juce::MemoryInputStream in (bytes, false);
        juce::MidiFile reread;
        int format = -1;
        // readFrom writes the file's SMF format into its third argument; 0 means the whole file is
        // one track.
        ASSERT_TRUE (reread.readFrom (in, true, &format));
        EXPECT_EQ (format, 0);

        const auto& file = *demo.sequencer.getFiles()[k];
        EXPECT_EQ (file.getTimeFormat(), 96);
        ASSERT_EQ (file.getNumTracks(), 1);

        const auto& track = *file.getTrack (0);
        juce::String name;
        int numerator = 0, denominator = 0, noteOns = 0, unmatched = 0, offChannel = 0;

        for (int i = 0; i < track.getNumEvents(); ++i)
        {
            const auto& m = track.getEventPointer (i)->message;

            if (m.isTrackNameEvent())
                name = m.getTextFromTextMetaEvent();

            if (m.isTimeSignatureMetaEvent())
                m.getTimeSignatureInfo (numerator, denominator);

            if (m.isNoteOnOrOff() && m.getChannel() != 1)
                ++offChannel;

            if (m.isNoteOn())
            {
                ++noteOns;
                // getIndexOfMatchingKeyUp gives a negative index for a note-on with no note-off
                // after it; every note in both files must have one.
                unmatched += track.getIndexOfMatchingKeyUp (i) < 0 ? 1 : 0;
            }
        }

        EXPECT_EQ (name, c.trackName);
        EXPECT_EQ (numerator, 4);
        EXPECT_EQ (denominator, 4);
        EXPECT_EQ (noteOns, c.noteOns);
        EXPECT_EQ (unmatched, 0);
        EXPECT_EQ (offChannel, 0);

        const auto& last = track.getEventPointer (track.getNumEvents() - 1)->message;
        EXPECT_TRUE (last.isEndOfTrackMetaEvent());
        EXPECT_EQ (last.getTimeStamp(), c.endOfTrackTick);
        // Both files share one 4/4 loop length, so the lead and the bass stay in step when played
        // together.
        EXPECT_EQ (AlxMidiSequencer::getLoopLength (track, 4), 6528.0);
    }
}

//==============================================================================
/** The program module, the transport (stopped timer, 48 kHz, 120 bpm, 4/4) and the MIDI input
    group on a bare container, as the root creates them, with the input's pins on test cables.
*/
class AlxDemoSequences : public ::testing::Test
{
protected:
    // Created in order: program, transport, then the input group; once the transport's timer
    // stops, its position is whatever the test writes into positionInfo.
    void SetUp() override
    {
        program = std::make_unique<AlxProgramModule> (&container);
        program->initialise();

        transport = std::make_unique<AlxTransportModule> (&container);
        transport->initialise();
        transport->stopTimer();

        AlxMidiInputGroupModule::Setup setup;
        setup.backend = std::make_unique<alxtest::FakeMidiInputBackend>();
        setup.wrapperType = juce::AudioProcessor::wrapperType_VST;
        group = std::make_unique<AlxMidiInputGroupModule> (&container, std::move (setup));
        group->initialise();

        input = group->getInput (0);
        input->getHostMidiPin()->connect (&hostCable);
        input->getKeyboardPin()->connect (&keyboardCable);
        input->getMidiOutputPin()->connect (&outputCable);
        // The pins are bound to the test cables before connect, so the input fills the very
        // keyboard state and buffer the test reads.
        input->connect();

        // The transport and the group are prepared with the same rate and block size; the pump
        // then delivers the messages posted during setup.
        transport->prepareToPlay (48000.0, 512);
        transport->setBpm (120.0f);
        group->prepareToPlay (48000.0, 512);
        alxtest::pumpMessages();
    }

    void TearDown() override
    {
        // The input is disconnected before its group is destroyed, and the modules are then
        // destroyed in the reverse order of their creation.
        input->disconnect();
        group.reset();
        transport.reset();
        program.reset();
        alxtest::pumpMessages();
    }

    static void choose (AlxParameter* parameter, const juce::String& text)
    {
        auto* value = parameter->getDomain()->findByText (text);
        ASSERT_NE (value, nullptr) << text;
        // The value is looked up by its display text; text that is not in the domain fails the
        // test here instead of passing a null value on.
        parameter->setValue (value, AlxChangeSource::userInterface, false, false);
    }

    AlxModuleContainer container;
    AlxMidiCable hostCable { new juce::MidiBuffer(), true };
    AlxMidiKeyboardCable keyboardCable { new juce::MidiKeyboardState(), true };
    AlxMidiCable outputCable { new juce::MidiBuffer(), true };

    std::unique_ptr<AlxProgramModule> program;
    std::unique_ptr<AlxTransportModule> transport;
    std::unique_ptr<AlxMidiInputGroupModule> group;
    AlxMidiInputModule* input = nullptr;
};

TEST_F (AlxDemoSequences, NameTheTwoTracksAndPlayTheChosenOneThroughTheMidiInput)
{
    // Loading gives the input's sequencer the two demo files and fills the group's track domain
    // with their names, as checked below.
    EXPECT_TRUE (alxLoadDemoSequences (*group));
    alxtest::pumpMessages();

    auto* sequencer = dynamic_cast<AlxMidiSequencer*> (&input->getTrackRenderer());
    ASSERT_NE (sequencer, nullptr);
    ASSERT_EQ (sequencer->getFiles().size(), 2);

    struct Case
    {
        const char* name;
        const char* description;
    };

    const Case cases[] = {
        { "Demo me! (chords)", "Built-in midi sequence for demo/testing purposes. Use with lead instrument" },
        { "Demo me! (bass)", "Built-in midi sequence for demo/testing purposes. Use with bass instrument" },
    };

    // The track values follow file order, so value k names file k.
    const auto& tracks = group->getDomainSet()->getTrackDomain()->getValues();
    ASSERT_EQ (tracks.size(), 2u);

    choose (input->getSourceParameter(), "Track");
    transport->positionInfo.bpm = 120.0;
    transport->positionInfo.timeSigNumerator = 4;
    transport->positionInfo.timeSigDenominator = 4;
    // With Track as the source and the transport playing at 120 bpm in 4/4, each block the input
    // processes renders the chosen track.
    transport->getStateParameter()->setValue (transport->getDomainSet()->getTransportStateDomain()->playing, 0, false, false);

    // The new track list rewound the song; the reset it sent releases the keys after this block.
    input->processBlock (512);
    ASSERT_FALSE (input->isResetPending());

    for (int k = 0; k < 2; ++k)
    {
        const auto& c = cases[k];
        SCOPED_TRACE (c.name);

        auto* value = tracks[(size_t) k];
        EXPECT_EQ (value->getText(), c.name);
        EXPECT_EQ (value->getDescription(), c.description);

        // Choosing by name must select index k, the file the sequencer renders in the next block.
        choose (input->getTrackParameter(), c.name);
        ASSERT_EQ (input->getTrackParameter()->getValueIndex(), k);

        // From the start of the song, the first chord (or bass note) of file k is held.
        keyboardCable.getObject()->allNotesOff (0);
        // The keyboard is cleared first so that keys from the previous track are not counted;
        // position 0 places the file's first tick in this block.
        transport->positionInfo.ppqPosition = 0.0;
        hostCable.getObject()->clear();
        input->processBlock (512);

        std::set<int> held;

        // Keys are read on channel 1, the only channel the demo files use, as the archive test
        // checks.
        for (int n = 0; n < 128; ++n)
            if (keyboardCable.getObject()->isNoteOn (1, n))
                held.insert (n);

        // The held keys must equal the file's note-ons at tick 0: the first chord for the lead,
        // the first note for the bass.
        EXPECT_EQ (held, notesAtTickZero (*sequencer->getFiles()[k]));
        EXPECT_FALSE (held.empty());
    }
}
