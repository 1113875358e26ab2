/*
 * Checks how sound banks become AlxSamplerSound objects: alxLoadSoundBank reading a ZIP stream
 * whose first entry is XML metadata, the compiled-in bank of ten looping wavetable sounds shared
 * by every AlxSynth, and AlxWavetable's synthesis steps, from choosing partials to filling tables
 * through a real FFT. Helpers build WAV files and deflated ZIP archives in memory, so each case
 * states its whole bank inline. LoadedBank loads an archive into a bare synthesiser, and
 * RecordingWavetable captures what createSounds would ask to synthesise without making tables.
 */
#include "AlxEmbeddedArchives.h"
#include "modules/AlxSoundBank.h"
#include "modules/AlxWavetable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using Channels = std::vector<std::vector<float>>;
using Entry = std::pair<juce::String, juce::MemoryBlock>;

// Takes the text's UTF-8 bytes without the terminating null, so entries hold exactly the text.
juce::MemoryBlock textBlock (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

/** A 32-bit float WAV file (exact samples). */
juce::MemoryBlock wavFile (const Channels& channels, double rate)
{
    // Reads the length from the first channel, so every case passes at least one channel, all of
    // equal length.
    const int numChannels = (int) channels.size();
    const int length = (int) channels.front().size();
    juce::MemoryBlock data;
    juce::WavAudioFormat wav;
    // The writer takes over the stream, which writes into data; 32 bits per sample keeps the float
    // values exact.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::MemoryOutputStream (data, false), rate,
                                                                          (unsigned int) numChannels, 32, {}, 0));
    juce::AudioBuffer<float> buffer (numChannels, length);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, channels[(size_t) c][(size_t) i]);

    writer->writeFromAudioSampleBuffer (buffer, 0, length);
    // Destroying the writer completes the file in data; returning before this would give an
    // unfinished recording.
    writer.reset();
    return data;
}

/** A ZIP archive with the entries in this order, deflated. */
juce::MemoryBlock zipArchive (const std::vector<Entry>& entries)
{
    juce::ZipFile::Builder builder;

    for (const auto& [name, data] : entries)
        builder.addEntry (new juce::MemoryInputStream (data, true), 9, name, juce::Time (2022, 6, 1, 12, 0));

    juce::MemoryBlock archive;
    juce::MemoryOutputStream out (archive, false);
    builder.writeToStream (out, nullptr);
    // Flushes so archive holds every written byte when returned, since out itself is destroyed
    // only after the return value is made.
    out.flush();
    return archive;
}

/** The sounds a bank gives, loaded into a bare synthesiser. */
struct LoadedBank
{
    // Loading failures surface only as fewer sounds, which the tests read through size().
    explicit LoadedBank (const juce::MemoryBlock& archive)
    {
        juce::MemoryInputStream in (archive, false);
        alxLoadSoundBank (synth, in);
    }

    int size() const { return synth.getNumSounds(); }
    AlxSamplerSound& sound (int index) const { return *dynamic_cast<AlxSamplerSound*> (synth.getSound (index).get()); }

    juce::Synthesiser synth;
};

std::vector<float> samplesOf (const AlxSamplerSound& sound, int channel, int count)
{
    const auto* p = sound.getSampleData()->getReadPointer (channel);
    return { p, p + count };
}

std::vector<int> notesOf (const juce::BigInteger& set)
{
    std::vector<int> notes;

    // findNextSetBit returns -1 past the last set bit, which ends the loop, so notes come out in
    // ascending order.
    for (int n = set.findNextSetBit (0); n >= 0; n = set.findNextSetBit (n + 1))
        notes.push_back (n);

    return notes;
}

// Both ends are included: range (3, 5) gives 3, 4, 5.
std::vector<int> range (int first, int last)
{
    std::vector<int> v;

    for (int n = first; n <= last; ++n)
        v.push_back (n);

    return v;
}

AlxSamplerSound& builtIn (int index)
{
    return *dynamic_cast<AlxSamplerSound*> (alxGetBuiltInSounds()[index].get());
}

// Seven amplitudes shared by several tests, so expected partial counts can be read as prefixes of
// this list.
const std::vector<float> organHarmonics { 1.0f, 0.95f, 0.90f, 0.80f, 0.65f, 0.45f, 0.15f };

/** Records what createSounds asks for instead of making the tables. */
struct RecordingWavetable : public AlxWavetable
{
    // Records the request and returns nullptr, so no table is synthesised and nothing usable is
    // added.
    AlxSamplerSound::Ptr createSound (int note, const std::vector<float>& partials) override
    {
        requests.push_back ({ note, partials });
        return nullptr;
    }

    std::vector<std::pair<int, std::vector<float>>> requests;
};

/** The magnitudes of the forward FFT of a table. */
std::vector<float> magnitudes (std::vector<float> table)
{
    // A real FFT of n samples gives n / 2 + 1 bins, from the constant component up to half the
    // table size; the result is not normalised.
    const int n = (int) table.size();
    auto* config = kiss_fftr_alloc (n, 0, nullptr, nullptr);
    std::vector<kiss_fft_cpx> bins ((size_t) n / 2 + 1);
    kiss_fftr (config, table.data(), bins.data());
    kiss_fftr_free (config);

    std::vector<float> result;

    for (const auto& b : bins)
        result.push_back (std::hypot (b.r, b.i));

    return result;
}

float peakOf (const std::vector<float>& table)
{
    float peak = 0.0f;

    for (float x : table)
        peak = std::max (peak, std::abs (x));

    return peak;
}
} // namespace

//==============================================================================
TEST (AlxSoundBank, TheCompiledInBankYieldsTenLoopingOctaveTables)
{
    // The embedded archive holds only metadata, so the built-in sounds are synthesised from
    // wavetable settings, not read from recordings.
    EXPECT_EQ (AlxEmbeddedArchives::soundbank().getEntryNames(), juce::StringArray ("_metadata.xml"));

    const auto& sounds = alxGetBuiltInSounds();
    ASSERT_EQ (sounds.size(), 10);

    // The root goes up from 69 in octaves to 117, then down from 57 to 9, which is the order the
    // tables are made in.
    const int roots[] = { 69, 81, 93, 105, 117, 57, 45, 33, 21, 9 };

    for (int i = 0; i < 10; ++i)
    {
        SCOPED_TRACE (roots[i]);
        const auto& sound = builtIn (i);
        EXPECT_EQ (sound.getRootNote(), roots[i]);
        // Each sound covers the twelve notes from root − 6 to root + 5, e.g. 63 to 74 for root 69.
        EXPECT_EQ (notesOf (sound.getNoteSet()), range (roots[i] - 6, roots[i] + 5));
        EXPECT_TRUE (sound.isLooping());
        EXPECT_TRUE (sound.getName().isEmpty());
        EXPECT_EQ (sound.getSourceRate(), 44100.0);
        EXPECT_EQ (sound.getLengthInSamples(), 262144);
        EXPECT_EQ (sound.getAttackInSamples(), 22);    // 0.0005 s
        EXPECT_EQ (sound.getReleaseInSamples(), 30870); // 0.7 s
        ASSERT_NE (sound.getSampleData(), nullptr);
        EXPECT_EQ (sound.getSampleData()->getNumChannels(), 2);
        // Four samples past the table's length; the next test expects them to be zero.
        EXPECT_EQ (sound.getSampleData()->getNumSamples(), 262144 + 4);
    }

    for (int note = 0; note < 128; ++note)
    {
        int playing = 0;

        for (auto* sound : sounds)
            playing += sound->appliesToNote (note) ? 1 : 0;

        // The ten twelve-note ranges tile notes 3 to 122 without overlap: 9 − 6 = 3 at the bottom
        // and 117 + 5 = 122 at the top.
        EXPECT_EQ (playing, (note < 3 || note > 122) ? 0 : 1) << note;
    }
}

TEST (AlxSoundBank, CompiledInTablesPeakAtOneOverRootTwoWithTheSecondChannelHalfATableLater)
{
    // 262144 = 2^18 samples per table, matching the lengths above.
    constexpr int n = 262144;
    const float quantum = 1.0f / 32768.0f;

    for (int s = 0; s < alxGetBuiltInSounds().size(); ++s)
    {
        SCOPED_TRACE (s);
        const auto& data = *builtIn (s).getSampleData();
        const float* left = data.getReadPointer (0);
        const float* right = data.getReadPointer (1);

        // Only the table itself is measured, within one 16-bit step of 1 / √2.
        EXPECT_NEAR (data.getMagnitude (0, 0, n), 1.0f / 1.4142f, quantum);

        int mismatches = 0;

        for (int i = 0; i < n; ++i)
            mismatches += right[i] != left[(i + n / 2) % n] ? 1 : 0;

        EXPECT_EQ (mismatches, 0);

        for (int i = n; i < n + 4; ++i)
            EXPECT_EQ (left[i], 0.0f); // guard samples
    }
}

TEST (AlxSynth, InstancesShareTheCompiledInSoundsAndHaveSixtyFourVoices)
{
    AlxSynth first, second;

    ASSERT_EQ (first.getNumSounds(), 10);
    ASSERT_EQ (second.getNumSounds(), 10);

    for (int i = 0; i < 10; ++i)
    {
        // Both instances hold the very objects in the built-in list, not copies of them.
        EXPECT_EQ (first.getSound (i).get(), alxGetBuiltInSounds()[i]);
        EXPECT_EQ (second.getSound (i).get(), alxGetBuiltInSounds()[i]);
    }

    EXPECT_EQ (first.getNumVoices(), 64);
    EXPECT_NE (dynamic_cast<AlxSamplerVoice*> (first.getVoice (63)), nullptr);
    // No playback rate has been set on a fresh instance.
    EXPECT_EQ (first.getSampleRate(), 0.0);
}

//==============================================================================
TEST (AlxWavetable, CutsEachOctavesPartialsBelowTheLimitInTheOrderRootUpDown)
{
    RecordingWavetable wavetable;
    wavetable.rootMidiNote = 69;
    wavetable.harmonics = organHarmonics;

    juce::ReferenceCountedArray<AlxSamplerSound> sounds;
    wavetable.createSounds (sounds);

    // Each table's root with how many leading organ harmonics it keeps: the three lowest-up
    // octaves and all lower ones keep all 7, while 105 keeps 4 and 117 keeps 2.
    const std::vector<std::pair<int, size_t>> expected {
        { 69, 7 }, { 81, 7 }, { 93, 7 }, { 105, 4 }, { 117, 2 }, { 57, 7 }, { 45, 7 }, { 33, 7 }, { 21, 7 }, { 9, 7 }
    };

    ASSERT_EQ (wavetable.requests.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (wavetable.requests[i].first, expected[i].first);
        EXPECT_EQ (wavetable.requests[i].second,
                   std::vector<float> (organHarmonics.begin(), organHarmonics.begin() + (std::ptrdiff_t) expected[i].second));
    }

    // The limit and cut-off frequencies themselves.
    const float limit = 44100.0f * 0.4999f;

    struct Case
    {
        float cutOff;
        size_t kept;
    };

    // 4698.64 Hz is the pitch of note 110, the top of the table rooted at 105, and keeps 4
    // partials since 5 × 4698.64 exceeds the limit. 9397.27 Hz (note 122) keeps 2. A fundamental
    // above the limit keeps none, and limit / 8 keeps all seven, since 7 × limit / 8 is still
    // below it.
    for (const auto& c : { Case { 440.0f, 7 }, Case { 4698.64f, 4 }, Case { 9397.27f, 2 }, Case { limit * 1.01f, 0 }, Case { limit / 8.0f, 7 } })
        EXPECT_EQ (AlxWavetable::cutSpectrum (organHarmonics, c.cutOff, limit).size(), c.kept) << c.cutOff;
}

TEST (AlxWavetable, OctavesWithoutPartialsAndRootsOutsideMidiMakeNoSound)
{
    // At 8000 Hz the three highest tables would hold nothing.
    AlxWavetable wavetable;
    wavetable.tableSize = 4096;
    wavetable.sampleRate = 8000;
    wavetable.rootMidiNote = 127;
    wavetable.harmonics = organHarmonics;

    juce::ReferenceCountedArray<AlxSamplerSound> sounds;
    wavetable.createSounds (sounds);

    std::vector<int> roots;
    for (auto* sound : sounds)
        roots.push_back (sound->getRootNote());

    // Descending roots only, none above 91, and eight tables instead of ten.
    EXPECT_EQ (roots, (std::vector<int> { 91, 79, 67, 55, 43, 31, 19, 7 }));

    // Roots outside 0 to 127, down to the extremes of int, make createSounds request nothing, and
    // make createSound return null.
    for (int root : { -1, 128, -1000000, 2147483647 })
    {
        RecordingWavetable outside;
        outside.rootMidiNote = root;
        outside.harmonics = organHarmonics;
        juce::ReferenceCountedArray<AlxSamplerSound> none;
        outside.createSounds (none);
        EXPECT_TRUE (outside.requests.empty()) << root;
        EXPECT_EQ (wavetable.createSound (root, organHarmonics), nullptr) << root;
    }

    // An empty partial list also gives no sound.
    EXPECT_EQ (wavetable.createSound (60, {}), nullptr);
}

TEST (AlxWavetable, TablesPeakAtOneOverRootTwoWithBandsAtTheirBins)
{
    // N = R = 4096 and f = 64 Hz: partial r sits at bin 64 r.
    struct Case
    {
        const char* name;
        double inharmonicity;
        std::vector<int> bandBins;
    };

    const Case cases[] = {
        { "harmonic", 0.0, { 64, 128, 192 } },
        { "inharmonic", 0.25, { 80, 192, 336 } }, // r = i (1 + 0.25 i): 1.25, 3, 5.25
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AlxWavetable wavetable;
        std::vector<float> table;
        // The arguments after the frequency are a bandwidth of 10, a bandwidth scale of 1 and the
        // inharmonicity. Amplitude 9 at index 0 must leave bin 0 empty, as checked below; indices
        // 1 to 3 give the bands.
        ASSERT_TRUE (wavetable.synthesizeTable (table, 4096, 4096, 64.0f, 10.0, 1.0, c.inharmonicity, { 9.0f, 1.0f, 0.5f, 0.25f }));
        ASSERT_EQ (table.size(), 4096u);
        // Every table is scaled so its peak is 1 / √2, whatever the partial amplitudes.
        EXPECT_NEAR (peakOf (table), 1.0f / 1.4142f, 1.0e-6f);

        const auto spectrum = magnitudes (table);
        const float strongest = *std::max_element (spectrum.begin(), spectrum.end());

        for (int bin : c.bandBins)
            EXPECT_GT (spectrum[(size_t) bin], 0.01f * strongest) << bin;

        // Nothing between the bands, nor at the constant component.
        for (int bin : { 0, 32, 100, 160, 260, 1000, 2048 })
            EXPECT_LT (spectrum[(size_t) bin], 1.0e-4f * strongest) << bin;

        // Band heights follow amplitude / width, the width growing with the partial's frequency.
        const float r1 = c.bandBins[0] / 64.0f, r2 = c.bandBins[1] / 64.0f;
        // Harmonic: r1 = 1 and r2 = 2, so the ratio is 1 / 0.25 = 4. Inharmonic: r1 = 1.25 and r2
        // = 3, so the ratio is 0.8 / 0.1667 ≈ 4.8.
        EXPECT_NEAR (spectrum[(size_t) c.bandBins[0]] / spectrum[(size_t) c.bandBins[1]], (1.0f / r1) / (0.5f / r2), 0.02f);
    }
}

TEST (AlxWavetable, TheSameSettingsGiveTheSameTable)
{
    AlxWavetable a, b;
    std::vector<float> first, second;
    a.synthesizeTable (first, 2048, 44100, 440.0f, 10.0, 1.0, 0.0, organHarmonics);
    b.synthesizeTable (second, 2048, 44100, 440.0f, 10.0, 1.0, 0.0, organHarmonics);
    // Synthesis depends only on its arguments, so two separate instances give identical tables.
    EXPECT_EQ (first, second);
}

TEST (AlxWavetable, BaseFunctionsHaveTheirClassicSpectra)
{
    constexpr float pi = juce::MathConstants<float>::pi;
    using F = AlxWavetableBaseFunction;

    struct Case
    {
        F function;
        int n;
        float expected;
    };

    // The usual Fourier coefficients: sawtooth −1 / (nπ) at every n, square 4 / (nπ) at odd n
    // only, and triangle 8 / (n²π²) at odd n with alternating sign. The sine entry stays zero at
    // the indices checked.
    const Case cases[] = {
        { F::sine, 1, 0.0f },
        { F::sine, 5, 0.0f },
        { F::triangle, 1, 8.0f / (pi * pi) },
        { F::triangle, 2, 0.0f },
        { F::triangle, 3, -8.0f / (9.0f * pi * pi) },
        { F::triangle, 5, 8.0f / (25.0f * pi * pi) },
        { F::triangle, 7, -8.0f / (49.0f * pi * pi) },
        { F::triangle, 9, 8.0f / (81.0f * pi * pi) },
        { F::sawtooth, 1, -1.0f / pi },
        { F::sawtooth, 4, -1.0f / (4.0f * pi) },
        { F::sawtooth, 127, -1.0f / (127.0f * pi) },
        { F::square, 1, 4.0f / pi },
        { F::square, 2, 0.0f },
        { F::square, 3, 4.0f / (3.0f * pi) },
    };

    for (const auto& c : cases)
    {
        const auto table = AlxWavetable::baseFunctionSpectrum (c.function);
        EXPECT_FLOAT_EQ (table[(size_t) c.n], c.expected) << (int) c.function << " n " << c.n;
        EXPECT_EQ (table[0], 0.0f);
    }

    // Names match regardless of case; an unknown or empty name gives sine.
    EXPECT_EQ (AlxWavetable::baseFunctionFromName ("Square"), F::square);
    EXPECT_EQ (AlxWavetable::baseFunctionFromName ("SAWTOOTH"), F::sawtooth);
    EXPECT_EQ (AlxWavetable::baseFunctionFromName ("triangle"), F::triangle);
    EXPECT_EQ (AlxWavetable::baseFunctionFromName ("organ"), F::sine);
    EXPECT_EQ (AlxWavetable::baseFunctionFromName (""), F::sine);
}

TEST (AlxWavetable, HarmonicIndexIAddsTheBaseShapeAtIPlusOneTimesTheFundamental)
{
    AlxWavetable wavetable;
    wavetable.baseFunction = AlxWavetableBaseFunction::square;
    wavetable.harmonics = { 9.0f, 0.5f }; // index 0 has no effect
    const auto t = AlxWavetable::baseFunctionSpectrum (AlxWavetableBaseFunction::square);

    // The base shape is added at full weight, and harmonic index i adds it again, scaled, at
    // multiples of i + 1. spectrum[6] = 0.5 · t[3] comes from index 1 at 2 × 3, since the square
    // has no even terms, and spectrum[126] from 2 × 63.
    const auto spectrum = wavetable.buildSpectrum();
    ASSERT_EQ (spectrum.size(), 128u);
    EXPECT_FLOAT_EQ (spectrum[1], t[1]);
    EXPECT_FLOAT_EQ (spectrum[2], 0.5f * t[1]);
    EXPECT_FLOAT_EQ (spectrum[3], t[3]);
    EXPECT_FLOAT_EQ (spectrum[6], 0.5f * t[3]);
    EXPECT_FLOAT_EQ (spectrum[126], 0.5f * t[63]);
    EXPECT_FLOAT_EQ (spectrum[127], t[127]);

    wavetable.baseFunction = AlxWavetableBaseFunction::sine;
    // For sine, the spectrum is the harmonics list itself: {9, 0.5}, two values rather than 128.
    EXPECT_EQ (wavetable.buildSpectrum(), wavetable.harmonics);
}

TEST (AlxWavetable, OneSineHarmonicGivesSilentTablesThatAreStillAdded)
{
    AlxWavetable wavetable;
    wavetable.tableSize = 4096;
    // Only index 0, which adds nothing, so every table is silent.
    wavetable.harmonics = { 1.0f };

    juce::ReferenceCountedArray<AlxSamplerSound> sounds;
    wavetable.createSounds (sounds);
    // Silent tables are still turned into all ten sounds.
    ASSERT_EQ (sounds.size(), 10);

    for (auto* sound : sounds)
        EXPECT_EQ (sound->getSampleData()->getMagnitude (0, sound->getLengthInSamples()), 0.0f);
}

TEST (AlxWavetable, KeepsTheFFTSetUpAcrossTablesOfOneSizeAndRefusesOddSizes)
{
    AlxWavetable wavetable;
    ASSERT_TRUE (wavetable.prepareFFT (4096));
    // The configuration for size 4096 is kept, and synthesising a table of the same size below
    // reuses the same one.
    const auto config = wavetable.getFFTConfig();
    ASSERT_NE (config, nullptr);

    std::vector<float> table;
    EXPECT_TRUE (wavetable.synthesizeTable (table, 4096, 44100, 440.0f, 10.0, 1.0, 0.0, organHarmonics));
    EXPECT_EQ (wavetable.getFFTConfig(), config);

    // An odd size is refused and also drops the kept configuration.
    EXPECT_FALSE (wavetable.prepareFFT (4095));
    EXPECT_EQ (wavetable.getFFTConfig(), nullptr);
    EXPECT_FALSE (wavetable.synthesizeTable (table, 4095, 44100, 440.0f, 10.0, 1.0, 0.0, organHarmonics));
    // A refused table is still resized to the requested length and filled with zeros.
    EXPECT_EQ (table, std::vector<float> (4095, 0.0f));

    wavetable.tableSize = 4095;
    wavetable.harmonics = organHarmonics;
    juce::ReferenceCountedArray<AlxSamplerSound> sounds;
    wavetable.createSounds (sounds);
    // With an odd table size, createSounds makes no sounds at all.
    EXPECT_TRUE (sounds.isEmpty());
}

//==============================================================================
TEST (AlxSoundBank, ReadsWavetableSettingsAndOnlyTheHarmonicsInTheList)
{
    // Harmonic number n is stored at index n. Only lowercase harmonic elements in the first
    // harmonics element count: numbers 4 and −1 fall outside the four slots, and "Harmonic",
    // "other" and the second list are all skipped.
    const auto element = juce::parseXML (R"(<wavetable numberOfHarmonics="4" baseFunction="SQUARE">
                                                <harmonics>
                                                    <harmonic number="1" amplitude="0.5"/>
                                                    <harmonic number="3" amplitude="0.25"/>
                                                    <harmonic number="4" amplitude="9"/>
                                                    <harmonic number="-1" amplitude="9"/>
                                                    <Harmonic number="2" amplitude="9"/>
                                                    <other number="2" amplitude="9"/>
                                                </harmonics>
                                                <harmonics><harmonic number="2" amplitude="9"/></harmonics>
                                            </wavetable>)");
    ASSERT_NE (element, nullptr);

    AlxWavetable wavetable;
    alxReadWavetable (*element, wavetable);

    EXPECT_EQ (wavetable.harmonics, (std::vector<float> { 0.0f, 0.5f, 0.0f, 0.25f }));
    EXPECT_EQ (wavetable.baseFunction, AlxWavetableBaseFunction::square);
    // Attributes absent from the element keep these defaults.
    EXPECT_EQ (wavetable.rootMidiNote, 0);
    EXPECT_EQ (wavetable.bandwidth, 50.0);
    EXPECT_EQ (wavetable.bandwidthScale, 1.0);
    EXPECT_EQ (wavetable.relativeFrequencyFactor, 0.0);
    EXPECT_EQ (wavetable.attackTime, 0.0005);
    EXPECT_EQ (wavetable.releaseTime, 0.7);
    EXPECT_TRUE (wavetable.tableName.isEmpty());

    AlxWavetable negative;
    // A negative count leaves no slots, so even harmonic 0 is dropped, while the other attributes
    // are still read.
    alxReadWavetable (*juce::parseXML (R"(<wavetable numberOfHarmonics="-3" rootMidiNote="60" bandwidth="10"><harmonics><harmonic number="0" amplitude="1"/></harmonics></wavetable>)"),
                      negative);
    EXPECT_TRUE (negative.harmonics.empty());
    EXPECT_EQ (negative.rootMidiNote, 60);
    EXPECT_EQ (negative.bandwidth, 10.0);
}

TEST (AlxSoundBank, PairsTheKthSoundWithEntryKPlusOne)
{
    const Channels low { { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f }, { -0.1f, -0.2f, -0.3f, -0.4f, -0.5f, -0.6f } };
    const Channels high { { 0.7f, 0.8f, 0.9f } };
    const Channels third { { 0.25f, 0.5f } };

    // The root tag is written "SoundBank" here and "soundBank" elsewhere, and both load. Only
    // lowercase sound elements become sounds, and the k-th one takes entry k + 1 by position,
    // whatever the entry names are.
    const auto archive = zipArchive ({
        { "_metadata.xml", textBlock (R"(<SoundBank type="sampler" attackTime="0.0101" releaseTime="0.0126" maxDuration="0">
                                             <Sounds>
                                                 <sound name="low" rootMidiNote="48" firstMidiNote="40" lastMidiNote="52"/>
                                                 <other/>
                                                 <Sound name="not a sound"/>
                                                 <sound name="high" rootMidiNote="72" firstMidiNote="80" lastMidiNote="70"/>
                                                 <sound rootMidiNote="100"/>
                                             </Sounds>
                                         </SoundBank>)") },
        { "low.wav", wavFile (low, 1000.0) },
        { "high.wav", wavFile (high, 1000.0) },
        { "third.wav", wavFile (third, 1000.0) },
    });

    const LoadedBank bank (archive);
    ASSERT_EQ (bank.size(), 3);

    const auto& first = bank.sound (0);
    EXPECT_EQ (first.getName(), "low");
    EXPECT_EQ (first.getRootNote(), 48);
    EXPECT_EQ (notesOf (first.getNoteSet()), range (40, 52));
    EXPECT_EQ (first.getLengthInSamples(), 6);
    EXPECT_EQ (samplesOf (first, 0, 6), low[0]);
    EXPECT_EQ (samplesOf (first, 1, 6), low[1]);
    // The bank's attack of 0.0101 s at 1000 Hz gives 10.1 samples.
    EXPECT_EQ (first.getAttackInSamples(), 10);  // 10.1 rounded
    EXPECT_EQ (first.getReleaseInSamples(), 13); // 12.6 rounded
    EXPECT_FALSE (first.isLooping());

    auto& second = bank.sound (1);
    EXPECT_EQ (second.getName(), "high");
    // A one-channel recording stays one channel.
    EXPECT_EQ (second.getSampleData()->getNumChannels(), 1);
    EXPECT_EQ (samplesOf (second, 0, 3), high[0]);

    // firstMidiNote 80 above lastMidiNote 70 leaves an empty note set, yet the sound is still
    // loaded.
    for (int note = 0; note < 128; ++note)
        EXPECT_FALSE (second.appliesToNote (note)) << note;

    const auto& last = bank.sound (2);
    // Without a name the sound is called "untitled". Without a note range it answers only its
    // root, 100.
    EXPECT_EQ (last.getName(), "untitled");
    EXPECT_EQ (notesOf (last.getNoteSet()), std::vector<int> { 100 });
    EXPECT_EQ (samplesOf (last, 0, 2), third[0]);
}

TEST (AlxSoundBank, CutsRecordingsToTheMaximumDuration)
{
    struct Case
    {
        const char* attribute;
        int expectedLength;
    };

    // At 1000 Hz, 0.004 s cuts the six samples to 4. Zero or a negative value cuts nothing, and
    // 0.5 s = 500 samples is longer than the recording.
    const Case cases[] = {
        { R"(maxDuration="0")", 6 },
        { R"(maxDuration="-1")", 6 },
        { R"(maxDuration="0.004")", 4 },
        { R"(maxDuration="0.5")", 6 },
        { "", 6 }, // 10 s by default
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attribute);
        const auto archive = zipArchive ({
            { "_metadata.xml", textBlock (juce::String ("<soundBank ") + c.attribute + R"(><sounds><sound rootMidiNote="60"/></sounds></soundBank>)") },
            { "a.wav", wavFile ({ { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f } }, 1000.0) },
        });

        const LoadedBank bank (archive);
        ASSERT_EQ (bank.size(), 1);
        EXPECT_EQ (bank.sound (0).getLengthInSamples(), c.expectedLength);
        EXPECT_EQ (bank.sound (0).getAttackInSamples(), 10); // 0.01 s by default
        EXPECT_EQ (bank.sound (0).getReleaseInSamples(), 100); // 0.1 s by default
    }
}

TEST (AlxSoundBank, SkipsOnlyTheSoundsWhoseRecordingIsMissingOrUnreadable)
{
    // Sound c has no entry 3 and a.wav is not a recording, so only b remains. b still gets entry
    // 2, so a skipped sound does not shift the pairing of later ones.
    const auto archive = zipArchive ({
        { "_metadata.xml", textBlock (R"(<soundBank><sounds><sound name="a"/><sound name="b"/><sound name="c"/></sounds></soundBank>)") },
        { "a.wav", textBlock ("not a recording") },
        { "b.wav", wavFile ({ { 0.5f, 0.25f } }, 1000.0) },
    });

    const LoadedBank bank (archive);
    ASSERT_EQ (bank.size(), 1);
    EXPECT_EQ (bank.sound (0).getName(), "b");
}

TEST (AlxSoundBank, DamagedOrUnknownBanksGiveNoSounds)
{
    const auto wav = wavFile ({ { 0.5f, 0.25f } }, 1000.0);

    // Every bank built this way has the same two-sample recording as entry 1, so only the metadata
    // differs between cases.
    auto bankWith = [&wav] (const juce::String& document)
    {
        return zipArchive ({ { "_metadata.xml", textBlock (document) }, { "a.wav", wav } });
    };

    const char* wavetable = R"(<soundBank type="wavetable"><wavetables>
                                   <wavetable rootMidiNote="%ROOT%" numberOfHarmonics="%COUNT%" bandwidth="10">
                                       <harmonics><harmonic number="1" amplitude="1"/></harmonics>
                                   </wavetable></wavetables></soundBank>)";

    auto wavetableWith = [&] (const char* root, const char* count)
    {
        // Fills in the root and harmonic count, so each wavetable case changes one value from a
        // bank that is otherwise the same.
        return bankWith (juce::String (wavetable).replace ("%ROOT%", root).replace ("%COUNT%", count));
    };

    struct Case
    {
        const char* name;
        juce::MemoryBlock archive;
    };

    // Each case must give no sounds. Note that the root tag's case does not matter, but the type
    // attribute must be lowercase "sampler" or "wavetable". A harmonic count of zero or less, or a
    // root outside 0 to 127, rejects a wavetable bank.
    const Case cases[] = {
        { "no bytes", {} },
        { "not an archive", textBlock ("PK but not really a zip archive") },
        { "an archive without entries", zipArchive ({}) },
        { "entry 0 is not XML", bankWith ("this is < not XML") },
        { "another root tag", bankWith (R"(<soundBanks><sounds><sound/></sounds></soundBanks>)") },
        { "another type", bankWith (R"(<soundBank type="granular"><sounds><sound/></sounds></soundBank>)") },
        { "a type in other case", bankWith (R"(<soundBank type="Sampler"><sounds><sound/></sounds></soundBank>)") },
        { "a negative harmonic count", wavetableWith ("60", "-5") },
        { "no harmonics", wavetableWith ("60", "0") },
        { "a root note above MIDI", wavetableWith ("128", "2") },
        { "a root note below MIDI", wavetableWith ("-12", "2") },
        { "a huge root note", wavetableWith ("2147483647", "2") },
        { "a sampler bank without sounds", bankWith (R"(<soundBank><other/></soundBank>)") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (LoadedBank (c.archive).size(), 0);
    }

    // A sampler sound whose note range runs past MIDI keeps the notes MIDI has.
    const LoadedBank wide (bankWith (R"(<soundBank><sounds><sound firstMidiNote="-2000000000" lastMidiNote="2000000000"/></sounds></soundBank>)"));
    ASSERT_EQ (wide.size(), 1);
    // The range is clipped to 0 to 127 instead of rejecting the sound.
    EXPECT_EQ (notesOf (wide.sound (0).getNoteSet()), range (0, 127));
}
