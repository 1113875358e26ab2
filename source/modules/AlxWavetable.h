#pragma once

#include "modules/AlxSynth.h"

#include <kiss_fftr.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

/*  The wavetable generator of the sound bank: one looping table per octave, made from a
    harmonic spectrum by spreading every partial into a Gaussian band of frequencies with a random
    phase and taking an inverse real FFT.

        harmonics + base function ──► buildSpectrum ──► spectrum S (index m = m x fundamental)
                                                            │ per octave n: cut S below
                                                            │ sampleRate x 0.4999 (createSounds)
                                                            ▼
              createSound (n, partials) ──► synthesizeTable: Gaussian bands, random phases,
                                            inverse FFT (kissfft), normaliseTable (peak 1/1.4142)
                                                            │
                                                            ▼
              16-bit stereo WAV in memory (channel 1 = the table rotated by half its length)
                                                            │
                                                            ▼
                                    AlxSamplerSound (looping, notes n - 6 .. n + 5)

    The sounds come out in the order: root table, the tables above it, the tables below it.
    The phases come from a generator of the generator's own with a fixed seed, so the same
    settings always give the same tables.

    Threads: made and used on one thread (the creating thread, never the audio thread); it lives
    only while its sounds are made.
*/

/** The waveform whose spectrum the harmonics are added to. */
enum class AlxWavetableBaseFunction
{
    sine = 0,
    triangle = 1,
    sawtooth = 2,
    square = 3
};

//==============================================================================
/** A small pseudo-random generator of our own: 0 .. 32767, the same sequence on every platform.
    A linear congruential generator (multiplier 1103515245, increment 12345, bits 16..30).
*/
class AlxWavetableRandom
{
public:
    explicit AlxWavetableRandom (std::uint32_t seed = 1) noexcept : state (seed) {}

    int next() noexcept
    {
        state = state * 1103515245u + 12345u;
        return (int) ((state / 65536u) % 32768u);
    }

private:
    std::uint32_t state;
};

//==============================================================================
class AlxWavetable
{
public:
    /** The harmonic multiples a base-function table covers (entries 1 .. 127; entry 0 unused). */
    static constexpr int baseSpectrumSize = 128;

    /** Beyond |x| = sqrt of this, the Gaussian band profile e^(-x^2) counts as 0. */
    static constexpr float gaussianCutOff = 14.71280603f;

    /** The longest stretch of a table that a sound keeps, in seconds. */
    static constexpr double maxDurationSeconds = 30.0;

    AlxWavetable();
    virtual ~AlxWavetable();

    //==============================================================================
    // Settings, read from the bank before createSounds.

    juce::String tableName;                  // name of the sounds; never set from the bank
    int rootMidiNote = 69;                   // note of the first table
    double attackTime = 0.0005;              // seconds, every sound
    double releaseTime = 0.7;                // seconds, every sound
    std::vector<float> harmonics;            // amplitudes by harmonic-list index
    double bandwidth = 1.0;                  // cents, of the fundamental's band
    double bandwidthScale = 1.0;             // exponent of the band's growth over the partials
    double relativeFrequencyFactor = 0.0;    // inharmonicity: partial i at i x (1 + factor x i)
    int sampleRate = 44100;                  // Hz, of the tables
    int tableSize = 262144;                  // samples per table (N, even)
    AlxWavetableBaseFunction baseFunction = AlxWavetableBaseFunction::sine;

    //==============================================================================
    /** Adds one sound per octave to sounds, in the order root, upward, downward. A root note
        outside 0 .. 127 makes no sounds.
    */
    void createSounds (juce::ReferenceCountedArray<AlxSamplerSound>& sounds);

    /** The looping sound for the table of note n made from the partial list, or null when the
        list is empty, n lies outside 0 .. 127 or the FFT cannot be set up for tableSize.
    */
    virtual AlxSamplerSound::Ptr createSound (int note, const std::vector<float>& partials);

    /** The spectrum: for a sine base the harmonic list itself; otherwise the base table plus,
        for each harmonic-list index i >= 1, the base table transposed to i + 1 times the
        fundamental, weighted by harmonics[i].
    */
    std::vector<float> buildSpectrum() const;

    /** Fills table (resized to n) with the periodic table of the partial list at fundamental f (Hz)
        for sample rate r: partial i (1 .. size - 1) is a Gaussian band at i x (1 + h x i) x f,
        bandwidth b cents scaled by that factor to the power s. Normalised to a peak of 1/1.4142.
        False, with the table all zeros, when the FFT cannot be set up for n.
    */
    bool synthesizeTable (std::vector<float>& table, int n, int r, float f, double b, double s, double h,
                          const std::vector<float>& partials);

    /** Sets up the inverse real FFT of size n, keeping the present one when the size is the same.
        False when n is not an even number of at least 2 (no configuration then).
    */
    bool prepareFFT (int n);

    /** The FFT configuration in use (null when none), for checking that it is reused. */
    kiss_fftr_cfg getFFTConfig() const noexcept { return fftConfig.get(); }

    /** Divides every sample by m x 1.4142, m the largest absolute sample (at least 0.00001). */
    static void normaliseTable (float* samples, int numSamples) noexcept;

    /** The first i entries of the spectrum, i the smallest index with (i + 1) x cutOff > limit; all
        of them when there is none.
    */
    static std::vector<float> cutSpectrum (const std::vector<float>& spectrum, float cutOff, float limit);

    /** The 128-entry spectrum of a base function (entry n = amplitude of multiple n; entry 0 is 0). */
    static std::array<float, baseSpectrumSize> baseFunctionSpectrum (AlxWavetableBaseFunction function);

    /** "triangle", "sawtooth" or "square" in any case; anything else is sine. */
    static AlxWavetableBaseFunction baseFunctionFromName (const juce::String& name);

private:
    struct FFTConfigDeleter
    {
        void operator() (kiss_fftr_cfg config) const noexcept { kiss_fftr_free (config); }
    };

    std::unique_ptr<kiss_fftr_state, FFTConfigDeleter> fftConfig;
    std::vector<kiss_fft_cpx> fftBins;
    int fftBinCount = 0;
    int fftSize = 0;
    AlxWavetableRandom phaseGenerator;

    JUCE_DECLARE_NON_COPYABLE (AlxWavetable)
};
