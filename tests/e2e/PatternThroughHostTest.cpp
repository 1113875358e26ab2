// Patterns through the built .so: held notes or a built-in track in, triggered notes out to the
// host or the built-in synthesiser.

#include "AlxLoadedPlugin.h"
#include "support/AlxHostTimingEdges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

using alx::testhost::MidiEvent;
using alx::testhost::PluginHost;

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;
constexpr double bpm = 120.0;
constexpr double quartersPerBlock = blockSize / (sampleRate * 60.0 / bpm);

// One MIDI event of a run, at its absolute sample counted from the run's first block.
struct Note
{
    long long sample;
    int status, key;

    // All three fields must match, so two runs' vectors compare equal only when every event falls
    // on the same sample with the same status and key.
    bool operator== (const Note& o) const { return sample == o.sample && status == o.status && key == o.key; }
};

class PatternThroughHost : public AlxLoadedPluginTest
{
protected:
    PatternThroughHost() : AlxLoadedPluginTest (sampleRate, blockSize, bpm) {}

    /** Runs blocks with the host playing from ppq, collecting note-ons and note-offs. */
    std::vector<Note> play (double ppq, int blocks, const std::vector<MidiEvent>& firstBlockIn = {})
    {
        std::vector<Note> notes;

        for (int b = 0; b < blocks; ++b)
        {
            // Ppq and sample position advance together, the sample position being ppq times 22050.
            // Example: b = 2 from ppq 0 gives ppq ≈ 0.0464 and sample 1024.
            host.setTransport (bpm, ppq + b * quartersPerBlock, true, (ppq + b * quartersPerBlock) * sampleRate * 60.0 / bpm);
            // Input goes with the first block only; keys pressed there stay held through the later
            // blocks.
            auto result = host.process (blockSize, b == 0 ? firstBlockIn : std::vector<MidiEvent> {});

            for (auto& e : result.midiOut)
            {
                // The mask 0xe0 keeps statuses 0x80 to 0x9f, note-offs and note-ons on any
                // channel, and only three-byte events.
                if (e.bytes.size() == 3 && (e.bytes[0] & 0xe0) == 0x80)
                {
                    // A note-on with velocity 0 is counted as a note-off, as MIDI defines; the
                    // channel is dropped by storing a bare 0x90 or 0x80.
                    const bool on = (e.bytes[0] & 0xf0) == 0x90 && e.bytes[2] > 0;
                    notes.push_back ({ (long long) b * blockSize + e.sampleOffset, on ? 0x90 : 0x80, e.bytes[1] });
                }
            }

            // Only the final block's audio is kept, for checks on how a run ends.
            lastAudio = result.audio;
        }

        return notes;
    }

    // The root mean square over every sample of every channel of all the blocks; the transport
    // gets no sample position here.
    double rmsOfBlocks (double ppq, int blocks, const std::vector<MidiEvent>& firstBlockIn = {}, int slowBlocks = 0)
    {
        double sum = 0.0;
        long long count = 0;

        for (int b = 0; b < blocks; ++b)
        {
            host.setTransport (bpm, ppq + b * quartersPerBlock, true);
            auto result = host.process (blockSize, b == 0 ? firstBlockIn : std::vector<MidiEvent> {});

            // Time for the plug-in's message thread to deliver the transport's start.
            if (b < slowBlocks)
                std::this_thread::sleep_for (std::chrono::milliseconds (2));

            for (auto& channel : result.audio)
                for (float s : channel)
                {
                    sum += (double) s * s;
                    ++count;
                }

            lastAudio = result.audio;
        }

        // With no samples (zero blocks or no channels) the divisor stays 1 and the result is 0
        // instead of a division by zero.
        return std::sqrt (sum / (double) std::max (count, 1LL));
    }

    std::vector<std::vector<float>> lastAudio;
};

// Sweeps the parameter from 0 to 1 in thousandths and stops at the first value whose display
// equals text, leaving the parameter there; on no match it returns -1 and the parameter is left at
// 1.0.
int findParameterValue (PluginHost& host, int index, const std::string& text)
{
    for (int step = 0; step <= 1000; ++step)
    {
        host.setParameter (index, (float) step / 1000.0f);
        if (host.getParameterDisplay (index) == text)
            return step;
    }

    return -1;
}
} // namespace

TEST_F (PatternThroughHost, ADemonstrationTrackPlaysTheTriggeredPatternToTheHostAndReplaysIt)
{
    // The setting that reads "Built-in synth" is pointed at "VST host", so the triggered notes
    // come out as MIDI for the test to read.
    replaceInBank ("<pv i=\"0\" v=\"Built-in synth\"/>", "<pv i=\"0\" v=\"VST host\"/>");

    // The host stops (the transport resets and lets go of every key), then plays from a quarter
    // note before the second chord; the transport follows once the plug-in's message thread
    // has delivered the start.
    auto pass = [this]
    {
        // Both passes start from the same stopped state, which is what lets the second be compared
        // with the first.
        settle();

        std::vector<Note> notes;
        // 9 / 0.02322 ≈ 387.6, so 388 blocks: nine quarters from ppq 7.
        const int blocks = (int) std::ceil (9.0 / quartersPerBlock);

        for (int b = 0; b < blocks; ++b)
        {
            // Each block is a separate call to play, whose sample counts start at 0, so b *
            // blockSize turns them into samples of the whole pass; only note-ons are kept.
            for (auto& n : play (7.0 + b * quartersPerBlock, 1))
                if (n.status == 0x90)
                    notes.push_back ({ n.sample + (long long) b * blockSize, n.status, n.key });

            // The first 20 blocks each wait 2 ms so the message thread can deliver the start,
            // letting both passes meet the transport the same way.
            if (b < 20)
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        return notes;
    };

    const auto first = pass();

    EXPECT_GT (first.size(), 8u) << "the chords are struck on the grid";
    EXPECT_EQ (pass(), first) << "the same note-ons at the same times";
}

TEST_F (PatternThroughHost, AHeldChordSoundsOnTheBuiltInSynthesiserAtTheLevelOfTheGain)
{
    // Only the input side changes: held keys come from the host and the pattern still sounds on
    // the built-in synthesiser.
    replaceInBank ("<pv i=\"0\" v=\"Track\"/>", "<pv i=\"0\" v=\"VST host\"/>");

    // A C major triad at velocity 100, all at sample 0 of the first block.
    const std::vector<MidiEvent> chord = { { 0, { 0x90, 60, 100 } }, { 0, { 0x90, 64, 100 } }, { 0, { 0x90, 67, 100 } } };
    const int gainIndex = 32;
    // 4 / 0.02322 ≈ 172.3, so 173 blocks, four quarters.
    const int blocks = (int) std::ceil (4.0 / quartersPerBlock);

    // The chord goes in once; later calls send no input, so the keys stay held across all three
    // measurements.
    const double loud = rmsOfBlocks (0.0, blocks, chord, 20);
    EXPECT_GT (loud, 0.0);

    ASSERT_GE (findParameterValue (host, gainIndex, "-12.0 dB"), 0) << host.getParameterDisplay (gainIndex);
    // Continues from ppq 4, where the first measurement ended, with the gain lowered.
    const double quieter = rmsOfBlocks (4.0, blocks);
    EXPECT_GT (quieter, 0.0);
    EXPECT_LT (quieter, loud);

    ASSERT_GE (findParameterValue (host, gainIndex, "-oo dB"), 0);
    // Four blocks let the level fall to silence; the single block after it is the one whose audio
    // stays in lastAudio.
    rmsOfBlocks (8.0, 4); // the ramp down
    rmsOfBlocks (9.0, 1);

    int nonZero = 0;
    for (auto& channel : lastAudio)
        for (float s : channel)
            nonZero += s != 0.0f ? 1 : 0;

    // Exactly one non-zero sample across every channel of the final block.
    EXPECT_EQ (nonZero, 1) << "silence but for the one sample that keeps hosts from sleeping";
}

TEST_F (PatternThroughHost, FollowsTheHostsTempoAndTimeSignatureBeyondWhatTheParametersHold)
{
    replaceInBank ("<pv i=\"0\" v=\"Track\"/>", "<pv i=\"0\" v=\"VST host\"/>");
    // Both ends go through the host: the held key comes in from it and the triggered notes go out
    // to it.
    replaceInBank ("<pv i=\"0\" v=\"Built-in synth\"/>", "<pv i=\"0\" v=\"VST host\"/>");
    // Parameter 0 set to "1/32" (read as the step length in the demonstration test below), the
    // value the rows' expectations are checked at.
    ASSERT_GE (findParameterValue (host, 0, "1/32"), 0) << host.getParameterDisplay (0);

    constexpr double step = alxtest::hostTimingEdgeStep;

    for (const auto& row : alxtest::hostTimingEdges)
    {
        SCOPED_TRACE (row.name);

        // Grooved rows set parameters 6, 8 and 10 to these displays; nothing resets them, so they
        // stay set for every later row.
        if (row.grooved)
        {
            ASSERT_GE (findParameterValue (host, 6, "Beat 1"), 0);
            ASSERT_GE (findParameterValue (host, 8, "1.00"), 0);
            ASSERT_GE (findParameterValue (host, 10, "1.00"), 0);
        }

        // Each row starts stopped, so no key held by the previous row carries over.
        settle(); // the host stops: the held keys are let go

        // Example: a row at 120 bpm with a step of 0.25 quarters gives 22050 samples per quarter
        // and 5512.5 per step; 4 quarters make 16 steps and end = 88200.
        const double samplesPerQuarter = sampleRate * 60.0 / row.bpm;
        const double samplesPerStep = step * samplesPerQuarter;
        // The cast truncates, so only whole steps within the row's quarters are counted.
        const auto steps = (long long) (row.quarters / step);
        const auto end = (long long) std::ceil ((double) steps * samplesPerStep);
        std::vector<long long> noteOns;

        for (int b = 0; (long long) b * blockSize < end; ++b)
        {
            // A full time info, not setTransport, so the row's time signature reaches the plug-in;
            // ppq is derived from the sample position so both agree at any tempo.
            alx::testhost::vst2::VstTimeInfo info {};
            info.samplePos = (double) b * blockSize;
            info.sampleRate = sampleRate;
            info.ppqPos = info.samplePos / samplesPerQuarter;
            info.tempo = row.bpm;
            info.timeSigNumerator = row.numerator;
            info.timeSigDenominator = row.denominator;
            info.flags = alx::testhost::vst2::kVstTempoValid | alx::testhost::vst2::kVstPpqPosValid
                       | alx::testhost::vst2::kVstTimeSigValid | alx::testhost::vst2::kVstTransportPlaying;
            host.setTimeInfo (info);

            // Middle C pressed in the first block only and held for the rest of the row.
            for (const auto& e : host.process (blockSize, b == 0 ? std::vector<MidiEvent> { { 0, { 0x90, 60, 100 } } } : std::vector<MidiEvent> {}).midiOut)
            {
                const auto sample = (long long) b * blockSize + e.sampleOffset;

                // Note-ons at or after end belong to a step past the counted ones and are left
                // out.
                if (e.bytes.size() == 3 && (e.bytes[0] & 0xf0) == 0x90 && e.bytes[2] > 0 && sample < end)
                    noteOns.push_back (sample);
            }
        }

        int offTheGrid = 0;

        for (const auto sample : noteOns)
        {
            // k is the nearest grid index; the expected sample is its position rounded down. The
            // 1.0e-6 keeps an exact position such as 11025 from flooring to 11024 when the product
            // comes out a hair below it. Example: with 5512.5 samples per step, k = 3 gives 16537,
            // so a note-on at 16538 is off the grid.
            const auto k = std::llround ((double) sample / samplesPerStep);
            offTheGrid += sample != (long long) std::floor ((double) k * samplesPerStep + 1.0e-6) ? 1 : 0;
        }

        // One note-on per whole step, while the number off the grid must equal the row's own
        // expectation, which may be more than zero.
        EXPECT_EQ ((long long) noteOns.size(), steps);
        EXPECT_EQ (offTheGrid, row.expectedOffTheGrid);
    }
}

//==============================================================================
/*  The host starts at 0 with a chord held from its first block: the grid point at 0 sounds at
    sample 0 of that very block, and a song renders the same whether the host paces its blocks in
    real time (the plug-in's message thread keeps up) or runs them back to back (an export). The
    same when the host stands still and a MIDI Start in the first block starts the song.
*/
namespace
{
const std::vector<MidiEvent> heldChord = { { 0, { 0x90, 60, 100 } }, { 0, { 0x90, 64, 100 } }, { 0, { 0x90, 67, 100 } } };

enum class SongStart
{
    hostPlays,       // the host's transport plays from 0
    midiStartMessage // the host stands still; MIDI Start comes with the chord
};

// Loads its own plug-in, so each render starts fresh, and returns every MIDI event the plug-in
// sends, not only notes.
std::vector<Note> renderSongThroughHost (bool paced, int blocks, SongStart songStart = SongStart::hostPlays)
{
    PluginHost host;

    // On a failed load the failure is recorded and the empty result makes the callers' checks fail
    // too.
    if (! host.load (ALX_PLUGIN_SO_PATH))
    {
        ADD_FAILURE() << host.getLastError();
        return {};
    }

    host.open();

    // Held keys come from the host, and the pattern goes back to it.
    auto chunk = host.getChunk (false);
    std::string text (chunk.begin(), chunk.end());

    // Both replacements are attempted; a missing one is reported and the other still goes ahead.
    for (const std::string from : { "<pv i=\"0\" v=\"Built-in synth\"/>", "<pv i=\"0\" v=\"Track\"/>" })
    {
        const auto at = text.find (from);
        EXPECT_NE (at, std::string::npos) << from;

        if (at != std::string::npos)
            text.replace (at, from.size(), "<pv i=\"0\" v=\"VST host\"/>");
    }

    // The state is loaded before prepare, so playback starts with it.
    host.setChunk (std::vector<std::uint8_t> (text.begin(), text.end()), false);
    host.prepare (sampleRate, blockSize);

    auto firstBlock = heldChord;

    if (songStart == SongStart::midiStartMessage)
        firstBlock.insert (firstBlock.begin(), MidiEvent { 0, { 0xfa } });

    std::vector<Note> notes;

    for (int b = 0; b < blocks; ++b)
    {
        if (songStart == SongStart::hostPlays)
        {
            const double ppq = b * quartersPerBlock;
            host.setTransport (bpm, ppq, true, ppq * sampleRate * 60.0 / bpm);
        }
        else
        {
            // The transport stays stopped at ppq 0 in every block; only the MIDI Start can set the
            // song going.
            host.setTransport (bpm, 0.0, false);
        }

        const auto result = host.process (blockSize, b == 0 ? firstBlock : std::vector<MidiEvent> {});

        // Status is the raw first byte (0 for an empty event) and key the second byte or -1, so
        // non-note messages take part in comparisons too.
        for (const auto& e : result.midiOut)
            notes.push_back ({ (long long) b * blockSize + e.sampleOffset, e.bytes.empty() ? 0 : e.bytes[0],
                               e.bytes.size() > 1 ? e.bytes[1] : -1 });

        // Paced blocks wait 1 ms each, less than the 11.6 ms a block lasts; back-to-back blocks
        // never wait.
        if (paced)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    host.release();
    host.unload();
    return notes;
}
} // namespace

TEST (PatternAtTheHostsStart, TheFirstChordSoundsAtSampleZeroOfTheFirstPlayingBlock)
{
    // Eight blocks, about 0.19 quarters, enough to reach the first chord.
    const auto notes = renderSongThroughHost (false, 8);

    ASSERT_FALSE (notes.empty());
    EXPECT_EQ (notes.front().sample, 0);
    EXPECT_EQ (notes.front().status & 0xf0, 0x90);
}

TEST (PatternAtTheHostsStart, ASongRendersTheSameBackToBackAsInRealTime)
{
    // 30 * 44100 / 512 ≈ 2584.0, rounded up to 2584 blocks.
    const int blocks = (int) std::ceil (30.0 * sampleRate / blockSize); // 30 seconds
    const auto realTime = renderSongThroughHost (true, blocks);
    const auto exported = renderSongThroughHost (false, blocks);

    EXPECT_GE (realTime.size(), 200u) << "the chord struck on the program's grid for half a minute";
    EXPECT_EQ (exported, realTime);
}

TEST (PatternAtTheHostsStart, AMidiStartWithAKeyInItsBlockPlaysFromGridPointZeroPacedOrBackToBack)
{
    // 4 * 44100 / 512 ≈ 344.5, so 345 blocks.
    const int blocks = (int) std::ceil (4.0 * sampleRate / blockSize); // 4 seconds
    const auto realTime = renderSongThroughHost (true, blocks, SongStart::midiStartMessage);
    const auto exported = renderSongThroughHost (false, blocks, SongStart::midiStartMessage);

    ASSERT_FALSE (exported.empty()) << "rendered back to back, the song plays";
    EXPECT_EQ (exported.front().sample, 0);
    EXPECT_EQ (exported.front().status & 0xf0, 0x90);
    EXPECT_GE (exported.size(), 40u);
    EXPECT_EQ (exported, realTime);
}

//==============================================================================
/*  The factory default plays the demonstration chords into the pattern: the first chord sounds
    at sample 0 of the host's first playing block, and every note-on, chord changes included,
    sits on the step grid.
*/
TEST (PatternAtTheHostsStart, TheDemonstrationTrackSoundsFromSampleZeroAndEveryNoteOnOnTheStepGrid)
{
    PluginHost host;
    ASSERT_TRUE (host.load (ALX_PLUGIN_SO_PATH)) << host.getLastError();
    host.open();

    // The factory default, with the pattern going to the host.
    auto chunk = host.getChunk (false);
    std::string text (chunk.begin(), chunk.end());
    const std::string synth = "<pv i=\"0\" v=\"Built-in synth\"/>";
    const auto at = text.find (synth);
    ASSERT_NE (at, std::string::npos);
    text.replace (at, synth.size(), "<pv i=\"0\" v=\"VST host\"/>");
    host.setChunk (std::vector<std::uint8_t> (text.begin(), text.end()), false);
    host.prepare (sampleRate, blockSize);

    // The step displays the test knows, each with its length in quarters.
    const std::pair<std::string, double> steps[] = { { "1/4", 1.0 }, { "1/8", 0.5 }, { "1/16", 0.25 }, { "1/32", 0.125 } };
    double step = 0.0;

    // A default display outside this table leaves step at 0, which the assertion below reports.
    for (const auto& [stepText, quarters] : steps)
        if (host.getParameterDisplay (0) == stepText)
            step = quarters;

    ASSERT_GT (step, 0.0) << "the default step " << host.getParameterDisplay (0);

    // Sixteen bars: every chord of the track.
    const double samplesPerStep = step * sampleRate * 60.0 / bpm;
    // 64 quarters, sixteen bars of four quarters: 64 / 0.02322 ≈ 2756.25, so 2757 blocks.
    const int blocks = (int) std::ceil (64.0 / quartersPerBlock);
    std::vector<long long> noteOns;

    for (int b = 0; b < blocks; ++b)
    {
        const double ppq = b * quartersPerBlock;
        host.setTransport (bpm, ppq, true, ppq * sampleRate * 60.0 / bpm);

        for (const auto& e : host.process (blockSize).midiOut)
            if (e.bytes.size() == 3 && (e.bytes[0] & 0xf0) == 0x90 && e.bytes[2] > 0)
                noteOns.push_back ((long long) b * blockSize + e.sampleOffset);
    }

    host.release();
    host.unload();

    ASSERT_FALSE (noteOns.empty());
    EXPECT_EQ (noteOns.front(), 0) << "the first chord at sample 0 of the first playing block";

    for (const auto sample : noteOns)
    {
        // The same grid test as the timing edges: the nearest step index, then that step's
        // position rounded down, with 1.0e-6 against flooring an exact position one sample low.
        const auto k = std::llround ((double) sample / samplesPerStep);
        EXPECT_EQ (sample, (long long) std::floor ((double) k * samplesPerStep + 1.0e-6)) << "a note-on off the step grid";
    }
}
