#include "modules/AlxWavetable.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

/** The frequency of a MIDI note (A4 = note 69 = 440 Hz), rounded to single precision. */
float noteFrequency (int note)
{
    return (float) (440.0 * std::pow (2.0, (note - 69) / 12.0));
}

/** Adds one partial's Gaussian band to the amplitudes: amp[j] += amplitude x e^(-x^2) / bw with
    x = (j / n - centre) / bw, for the bins where x^2 is within the cut-off. Only the bins near the
    centre are visited; the others would add nothing.
*/
void addGaussianBand (std::vector<float>& amp, int n, float centre, float bw, float amplitude)
{
    // A band of zero, infinite or undefined width, or at an undefined place, adds nothing.
    if (bw == 0.0f || ! std::isfinite (bw) || ! std::isfinite (centre))
        return;

    const double reach = std::sqrt ((double) AlxWavetable::gaussianCutOff) * std::abs ((double) bw);
    const double lowest = std::floor (((double) centre - reach) * n) - 1.0;
    const double highest = std::ceil (((double) centre + reach) * n) + 1.0;
    const double lastBin = (double) amp.size() - 1.0;

    if (highest < 0.0 || lowest > lastBin)
        return;

    const int first = (int) std::max (0.0, lowest);
    const int last = (int) std::min (lastBin, highest);

    for (int j = first; j <= last; ++j)
    {
        const float x = ((float) j / (float) n - centre) / bw;
        const float x2 = x * x;

        if (x2 <= AlxWavetable::gaussianCutOff)
            amp[(size_t) j] += amplitude * std::exp (-x2) / bw;
    }
}
} // namespace

//==============================================================================
AlxWavetable::AlxWavetable() = default;
AlxWavetable::~AlxWavetable() = default;

std::array<float, AlxWavetable::baseSpectrumSize> AlxWavetable::baseFunctionSpectrum (AlxWavetableBaseFunction function)
{
    std::array<float, baseSpectrumSize> table {};

    for (int n = 1; n < baseSpectrumSize; ++n)
    {
        const float fn = (float) n;
        const bool odd = (n % 2) == 1;

        switch (function)
        {
            case AlxWavetableBaseFunction::triangle:
                if (odd)
                    table[(size_t) n] = (n % 4 == 1 ? 8.0f : -8.0f) / (fn * fn * pi * pi);
                break;

            case AlxWavetableBaseFunction::sawtooth:
                table[(size_t) n] = -1.0f / (fn * pi);
                break;

            case AlxWavetableBaseFunction::square:
                if (odd)
                    table[(size_t) n] = 4.0f / (fn * pi);
                break;

            case AlxWavetableBaseFunction::sine:
                break;
        }
    }

    return table;
}

AlxWavetableBaseFunction AlxWavetable::baseFunctionFromName (const juce::String& name)
{
    const auto lower = name.toLowerCase();

    if (lower == "triangle")
        return AlxWavetableBaseFunction::triangle;

    if (lower == "sawtooth")
        return AlxWavetableBaseFunction::sawtooth;

    if (lower == "square")
        return AlxWavetableBaseFunction::square;

    return AlxWavetableBaseFunction::sine;
}

//==============================================================================
std::vector<float> AlxWavetable::buildSpectrum() const
{
    if (baseFunction == AlxWavetableBaseFunction::sine)
        return harmonics;

    const auto base = baseFunctionSpectrum (baseFunction);
    std::vector<float> spectrum (base.begin(), base.end());

    // Harmonic-list index i adds the base waveform transposed to b = i + 1 times the fundamental.
    for (size_t i = 1; i < harmonics.size(); ++i)
    {
        const int b = (int) i + 1;

        for (int m = 1; m < baseSpectrumSize && b * m < baseSpectrumSize; ++m)
            spectrum[(size_t) (b * m)] += base[(size_t) m] * harmonics[i];
    }

    return spectrum;
}

std::vector<float> AlxWavetable::cutSpectrum (const std::vector<float>& spectrum, float cutOff, float limit)
{
    for (size_t i = 0; i < spectrum.size(); ++i)
        if ((float) (i + 1) * cutOff > limit)
            return { spectrum.begin(), spectrum.begin() + (std::ptrdiff_t) i };

    return spectrum;
}

void AlxWavetable::createSounds (juce::ReferenceCountedArray<AlxSamplerSound>& sounds)
{
    if (rootMidiNote < 0 || rootMidiNote > 127)
        return;

    const auto spectrum = buildSpectrum();
    const float limit = (float) sampleRate * 0.4999f;

    auto addTable = [&] (int note, float cutOff)
    {
        if (auto sound = createSound (note, cutSpectrum (spectrum, cutOff, limit)))
            sounds.add (sound);
    };

    // 1. The root table, cut at the root's own frequency.
    addTable (rootMidiNote, noteFrequency (rootMidiNote));

    // 2. Upward and 3. downward, each cut at the highest note the table plays (n + 5).
    for (int n = rootMidiNote + 12; n <= 127; n += 12)
        addTable (n, noteFrequency (n + 5));

    for (int n = rootMidiNote - 12; n >= 0; n -= 12)
        addTable (n, noteFrequency (n + 5));
}

AlxSamplerSound::Ptr AlxWavetable::createSound (int note, const std::vector<float>& partials)
{
    if (partials.empty() || note < 0 || note > 127)
        return nullptr;

    // 1. The table.
    const int n = tableSize;
    std::vector<float> table;

    if (! synthesizeTable (table, n, sampleRate, noteFrequency (note), bandwidth, bandwidthScale, relativeFrequencyFactor, partials))
        return nullptr;

    const int lowestNote = std::max (0, note - 6);
    const int highestNote = std::min (127, note + 5);
    juce::BigInteger notes;
    notes.setRange (lowestNote, highestNote - lowestNote + 1, true);

    // 2. Two channels, the second rotated by half a table.
    const int half = n / 2;
    juce::AudioBuffer<float> buffer (2, n);
    buffer.copyFrom (0, 0, table.data(), n);
    buffer.copyFrom (1, 0, table.data() + half, n - half);
    buffer.copyFrom (1, n - half, table.data(), half);

    // 3. Through a 16-bit WAV file in memory, as a sampler bank's recordings are read.
    juce::MemoryBlock wavData ((size_t) n * 4 + 44);
    juce::WavAudioFormat wav;

    {
        auto stream = std::make_unique<juce::MemoryOutputStream> (wavData, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 16, {}, 0));

        if (writer == nullptr)
            return nullptr;

        stream.release(); // the writer owns it now and flushes it when deleted
        writer->writeFromAudioSampleBuffer (buffer, 0, n);
    }

    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (wavData, false), true));

    if (reader == nullptr)
        return nullptr;

    return new AlxSamplerSound (tableName, *reader, notes, note, attackTime, releaseTime, maxDurationSeconds, true);
}

//==============================================================================
bool AlxWavetable::synthesizeTable (std::vector<float>& table, int n, int r, float f, double b, double s, double h,
                                    const std::vector<float>& partials)
{
    table.assign ((size_t) std::max (0, n), 0.0f);

    if (! prepareFFT (n))
        return false;

    const int half = n / 2;

    // 1. Amplitudes: one Gaussian band per partial (index 0, the constant component, is unused).
    std::vector<float> amp ((size_t) half, 0.0f);
    const size_t numPartials = partials.size();

    if (numPartials > 1)
    {
        const float w = std::pow (2.0f, (float) b / 1200.0f) - 1.0f;
        const float inharmonicity = (float) h;
        const float scale = (float) s;
        const float rate = (float) r;

        for (size_t i = 1; i < numPartials; ++i)
        {
            const float fi = (float) i;
            const float multiple = (fi * inharmonicity + 1.0f) * fi;
            const float bw = w * f * std::pow (multiple, scale) / (2.0f * rate);
            addGaussianBand (amp, n, multiple * f / rate, bw, partials[i]);
        }
    }

    // 2. Random phases, one draw per bin whether or not it sounds; 3. the bins.
    for (int j = 0; j < half; ++j)
    {
        const float phase = 2.0f * pi * ((float) phaseGenerator.next() / 32768.0f);
        const float a = amp[(size_t) j];

        if (a != 0.0f)
            fftBins[(size_t) j] = { a * std::cos (phase), a * std::sin (phase) };
        else
            fftBins[(size_t) j] = { 0.0f, 0.0f };
    }

    fftBins[(size_t) half] = { 0.0f, 0.0f };

    // 4. Inverse FFT (not scaled), then 5. the peak to 1/1.4142.
    kiss_fftri (fftConfig.get(), fftBins.data(), table.data());
    normaliseTable (table.data(), n);
    return true;
}

bool AlxWavetable::prepareFFT (int n)
{
    if (n == fftSize && fftConfig != nullptr)
        return true;

    fftConfig.reset();
    fftBins.clear();
    fftBinCount = 0;
    fftSize = 0;

    // kissfft's real transform needs an even size.
    if (n < 2 || (n % 2) != 0)
        return false;

    fftConfig.reset (kiss_fftr_alloc (n, 1, nullptr, nullptr));

    if (fftConfig == nullptr)
        return false;

    fftSize = n;
    fftBinCount = n / 2 + 1;
    fftBins.assign ((size_t) fftBinCount, kiss_fft_cpx { 0.0f, 0.0f });
    return true;
}

void AlxWavetable::normaliseTable (float* samples, int numSamples) noexcept
{
    float peak = 0.0f;

    for (int i = 0; i < numSamples; ++i)
        peak = std::max (peak, std::abs (samples[i]));

    const float divisor = std::max (peak, 0.00001f) * 1.4142f;

    for (int i = 0; i < numSamples; ++i)
        samples[i] /= divisor;
}
