/*
 * Plays one track of a loaded MIDI file per block and loads such files from streams and ZIP
 * archives. renderTrack finds the track, sizes its loop with getLoopLength and maps the
 * transport's quarter-note position to a tick inside the loop. It then passes one tick range to
 * addEvents, or two when the block wraps, and addEvents writes each event at a sample offset.
 * Files are only appended while loading and only read while rendering. alxLoadDemoSequences fills
 * a sequencer from the built-in archive and installs it on the MIDI input group.
 */
#include "modules/AlxMidiSequencer.h"

#include "modules/AlxMidiInputDomains.h"
#include "modules/AlxMidiInputGroupModule.h"
#include "core/AlxArchive.h"
#include "core/AlxUtilities.h"

#include "AlxEmbeddedArchives.h"

#include <cmath>

//==============================================================================
void AlxMidiSequencer::renderTrack (int fileIndex, int trackIndex, double ppqPosition, int numSamples,
                                    double samplesPerQuarter, int quartersPerBar, juce::MidiBuffer& out)
{
    const auto* track = findTrack (fileIndex, trackIndex);

    if (track == nullptr)
        return;

    const double loopLength = getLoopLength (*track, quartersPerBar);

    // A loop of length 0 has no position within it, and a rate that is not finite and positive
    // gives no block length in ticks.
    if (! (loopLength > 0.0) || ! std::isfinite (loopLength)
        || ! (samplesPerQuarter > 0.0) || ! std::isfinite (samplesPerQuarter)
        || ! std::isfinite (ppqPosition))
        return;

    // The block's position within the loop, and where it ends (beyond the loop when it wraps).
    const double position = ppqPosition * ticksPerQuarterNote;
    // floor rather than fmod keeps negative positions inside the loop: position -96 in a 384-tick
    // loop gives floor(-0.25) = -1, so startTick is 288.
    const double startTick = position - std::floor (position / loopLength) * loopLength;
    // Example: 512 samples at 22050 samples per quarter span 512 * 96 / 22050 ≈ 2.23 ticks, so a
    // block at ppqPosition 2.5 covers ticks 240 .. 242.23.
    const double endTick = startTick + numSamples * (double) ticksPerQuarterNote / samplesPerQuarter;

    // getNextIndexAtTime gives the first event at or after startTick, so this first range never
    // yields a negative offset.
    addEvents (*track, track->getNextIndexAtTime (startTick), endTick, startTick, 0.0, samplesPerQuarter, out);

    // Wrapping: startTick 383.04 in a 384-tick loop ends at 385.27. The second pass reads ticks 0
    // .. 1.27 shifted by 384, so tick 1 lands floor(1.96) = 1 tick in, which is 229 samples at
    // 22050 per quarter.
    if (endTick > loopLength)
        addEvents (*track, 0, endTick - loopLength, startTick, loopLength, samplesPerQuarter, out);
}

bool AlxMidiSequencer::loadMidiFile (juce::InputStream& stream)
{
    auto file = std::make_unique<juce::MidiFile>();

    if (! file->readFrom (stream))
        return false;

    files.add (file.release());
    return true;
}

bool AlxMidiSequencer::loadMidiFileArchive (juce::InputStream& stream)
{
    juce::ZipFile zip (stream);
    juce::MemoryBlock entry;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        if (! alxReadZipEntry (zip, i, entry))
            return false;

        // The stream reads entry without a copy and lives only for this iteration, so it is gone
        // before the next read overwrites entry.
        juce::MemoryInputStream entryStream (entry, false);

        if (! loadMidiFile (entryStream))
            return false;
    }

    return true;
}

const juce::OwnedArray<juce::MidiFile>& AlxMidiSequencer::getFiles() const
{
    return files;
}

double AlxMidiSequencer::getLoopLength (const juce::MidiMessageSequence& track, int quartersPerBar) noexcept
{
    double length = track.getEndTime();

    if (quartersPerBar > 0)
    {
        const double bar = (double) quartersPerBar * ticksPerQuarterNote;

        // With four quarters per bar (384 ticks), a track ending at tick 400 becomes (floor(400 /
        // 384) + 1) * 384 = 768. One ending at 384 stays 384, and an empty one stays 0.
        if (std::fmod (length, bar) != 0.0)
            length = (std::floor (length / bar) + 1.0) * bar;
    }

    return length;
}

const juce::MidiMessageSequence* AlxMidiSequencer::findTrack (int fileIndex, int trackIndex) const noexcept
{
    const auto* file = files[fileIndex];

    if (file == nullptr || trackIndex < 0 || trackIndex >= file->getNumTracks())
        return nullptr;

    return file->getTrack (trackIndex);
}

void AlxMidiSequencer::addEvents (const juce::MidiMessageSequence& track, int first, double lastTick,
                                  double startTick, double tickShift, double samplesPerQuarter, juce::MidiBuffer& out)
{
    AlxMidiBufferWriter writer (out);

    for (int i = first; i < track.getNumEvents(); ++i)
    {
        const auto& message = track.getEventPointer (i)->message;
        const double tick = message.getTimeStamp();

        // The track's events are in time order, so the first one past lastTick ends the range.
        if (tick > lastTick)
            break;

        // File-only meta events (names, tempo, time signature, end of track) are not MIDI that can
        // be sent: their status byte 0xFF means System Reset on a wire.
        if (message.isMetaEvent())
            continue;

        // Whole ticks after the block's start, then samples, the fraction dropped.
        const auto offset = (int) (std::floor (tick - startTick + tickShift) * samplesPerQuarter / ticksPerQuarterNote);
        writer.add (message, offset);
    }
}

//==============================================================================
juce::StringArray alxDemoSequenceNames()
{
    return { "Demo me! (chords)", "Demo me! (bass)" };
}

juce::StringArray alxDemoSequenceDescriptions()
{
    return { "Built-in midi sequence for demo/testing purposes. Use with lead instrument",
             "Built-in midi sequence for demo/testing purposes. Use with bass instrument" };
}

bool alxLoadDemoSequences (AlxMidiInputGroupModule& group)
{
    if (auto* domains = group.getDomainSet())
        domains->getTrackDomain()->setTracks (alxDemoSequenceNames(), alxDemoSequenceDescriptions());

    auto sequencer = std::make_unique<AlxMidiSequencer>();
    const bool loaded = sequencer->loadMidiFileArchive (*AlxEmbeddedArchives::demosequences().createInputStream());

    if (auto* input = group.getInput (0))
        input->setTrackRenderer (std::move (sequencer));

    return loaded;
}
