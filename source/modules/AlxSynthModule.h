#pragma once

#include "core/AlxChangeCount.h"
#include "core/AlxModule.h"
#include "modules/AlxSynth.h"
#include "modules/AlxSynthDomains.h"

class AlxTransportModule;

/*  Module 8000: the built-in test synthesiser, which makes the pattern audible.

        pin 1  in   AlxMidiPin   the MIDI output module's notes for the synthesiser
                       │
                       ▼
                    AlxSynth (64 sampler voices) ──► gain ramp lastGain → gain ──► avoidSilence
                                                                                      │
        pin 0  out  AlxAudioPin  the host's output buffer ◄──────────────────────────┘

    Per-program parameter 0: the output gain on the AlxGainDomain; the output is scaled by its
    number x 0.65, changing linearly over one block whenever it changes. A block in which no voice
    sounds is left at zero apart from a single 0.0001 at sample 0 of channel 0, so that the output
    is never exactly silent.

    A reset of the transport sends every sounding voice into its release after the block.
*/
class AlxSynthModule : public AlxModule
{
public:
    enum PinIndex
    {
        audioOutputPin = 0,
        midiInputPin = 1
    };

    /** Per-program parameters, the same in each of the 128 program sets. */
    enum ParameterIndex
    {
        gainParameter = 0 // the gain domain; shown with the domain's texts
    };

    /** The output is the gain value's number times this. */
    static constexpr float outputScale = 0.65f;

    /** The sample that avoidSilence leaves in an otherwise silent block. */
    static constexpr float silenceSample = 0.0001f;

    /** Creating thread. Id 8000, empty name; initialise builds everything. */
    explicit AlxSynthModule (AlxModuleContainer* container);
    ~AlxSynthModule() override;

    /** Creating thread: pins, the synthesiser (the first one in the process also computes the
        sound bank's tables), the domain set and the gain parameter (one per-program id).
    */
    void initialise() override;

    /** Host's thread, outside blocks: passes the sample rate to the synthesiser, which ends every
        note at once when the rate changes. The prepared flag is not touched.
    */
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;

    /** Host's thread, outside blocks: ends every note at once. */
    void releaseResources() override;

    /** Audio thread, after renderBlock: on a pending reset every sounding voice starts its release. */
    void handlePendingReset() override;

    /** Audio thread: renders the MIDI of pin 1 into the buffer of pin 0 with the gain ramp from the
        previous block's gain to the current one. A block of 0 samples only hands the MIDI to the
        synthesiser and writes nothing. Without an audio cable nothing happens; without a MIDI
        cable the voices play on without new events. While no voice sounds and no event arrives
        the voices are not asked: the block is the silent block that they would have left.
    */
    void renderBlock (int numSamples) override;

    /** Audio thread, after a block of this module: true when no voice sounds, the gain ramp has
        ended and the gain is known, so that a block without events and without any parameter,
        link or list changed would leave the silent block (writeSilentBlock) in its output.
    */
    bool isQuietWithoutEvents() const;

    /** Audio thread: the block an idle synthesiser leaves: cleared, with silenceSample at sample
        0 of channel 0 (as avoidSilence leaves a silent block). A buffer without channels or
        samples is not changed.
    */
    static void writeSilentBlock (juce::AudioBuffer<float>& buffer);

    //==============================================================================
    /** Any thread: parameter 0 of the current program's link set. */
    virtual AlxParameter* getGainParameter() const;

    /** Any thread: the pins. */
    virtual AlxAudioPin* getAudioOutputPin() const;
    virtual AlxMidiPin* getMidiInputPin() const;

    /** Any thread: module 2000 of the container, or null. */
    virtual AlxTransportModule* getTransportModule() const;

    /** Any thread. */
    virtual AlxSynthDomainSet* getDomainSet() const;

    /** Audio thread (or any): the current program's gain number x 0.65, read under the gain
        parameter's lock.
    */
    virtual float getOutputGain() const;

    /** Audio thread. One block: clears the output (unless flagged clear), renders the synthesiser
        over the whole buffer, ramps the gain from startGain to endGain unless no voice wrote
        anything, then avoidSilence. With addToOutput the block is rendered into a copy that is
        then added onto the output (that form allocates; the module never uses it). A buffer
        without channels or samples is not written. Returns false when no voice sounded in the
        block, so that every voice is idle at its end; true otherwise, and when nothing was rendered.
    */
    virtual bool renderSynth (AlxSynth& synthToUse, juce::AudioBuffer<float>& output, const juce::MidiBuffer& events,
                              float startGain, float endGain, bool addToOutput);

    /** Audio thread. The largest absolute sample of the buffer; when that is 0 or the buffer is
        flagged clear, writes 0.0001 at sample 0 of channel 0, clears the flag and returns 0.0001.
        A buffer without channels or samples is not changed (0 is returned).
    */
    virtual float avoidSilence (juce::AudioBuffer<float>& buffer);

    /** Any thread: the synthesiser (null before initialise). */
    AlxSynth* getSynth() const noexcept { return synth.get(); }

    /** Audio thread, or tests: the gain applied at the end of the previous block. */
    float getLastGain() const noexcept { return lastGain; }

private:
    AlxSynthDomainSet* domainSet = nullptr;
    float lastGain = 0.0f;

    // Audio thread: whether every voice was idle at the end of the last block rendered; the gain
    // of the current program and when it was read.
    bool voicesIdle = false;
    float blockGain = 0.0f;
    AlxSnapshotAge gainRead;

    std::unique_ptr<AlxSynth> synth;
    juce::MidiBuffer noEvents;

    JUCE_DECLARE_NON_COPYABLE (AlxSynthModule)
};
