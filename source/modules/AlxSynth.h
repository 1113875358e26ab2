#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

/*  The built-in test synthesiser: a juce::Synthesiser whose 64 sampler voices play looped sounds.

        MIDI ──► AlxSynth (juce::Synthesiser: note stealing on, sub-blocks of at least 32 samples)
                   │ note on: every AlxSamplerSound whose note set holds the note
                   ▼
                 AlxSamplerVoice x 64 ──► adds into the block's buffer from the start sample on

    A voice plays its sound's samples at playbackRatio source samples per output sample with
    linear interpolation, scaled by the velocity and by a linear envelope: an attack from 0 to 1,
    a sustain at 1 and, after a note-off with tail-off, a release from the current level to 0.

    A sound is read once from an audio-format reader and never changes afterwards, so one sound
    may be shared by the synthesisers of several plug-in instances (the sounds of the compiled-in
    bank are: see alxGetBuiltInSounds).

    Threads: sounds and synthesisers are made on the creating thread; notes and rendering run on
    the audio thread under the synthesiser's lock (juce::Synthesiser takes it).
*/

//==============================================================================
/** One playable sound: up to two channels of samples, the notes it plays and its envelope. */
class AlxSamplerSound : public juce::SynthesiserSound
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<AlxSamplerSound>;

    /** Creating thread. Reads lengthInSamples + 4 samples of the source at once (the four past the
        end are guard samples for the interpolation, 0 past the source's end); the reader is not
        kept. lengthInSamples is the source's length, cut to maxDurationSeconds when that is above
        0. A source with a rate of 0 or less, no samples or no channels gives a sound without data.
    */
    AlxSamplerSound (const juce::String& name, juce::AudioFormatReader& source, const juce::BigInteger& notes,
                     int rootNote, double attackSeconds, double releaseSeconds, double maxDurationSeconds,
                     bool looping);
    ~AlxSamplerSound() override;

    /** Any thread. True when 0 <= note and the note's bit is set. */
    bool appliesToNote (int midiNoteNumber) override;

    /** Any thread. Every MIDI channel plays. */
    bool appliesToChannel (int midiChannel) override;

    //==============================================================================
    /** Any thread: the sound's settings, fixed at construction. */
    const juce::String& getName() const noexcept { return soundName; }

    /** min (2, source channels) channels of lengthInSamples + 4 samples, or null without data. */
    const juce::AudioBuffer<float>* getSampleData() const noexcept { return sampleData.get(); }
    double getSourceRate() const noexcept { return sourceRate; }
    const juce::BigInteger& getNoteSet() const noexcept { return noteSet; }
    int getLengthInSamples() const noexcept { return lengthInSamples; }
    int getAttackInSamples() const noexcept { return attackInSamples; }
    int getReleaseInSamples() const noexcept { return releaseInSamples; }
    int getRootNote() const noexcept { return rootNote; }
    bool isLooping() const noexcept { return looping; }

private:
    juce::String soundName;
    std::unique_ptr<juce::AudioBuffer<float>> sampleData;
    double sourceRate = 0.0;
    juce::BigInteger noteSet;
    int lengthInSamples = 0;
    int attackInSamples = 0;
    int releaseInSamples = 0;
    int rootNote = 0;
    bool looping = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlxSamplerSound)
};

//==============================================================================
/** One voice: plays one note of an AlxSamplerSound at a time. */
class AlxSamplerVoice : public juce::SynthesiserVoice
{
public:
    AlxSamplerVoice() = default;
    ~AlxSamplerVoice() override;

    /** Audio thread (or creating thread). True for an AlxSamplerSound. */
    bool canPlaySound (juce::SynthesiserSound* sound) override;

    /** Audio thread. Sets the playback ratio, the velocity gains and the envelope. A sound without
        data, or a voice without a sample rate, ends the note at once: nothing would be played.
        The pitch-wheel position is ignored.
    */
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound, int currentPitchWheelPosition) override;

    /** Audio thread. With tail-off the release starts from the current level; without, the voice
        ends at once.
    */
    void stopNote (float velocity, bool allowTailOff) override;

    /** Audio thread. Nothing: the voice ignores the pitch wheel and controllers. */
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int controllerNumber, int newControllerValue) override;

    /** Audio thread. Adds numSamples samples into channels 0 and 1 of the buffer (a one-channel
        buffer gets the average of both) from startSample on. An idle voice returns without
        touching the buffer, which then stays flagged clear. Allocates nothing.
    */
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    //==============================================================================
    /** Audio thread, or tests: the voice's state. */
    double getPlaybackRatio() const noexcept { return playbackRatio; }
    double getReadPosition() const noexcept { return readPosition; }
    float getEnvelopeLevel() const noexcept { return envelopeLevel; }
    bool isInAttack() const noexcept { return inAttack; }
    bool isInRelease() const noexcept { return inRelease; }

private:
    /** The sound being played: its channels (a one-channel sound's one channel is both). */
    struct Source
    {
        const float* left;
        const float* right;
        double length;
        bool looping;
    };

    /** Audio thread. renderSample writes one sample, with the envelope, and returns false once
        the voice has ended. renderRun writes whole groups of four samples into two outputs, up
        to maxSamples, not past the sound's end, the attack's top or the release's end, and returns
        how many it wrote (0 where SSE is not available).
    */
    bool renderSample (const Source& source, float* outLeft, float* outRight);
    int renderRun (const Source& source, float* outLeft, float* outRight, int maxSamples);

    double playbackRatio = 0.0;
    double readPosition = 0.0;
    float leftGain = 0.0f;
    float rightGain = 0.0f;
    float envelopeLevel = 0.0f;
    float attackStep = 0.0f;
    float releaseStep = 0.0f;
    bool inAttack = false;
    bool inRelease = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlxSamplerVoice)
};

//==============================================================================
/** The synthesiser: the sounds of a sound bank and 64 sampler voices. */
class AlxSynth : public juce::Synthesiser
{
public:
    static constexpr int numVoices = 64;

    /** Creating thread, never the audio thread. The sounds of the bank compiled into the library
        (computed on the first call in the process and shared: alxGetBuiltInSounds), then the 64
        voices, each given the current sample rate (0 until the host prepares).
    */
    AlxSynth();

    /** Creating thread. The sounds of the sound-bank archive in the stream, then the 64 voices. */
    explicit AlxSynth (juce::InputStream& soundBank);

    ~AlxSynth() override;

    /** Creating thread. Adds the sounds of a sound-bank archive (see AlxSoundBank.h); a damaged or
        unknown bank adds nothing. Reports nothing.
    */
    void loadSoundBank (juce::InputStream& soundBank);

    /** Host's thread, outside blocks (prepare): juce::Synthesiser's rate change, and room for every
        voice in the storage that voice stealing sorts in.
    */
    void setCurrentPlaybackSampleRate (double newRate) override;

protected:
    /** Audio thread, under the synthesiser's lock (a note-on holds it while it looks for a voice).
        The voice juce::Synthesiser's own rule steals: among the voices that can play the sound,
        oldest first, the one already playing this note, else the oldest released one, else the
        oldest without a key down, else the oldest; the lowest and the highest held notes are kept
        while any other voice is left, the highest given up before the lowest. Unlike the base, it
        allocates nothing: the candidates are sorted in storage reserved for every voice when the
        voices are added and when the synthesiser is prepared.
    */
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;

private:
    void addVoices();
    void reserveStealingStorage();

    // The voices that can play the sound being started, oldest note first (audio thread only).
    mutable std::vector<juce::SynthesiserVoice*> stealCandidates;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlxSynth)
};
