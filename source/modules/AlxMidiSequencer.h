#pragma once

#include "modules/AlxMidiInputModule.h"

#include <juce_audio_basics/juce_audio_basics.h>

class AlxMidiInputGroupModule;

/*  The MIDI file sequencer: plays built-in Standard MIDI Files as the MIDI input module's "Track"
    source (plugged in with AlxMidiInputModule::setTrackRenderer).

        files   the loaded MIDI files, in load order; file k is what the track parameter's value
                index k selects

    Time base: event times are read as ticks at 96 per quarter note, whatever time format the
    file declares; the files are written that way.

    Playback keeps no state: each block renders the events of one track that fall into the block
    for the transport's song position, looped in whole bars. The loop length is the last event's
    tick, raised to the end of its bar. Rewinding or relocating the transport moves the track with
    it.

    Loading runs once on the creating thread, before processing starts; renderTrack runs on the
    audio thread under the processor's callback lock and only reads the files.
*/
class AlxMidiSequencer : public AlxMidiTrackRenderer
{
public:
    /** The ticks per quarter note that event times are read in. */
    static constexpr int ticksPerQuarterNote = 96;

    AlxMidiSequencer() = default;

    /** Deletes every file. */
    ~AlxMidiSequencer() override = default;

    /** Audio thread. Adds to out the events of track trackIndex of file fileIndex that lie in the
        block starting at ppqPosition (quarter notes) and lasting numSamples samples, each at the
        whole ticks it lies after the block's start, in samples (the fraction of a tick dropped).
        Events exactly at the block's start and exactly at its end are both added, so an event
        on the boundary of two blocks reaches both: the first at numSamples when the block spans
        whole ticks, the next at 0. A block crossing the loop's end continues with the loop's
        first events. Meta events are copied like the others.

        Renders nothing for a missing file or track, a track of loop length 0 (empty, or every
        event at tick 0), or a samplesPerQuarter or position that is 0, negative or not finite.
        quartersPerBar of 0 or less loops at the last event's tick.
    */
    void renderTrack (int fileIndex, int trackIndex, double ppqPosition, int numSamples,
                      double samplesPerQuarter, int quartersPerBar, juce::MidiBuffer& out) override;

    /** Creating thread. Reads one Standard MIDI File, every event of every track kept with its
        time in ticks; appends it to the files and returns true, or returns false and keeps
        nothing when the stream is not such a file.
    */
    virtual bool loadMidiFile (juce::InputStream& stream);

    /** Creating thread. Opens the stream (which stays the caller's) as a ZIP archive and loads
        its entries in archive order with loadMidiFile. Stops at the first entry that cannot be
        read completely or is not a MIDI file and returns false; the files loaded before it stay.
        An archive without entries returns true.
    */
    virtual bool loadMidiFileArchive (juce::InputStream& stream);

    /** Any thread, once loading is over. The loaded files in load order. */
    virtual const juce::OwnedArray<juce::MidiFile>& getFiles() const;

    /** Any thread. The loop length in ticks of a track: its last event's tick (0 when empty),
        raised to the end of its bar when quartersPerBar > 0 and the tick is not already at the
        end of a bar.
    */
    static double getLoopLength (const juce::MidiMessageSequence& track, int quartersPerBar) noexcept;

private:
    /** Audio thread. The track, or null when the file or the track is missing. */
    const juce::MidiMessageSequence* findTrack (int fileIndex, int trackIndex) const noexcept;

    /** Audio thread. Adds the events from index first on, up to the first whose tick is after
        lastTick, each at the whole ticks of (tick - startTick + tickShift) in samples.
    */
    static void addEvents (const juce::MidiMessageSequence& track, int first, double lastTick,
                           double startTick, double tickShift, double samplesPerQuarter, juce::MidiBuffer& out);

    juce::OwnedArray<juce::MidiFile> files;

    JUCE_DECLARE_NON_COPYABLE (AlxMidiSequencer)
};

//==============================================================================
/** The texts of the built-in demonstration tracks, in file order: names for the track list and
    their descriptions.
*/
juce::StringArray alxDemoSequenceNames();
juce::StringArray alxDemoSequenceDescriptions();

/** Creating thread, once, before processing starts (the root's loadDemoSequences). Registers the
    demonstration tracks with the group's track domain, so that track value 0 is "Demo me!
    (chords)" and value 1 "Demo me! (bass)", then loads the compiled-in demonstration archive into
    a new sequencer and makes it the track renderer of the group's MIDI input module 0. Returns
    whether the archive loaded completely (the root does not need it).
*/
bool alxLoadDemoSequences (AlxMidiInputGroupModule& group);
