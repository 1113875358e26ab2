/*  alx_make_demo_sequences: writes the two demonstration MIDI files that the plug-in carries in
    its "demosequences" archive, and checks that each has the layout the MIDI file sequencer and
    the track list rely on.

        alx_make_demo_sequences <output folder>

    Writes <output folder>/01-lead.mid (chords) and <output folder>/02-bass.mid (bass line):
    Standard MIDI Files of format 0 with one track at 96 ticks per quarter note, a track-name and
    a 4/4 time-signature meta event at tick 0, the notes on MIDI channel 1 (every note-on with its
    note-off), and an explicit end-of-track meta event as the last event. The end-of-track ticks
    (6516 and 6408) fall into the 17th bar, so both files loop every 17 bars of 4/4.

    Each file is read back with juce::MidiFile before it is written; a file that does not have
    that layout stops the build. The output depends only on this source.
*/

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr int ticksPerQuarter = 96;
constexpr int ticksPerBar = 4 * ticksPerQuarter;
constexpr int loopBars = 17;
constexpr int midiChannel = 1;

/** Notes released this many ticks before the next chord or bass note starts. */
constexpr int releaseGap = 12;

/** Notes that start and stop together: one chord, or one bass note. */
struct Chord
{
    int startTick;
    int endTick;
    std::vector<int> notes;
};

struct DemoSequence
{
    const char* fileName;
    const char* trackName;
    juce::uint8 velocity;
    std::vector<Chord> chords;
    int endOfTrackTick;
    int noteOnCount;
};

/** Chord starting at bar (1-based) and lasting bars, released releaseGap ticks early. */
Chord chordAt (int bar, int bars, std::vector<int> notes)
{
    const int start = (bar - 1) * ticksPerBar;
    return { start, start + bars * ticksPerBar - releaseGap, std::move (notes) };
}

/*  A minor: Am | F | C | G | Dm | Am, two bars each, then E7 held into the last bar. The lead
    voices the chords close around middle C; the bass plays their roots.
*/
DemoSequence leadSequence()
{
    return { "01-lead.mid", "lead", 90,
             {
                 chordAt (1, 2, { 57, 60, 64 }),        // Am  A3 C4 E4
                 chordAt (3, 2, { 57, 60, 65 }),        // F   A3 C4 F4
                 chordAt (5, 2, { 55, 60, 64 }),        // C   G3 C4 E4
                 chordAt (7, 2, { 55, 59, 62 }),        // G   G3 B3 D4
                 chordAt (9, 2, { 57, 62, 65 }),        // Dm  A3 D4 F4
                 chordAt (11, 2, { 57, 60, 64 }),       // Am  A3 C4 E4
                 { 12 * ticksPerBar, 6480, { 56, 59, 62, 64 } } // E7  G#3 B3 D4 E4
             },
             6516, 22 };
}

DemoSequence bassSequence()
{
    return { "02-bass.mid", "bass", 100,
             {
                 chordAt (1, 2, { 33 }),                // A1
                 chordAt (3, 2, { 29 }),                // F1
                 chordAt (5, 2, { 36 }),                // C2
                 chordAt (7, 2, { 31 }),                // G1
                 chordAt (9, 2, { 38 }),                // D2
                 chordAt (11, 2, { 33 }),               // A1
                 { 12 * ticksPerBar, 6336, { 28 } }     // E1
             },
             6408, 7 };
}

/** 4/4 with the usual 24 MIDI clocks per metronome click and 8 thirty-seconds per quarter note
    (juce::MidiMessage::timeSignatureMetaEvent writes 1 and 96 there).
*/
juce::MidiMessage fourFour()
{
    const juce::uint8 bytes[] = { 0xff, 0x58, 0x04, 4, 2, 24, 8 };
    return juce::MidiMessage (bytes, (int) sizeof (bytes));
}

juce::MidiFile makeFile (const DemoSequence& demo)
{
    juce::MidiMessageSequence track;

    auto add = [&track] (juce::MidiMessage message, int tick)
    {
        message.setTimeStamp (tick);
        track.addEvent (message);
    };

    add (juce::MidiMessage::textMetaEvent (3, demo.trackName), 0);
    add (fourFour(), 0);

    for (const auto& chord : demo.chords)
    {
        for (auto note : chord.notes)
        {
            add (juce::MidiMessage::noteOn (midiChannel, note, demo.velocity), chord.startTick);
            add (juce::MidiMessage::noteOff (midiChannel, note), chord.endTick);
        }
    }

    // Written explicitly: otherwise the writer ends the track at the last note-off, and the loop
    // length would follow the notes instead of the intended end.
    add (juce::MidiMessage::endOfTrack(), demo.endOfTrackTick);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (track);
    return file;
}

/** What is wrong with the file's bytes, read back as the plug-in reads them; empty when nothing. */
juce::String checkFile (const juce::MemoryBlock& bytes, const DemoSequence& demo)
{
    juce::MemoryInputStream stream (bytes, false);
    juce::MidiFile file;
    int format = -1;

    if (! file.readFrom (stream, true, &format))
        return "cannot be read back";

    if (format != 0 || file.getNumTracks() != 1)
        return "is not a format 0 file with one track";

    if (file.getTimeFormat() != ticksPerQuarter)
        return "does not have " + juce::String (ticksPerQuarter) + " ticks per quarter note";

    juce::MidiMessageSequence track (*file.getTrack (0));
    track.updateMatchedPairs();

    const int numEvents = track.getNumEvents();

    if (numEvents == 0)
        return "has no events";

    bool named = false, inFourFour = false;
    int noteOns = 0;

    for (int i = 0; i < numEvents; ++i)
    {
        const auto& m = track.getEventPointer (i)->message;
        const bool last = i == numEvents - 1;

        if (m.isEndOfTrackMetaEvent() != last)
            return "does not end with its only end-of-track event";

        if (m.isTrackNameEvent() && m.getTimeStamp() == 0.0)
            named = m.getTextFromTextMetaEvent() == demo.trackName;

        if (m.isTimeSignatureMetaEvent() && m.getTimeStamp() == 0.0)
        {
            int numerator = 0, denominator = 0;
            m.getTimeSignatureInfo (numerator, denominator);
            inFourFour = numerator == 4 && denominator == 4;
        }

        if (m.isNoteOnOrOff() && m.getChannel() != midiChannel)
            return "has a note outside channel " + juce::String (midiChannel);

        if (m.isNoteOn())
        {
            ++noteOns;

            if (track.getIndexOfMatchingKeyUp (i) < 0)
                return "has a note-on without its note-off";
        }
    }

    if (! named)
        return "lacks the track name \"" + juce::String (demo.trackName) + "\" at tick 0";

    if (! inFourFour)
        return "lacks a 4/4 time signature at tick 0";

    if (noteOns != demo.noteOnCount)
        return "has " + juce::String (noteOns) + " note-ons instead of " + juce::String (demo.noteOnCount);

    const auto endTick = track.getEventPointer (numEvents - 1)->message.getTimeStamp();

    if (endTick != (double) demo.endOfTrackTick)
        return "ends at tick " + juce::String (endTick) + " instead of " + juce::String (demo.endOfTrackTick);

    if ((int) std::ceil (endTick / ticksPerBar) != loopBars)
        return "does not loop at " + juce::String (loopBars) + " bars of 4/4";

    return {};
}

int fail (const juce::String& text)
{
    std::fprintf (stderr, "alx_make_demo_sequences: %s\n", text.toRawUTF8());
    return 1;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
        return fail ("usage: alx_make_demo_sequences <output folder>");

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));

    if (! folder.createDirectory())
        return fail ("cannot create " + folder.getFullPathName());

    for (const auto& demo : { leadSequence(), bassSequence() })
    {
        juce::MemoryBlock bytes;

        {
            juce::MemoryOutputStream out (bytes, false);

            if (! makeFile (demo).writeTo (out, 0))
                return fail (juce::String ("cannot write ") + demo.fileName);
        }

        const auto problem = checkFile (bytes, demo);

        if (problem.isNotEmpty())
            return fail (juce::String (demo.fileName) + " " + problem);

        // Written beside the target and moved into place, so that a failed run leaves no half file.
        const auto target = folder.getChildFile (demo.fileName);
        juce::TemporaryFile temporary (target);

        if (! temporary.getFile().replaceWithData (bytes.getData(), bytes.getSize())
            || ! temporary.overwriteTargetFileWithTemporary())
            return fail ("cannot write " + target.getFullPathName());
    }

    return 0;
}
