#include "modules/AlxSynth.h"

#include "modules/AlxSoundBank.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if JUCE_USE_SSE_INTRINSICS
 #include <emmintrin.h>
#endif

namespace
{
/** The frequency of a MIDI note in equal temperament, A4 (note 69) = 440 Hz. */
double noteFrequency (int note)
{
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}
} // namespace

//==============================================================================
AlxSamplerSound::AlxSamplerSound (const juce::String& name, juce::AudioFormatReader& source, const juce::BigInteger& notes,
                                  int rootNoteToUse, double attackSeconds, double releaseSeconds, double maxDurationSeconds,
                                  bool shouldLoop)
    : soundName (name), sourceRate (source.sampleRate), noteSet (notes), rootNote (rootNoteToUse), looping (shouldLoop)
{
    if (sourceRate <= 0.0 || source.lengthInSamples <= 0 || source.numChannels < 1)
        return;

    // The length is kept within an int, with room for the guard samples.
    auto length = juce::jmin (source.lengthInSamples, (juce::int64) std::numeric_limits<int>::max() - 4);

    if (maxDurationSeconds > 0.0)
        length = juce::jmin (length, (juce::int64) (sourceRate * maxDurationSeconds));

    lengthInSamples = (int) length;

    const int numChannels = (int) juce::jmin (2u, source.numChannels);
    sampleData = std::make_unique<juce::AudioBuffer<float>> (numChannels, lengthInSamples + 4);
    source.read (sampleData.get(), 0, lengthInSamples + 4, 0, true, true);

    attackInSamples = juce::roundToInt (attackSeconds * sourceRate);
    releaseInSamples = juce::roundToInt (releaseSeconds * sourceRate);
}

AlxSamplerSound::~AlxSamplerSound() = default;

bool AlxSamplerSound::appliesToNote (int midiNoteNumber)
{
    return midiNoteNumber >= 0 && midiNoteNumber <= noteSet.getHighestBit() && noteSet[midiNoteNumber];
}

bool AlxSamplerSound::appliesToChannel (int)
{
    return true;
}

//==============================================================================
AlxSamplerVoice::~AlxSamplerVoice() = default;

bool AlxSamplerVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<AlxSamplerSound*> (sound) != nullptr;
}

void AlxSamplerVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int)
{
    auto* sound = dynamic_cast<AlxSamplerSound*> (s);

    if (sound == nullptr || sound->getSampleData() == nullptr || getSampleRate() <= 0.0)
    {
        clearCurrentNote();
        return;
    }

    playbackRatio = noteFrequency (midiNoteNumber) * sound->getSourceRate()
                    / (noteFrequency (sound->getRootNote()) * getSampleRate());
    readPosition = 0.0;
    leftGain = velocity;
    rightGain = velocity;

    inRelease = false;
    inAttack = sound->getAttackInSamples() > 0;

    if (inAttack)
    {
        envelopeLevel = 0.0f;
        attackStep = (float) (playbackRatio / sound->getAttackInSamples());
    }
    else
    {
        envelopeLevel = 1.0f;
        attackStep = 0.0f;
    }

    releaseStep = sound->getReleaseInSamples() > 0 ? (float) (-playbackRatio / sound->getReleaseInSamples()) : 0.0f;
}

void AlxSamplerVoice::stopNote (float, bool allowTailOff)
{
    if (allowTailOff && isVoiceActive())
    {
        inAttack = false;
        inRelease = true;
        return;
    }

    clearCurrentNote();
}

void AlxSamplerVoice::pitchWheelMoved (int) {}
void AlxSamplerVoice::controllerMoved (int, int) {}

void AlxSamplerVoice::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    // Only an AlxSamplerSound can be playing (canPlaySound).
    const auto playing = getCurrentlyPlayingSound();
    const auto* sound = static_cast<const AlxSamplerSound*> (playing.get());

    if (sound == nullptr || sound->getSampleData() == nullptr || output.getNumChannels() < 1)
        return;

    const auto& data = *sound->getSampleData();
    const Source source { data.getReadPointer (0), data.getReadPointer (data.getNumChannels() > 1 ? 1 : 0),
                          (double) sound->getLengthInSamples(), sound->isLooping() };
    float* outLeft = output.getWritePointer (0, startSample);
    float* outRight = output.getNumChannels() > 1 ? output.getWritePointer (1, startSample) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        // Into two outputs, four samples at a time up to the sound's end or a turn of the envelope;
        // then, or otherwise, one sample.
        if (outRight != nullptr)
        {
            i += renderRun (source, outLeft + i, outRight + i, numSamples - i);

            if (i == numSamples)
                return;
        }

        if (! renderSample (source, outLeft + i, outRight != nullptr ? outRight + i : nullptr))
            return; // the voice ended
    }
}

bool AlxSamplerVoice::renderSample (const Source& source, float* outLeft, float* outRight)
{
    // 1. Linear interpolation between the two source samples around the read position.
    const int p = (int) readPosition;
    const float a = (float) (readPosition - p);
    float left = source.left[p] * (1.0f - a) + source.left[p + 1] * a;
    float right = source.right[p] * (1.0f - a) + source.right[p + 1] * a;

    // 2. Velocity.
    left *= leftGain;
    right *= rightGain;

    // 3. Envelope; the sample at which the release reaches 0 is not written.
    if (inAttack)
    {
        left *= envelopeLevel;
        right *= envelopeLevel;
        envelopeLevel += attackStep;

        if (envelopeLevel >= 1.0f)
        {
            envelopeLevel = 1.0f;
            inAttack = false;
        }
    }
    else if (inRelease)
    {
        left *= envelopeLevel;
        right *= envelopeLevel;
        envelopeLevel += releaseStep;

        if (envelopeLevel <= 0.0f)
        {
            stopNote (0.0f, false);
            return false;
        }
    }

    // 4. Output.
    if (outRight != nullptr)
    {
        *outLeft += left;
        *outRight += right;
    }
    else
    {
        *outLeft += (left + right) * 0.5f;
    }

    // 5. Advance; a looping sound starts again at exactly 0, any other one ends.
    readPosition += playbackRatio;

    if (readPosition > source.length)
    {
        if (! source.looping)
        {
            stopNote (0.0f, false);
            return false;
        }

        readPosition = 0.0;
    }

    return true;
}

int AlxSamplerVoice::renderRun (const Source& source, float* outLeft, float* outRight, int maxSamples)
{
    // The operations of renderSample, four samples at once and in the same order: the same result
    // to the bit.
    int k = 0;

#if JUCE_USE_SSE_INTRINSICS
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 gainLeft = _mm_set1_ps (leftGain);
    const __m128 gainRight = _mm_set1_ps (rightGain);
    const bool enveloped = inAttack || inRelease;
    const float envelopeStep = inAttack ? attackStep : releaseStep;
    double position = readPosition;
    float level = envelopeLevel;

    for (; k + 4 <= maxSamples; k += 4)
    {
        // 1. Four read positions, each the previous one plus the ratio. Positions only grow (the
        //    ratio is above 0): when the one after the fourth is not past the sound's end, none is;
        //    otherwise the end is left to one sample at a time.
        const double p1 = position + playbackRatio;
        const double p2 = p1 + playbackRatio;
        const double p3 = p2 + playbackRatio;
        const double nextPosition = p3 + playbackRatio;

        if (nextPosition > source.length)
            break;

        // 2. In the attack or the release, four levels, each the previous one plus the step. They
        //    only rise in the attack and only fall in the release: when the one after the fourth
        //    is still below 1 (attack) or above 0 (release), so are the others; otherwise the turn
        //    is left to one sample at a time.
        const float e1 = level + envelopeStep;
        const float e2 = e1 + envelopeStep;
        const float e3 = e2 + envelopeStep;
        const float nextLevel = e3 + envelopeStep;

        if (enveloped && (inAttack ? ! (nextLevel < 1.0f) : ! (nextLevel > 0.0f)))
            break;

        // 3. The source samples before the positions and the distances past those.
        const __m128d positions01 = _mm_set_pd (p1, position);
        const __m128d positions23 = _mm_set_pd (p3, p2);
        const __m128i index01 = _mm_cvttpd_epi32 (positions01);
        const __m128i index23 = _mm_cvttpd_epi32 (positions23);
        const __m128 a = _mm_movelh_ps (_mm_cvtpd_ps (_mm_sub_pd (positions01, _mm_cvtepi32_pd (index01))),
                                        _mm_cvtpd_ps (_mm_sub_pd (positions23, _mm_cvtepi32_pd (index23))));
        const __m128 oneMinusA = _mm_sub_ps (one, a);
        const __m128 levels = _mm_setr_ps (level, e1, e2, e3);
        const int p[4] = { _mm_cvtsi128_si32 (index01), _mm_cvtsi128_si32 (_mm_shuffle_epi32 (index01, 1)),
                           _mm_cvtsi128_si32 (index23), _mm_cvtsi128_si32 (_mm_shuffle_epi32 (index23, 1)) };

        // 4. in[p] * (1 - a) + in[p + 1] * a, times the velocity's gain and the level, added to
        //    the output.
        const auto addChannel = [&] (const float* in, __m128 gain, float* out)
        {
            const __m128 pairs01 = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), (const __m64*) (in + p[0])),
                                                 (const __m64*) (in + p[1]));
            const __m128 pairs23 = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), (const __m64*) (in + p[2])),
                                                 (const __m64*) (in + p[3]));
            const __m128 before = _mm_shuffle_ps (pairs01, pairs23, _MM_SHUFFLE (2, 0, 2, 0));
            const __m128 after = _mm_shuffle_ps (pairs01, pairs23, _MM_SHUFFLE (3, 1, 3, 1));
            __m128 value = _mm_mul_ps (_mm_add_ps (_mm_mul_ps (before, oneMinusA), _mm_mul_ps (after, a)), gain);

            if (enveloped)
                value = _mm_mul_ps (value, levels);

            _mm_storeu_ps (out + k, _mm_add_ps (_mm_loadu_ps (out + k), value));
        };

        addChannel (source.left, gainLeft, outLeft);
        addChannel (source.right, gainRight, outRight);

        position = nextPosition;

        if (enveloped)
            level = nextLevel;
    }

    readPosition = position;
    envelopeLevel = level;
#else
    juce::ignoreUnused (source, outLeft, outRight, maxSamples);
#endif

    return k;
}

//==============================================================================
AlxSynth::AlxSynth()
{
    for (auto* sound : alxGetBuiltInSounds())
        addSound (sound);

    addVoices();
}

AlxSynth::AlxSynth (juce::InputStream& soundBank)
{
    loadSoundBank (soundBank);
    addVoices();
}

AlxSynth::~AlxSynth() = default;

void AlxSynth::loadSoundBank (juce::InputStream& soundBank)
{
    alxLoadSoundBank (*this, soundBank);
}

void AlxSynth::addVoices()
{
    // addVoice takes the lock and gives each voice the current sample rate.
    for (int i = 0; i < numVoices; ++i)
        addVoice (new AlxSamplerVoice());

    reserveStealingStorage();
}

void AlxSynth::setCurrentPlaybackSampleRate (double newRate)
{
    juce::Synthesiser::setCurrentPlaybackSampleRate (newRate);
    reserveStealingStorage();
}

void AlxSynth::reserveStealingStorage()
{
    const juce::ScopedLock sl (lock);
    stealCandidates.reserve ((size_t) voices.size());
}

juce::SynthesiserVoice* AlxSynth::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int, int midiNoteNumber) const
{
    // The same choice as juce::Synthesiser::findVoiceToSteal, whose list of candidates is a
    // juce::Array emptied (and freed) on every call.
    const juce::ScopedLock sl (lock);

    // The voices to keep while another can be had: the lowest and the highest held note (released
    // notes are not kept).
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;

    stealCandidates.clear();

    for (auto* voice : voices)
    {
        if (! voice->canPlaySound (soundToPlay))
            continue;

        // Oldest first; a voice started at the same moment as another goes after it.
        const auto at = std::upper_bound (stealCandidates.begin(), stealCandidates.end(), voice,
                                          [] (const juce::SynthesiserVoice* a, const juce::SynthesiserVoice* b)
                                          { return a->wasStartedBefore (*b); });
        stealCandidates.insert (at, voice);

        if (! voice->isPlayingButReleased())
        {
            const auto note = voice->getCurrentlyPlayingNote();

            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;

            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }

    // One held note only: it is the lowest one.
    if (top == low)
        top = nullptr;

    for (auto* voice : stealCandidates)
        if (voice->getCurrentlyPlayingNote() == midiNoteNumber)
            return voice;

    for (auto* voice : stealCandidates)
        if (voice != low && voice != top && voice->isPlayingButReleased())
            return voice;

    for (auto* voice : stealCandidates)
        if (voice != low && voice != top && ! voice->isKeyDown())
            return voice;

    for (auto* voice : stealCandidates)
        if (voice != low && voice != top)
            return voice;

    return top != nullptr ? top : low;
}
