#include "modules/AlxSynth.h"

#include "modules/AlxSoundBank.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
    const float* inLeft = data.getReadPointer (0);
    const float* inRight = data.getNumChannels() > 1 ? data.getReadPointer (1) : nullptr;
    float* outLeft = output.getWritePointer (0, startSample);
    float* outRight = output.getNumChannels() > 1 ? output.getWritePointer (1, startSample) : nullptr;
    const double length = sound->getLengthInSamples();

    for (int i = 0; i < numSamples; ++i)
    {
        // 1. Linear interpolation between the two source samples around the read position.
        const int p = (int) readPosition;
        const float a = (float) (readPosition - p);
        float left = inLeft[p] * (1.0f - a) + inLeft[p + 1] * a;
        float right = inRight != nullptr ? inRight[p] * (1.0f - a) + inRight[p + 1] * a : left;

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
                return;
            }
        }

        // 4. Output.
        if (outRight != nullptr)
        {
            outLeft[i] += left;
            outRight[i] += right;
        }
        else
        {
            outLeft[i] += (left + right) * 0.5f;
        }

        // 5. Advance; a looping sound starts again at exactly 0, any other one ends.
        readPosition += playbackRatio;

        if (readPosition > length)
        {
            if (! sound->isLooping())
            {
                stopNote (0.0f, false);
                return;
            }

            readPosition = 0.0;
        }
    }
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
