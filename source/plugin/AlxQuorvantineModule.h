#pragma once

#include "core/AlxChangeCount.h"
#include "core/AlxModule.h"
#include "modules/AlxMidiInputModule.h"

#include <memory>

class AlxArpModule;
class AlxGrooveModule;
class AlxHelpModule;
class AlxLFOGroupModule;
class AlxMidiInputBackend;
class AlxMidiInputGroupModule;
class AlxMidiInputModule;
class AlxMidiOutputBackend;
class AlxMidiOutputGroupModule;
class AlxMidiOutputModule;
class AlxProgramModule;
class AlxSynthModule;
class AlxTransportModule;
class AlxTriggerModule;

/*  The root of the module tree (id 4). Creates the top-level modules in their fixed order (which
    fixes every parameter id), owns the cables between them, wires them on prepare and unwires
    them on release, and runs each host block through the modules.

    Creation order:  program 1000, transport 2000, MIDI input group 3000 (300100), MIDI output
                     group 3100 (310100), trigger 4000, groove 5000, arpeggiator 6000, LFO group 7000
                     (700100, 700101), synthesiser 8000, help 9000
    Block order:     MIDI input, transport, trigger, MIDI output, synthesiser; then the sample counter
                     advances. While no parameter, link, list or reset changed since the last block
                     began, a module that said after its last block that the next one would do
                     nothing (with what this block brings) is not run.

    Cables:          keyboardCable, hostMidiCable, hostAudioCable (owned; the host lends its
                     buffers to the last two in its blocks), inputMidiCable, triggerMidiCable,
                     synthMidiCable (carrying buffers of the root's own)

    Identity: type name "quorvantine", type code "ZK04", version 1.9.20220726.1.
*/
class AlxQuorvantineModule : public AlxModule
{
public:
    /** The MIDI device layers the two MIDI groups run on; null (the default) uses the system's
        devices. Tests put fakes here.
    */
    struct DeviceLayers
    {
        std::unique_ptr<AlxMidiInputBackend> midiInput;
        std::unique_ptr<AlxMidiOutputBackend> midiOutput;
    };

    explicit AlxQuorvantineModule (AlxModuleContainer* container);
    AlxQuorvantineModule (AlxModuleContainer* container, DeviceLayers deviceLayers);
    ~AlxQuorvantineModule() override;

    /** Creating thread: creates and initialises the modules, then selects program 0. */
    void initialise() override;

    /** Host's thread, outside blocks: wires the cables, then prepares the modules (once). */
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;

    /** Host's thread, outside blocks: releases the modules, then unwires the cables (once). */
    void releaseResources() override;

    juce::String getTypeName() const override;
    juce::int32 getTypeCode() const override;

    /** Creating thread: fills the 128 programs from the compiled-in factory bank. */
    void loadFactoryBank() override;

    /** Any thread: the version gate of every state document (1.9, 1.5, 1.1 as they are; 1.0
        converted; anything else refused).
    */
    std::shared_ptr<juce::XmlElement> checkStateXml (std::shared_ptr<juce::XmlElement> document, const juce::String& expectedKind) const override;
    virtual std::shared_ptr<juce::XmlElement> convertLegacyState (const juce::XmlElement& legacy, const juce::String& kind) const;
    virtual void mapLegacyParameter (int legacyNumber, int& moduleId, int& parameterIndex, bool& negative) const;

    /** Audio thread: lends the host's buffers to the host cables for one block. */
    void handleHostBlock (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, juce::MidiBuffer& midi) override;

    /** Audio thread: the modules in block order. */
    void renderBlock (int numSamples) override;

    virtual AlxTransportModule* getTransportModule() const;
    virtual AlxProgramModule* getProgramModule() const;
    virtual AlxMidiInputGroupModule* getMidiInputGroupModule() const;
    virtual AlxMidiOutputGroupModule* getMidiOutputGroupModule() const;
    virtual AlxTriggerModule* getTriggerModule() const;
    virtual AlxGrooveModule* getGrooveModule() const;
    virtual AlxArpModule* getArpModule() const;
    virtual AlxLFOGroupModule* getLFOGroupModule() const;
    virtual AlxSynthModule* getSynthModule() const;

    /** Message thread. */
    virtual AlxHelpModule* getHelpModule() const;

    /** Creating thread: gives the MIDI input its two built-in demonstration tracks. */
    virtual void loadDemoSequences();

    /** Audio thread: true when the song position's sample count would not fit the block into a
        32-bit count (or is not a number); such a block is skipped.
    */
    static bool isPositionOutOfRange (double sampleRate, double bpm, double ppqPosition, int numSamples);

    AlxMidiKeyboardCable& getKeyboardCable() { return keyboardCable; }
    AlxMidiCable& getHostMidiCable() { return hostMidiCable; }
    AlxMidiCable& getInputMidiCable() { return inputMidiCable; }
    AlxMidiCable& getTriggerMidiCable() { return triggerMidiCable; }
    AlxMidiCable& getSynthMidiCable() { return synthMidiCable; }
    AlxAudioCable& getHostAudioCable() { return hostAudioCable; }

    /** The number of host blocks that reached renderBlock (tests and benchmarks). */
    juce::int64 getNumRenderedBlocks() const { return renderedBlocks.load(); }

    /** The number of times a module of the block path was not run because it had nothing to do
        (tests and benchmarks).
    */
    juce::int64 getNumQuietModuleBlocks() const { return quietModuleBlocks.load (std::memory_order_relaxed); }

    /** What a block asks of the memory when it starts (tests). */
    const AlxBlockPrefetch& getBlockPrefetch() const noexcept { return blockPrefetch; }

private:
    AlxMidiInputModule* getMidiInput() const;
    AlxMidiOutputModule* getMidiOutput() const;
    void wire();
    void unwire();

    // Audio thread, from renderBlock: one module of the block path each, unless it said that it
    // has nothing to do and nothing changed since the last block began.
    void renderMidiInput (int numSamples);
    void renderTrigger (int numSamples);
    void renderMidiOutput (int numSamples);
    void renderSynth (int numSamples);

    /** Audio thread: true when nothing changed since the last complete block began. */
    bool isUnchanged (int numSamples) const;

    void countQuietModule();

    /** A cable with a buffer that holds no event. */
    static bool carriesNothing (const AlxMidiCable& cable);

    // What the MIDI cables between the modules carry, inside the root rather than each on its
    // own on the heap: a block reads them all.
    juce::MidiBuffer inputMidi, triggerMidi, synthMidi;

    AlxMidiKeyboardCable keyboardCable;
    AlxMidiCable hostMidiCable;
    AlxMidiCable inputMidiCable;
    AlxMidiCable triggerMidiCable;
    AlxMidiCable synthMidiCable;
    AlxAudioCable hostAudioCable;

    // The modules of the block path in block order, found once their children are made (modules
    // live as long as the container), so that a block reads them from one place.
    struct BlockPath
    {
        AlxMidiInputModule* input = nullptr;
        AlxTransportModule* transport = nullptr;
        AlxTriggerModule* trigger = nullptr;
        AlxMidiOutputModule* output = nullptr;
        AlxSynthModule* synth = nullptr;
    };

    BlockPath blockPath;

    // What the block path reads, asked for at the start of every block (made when it is
    // prepared), and whether the transport rolled in the last block (audio thread).
    AlxBlockPrefetch blockPrefetch;
    bool rolledLastBlock = false;
    void publishBlockData();

    // What the modules of the block path said after their last block that a block with nothing
    // new would do, and the change count at which the last complete block began. Kept here, next
    // to the cables, so that a block does not even look at a module with nothing to do.
    struct Quiet
    {
        std::uint64_t countAt = AlxChangeCount::never;
        AlxMidiInputModule::Quiet input = AlxMidiInputModule::Quiet::never;
        bool trigger = false;
        bool output = false;
        bool synth = false;
    };

    Quiet quiet;

    std::atomic<juce::int64> renderedBlocks { 0 };
    std::atomic<juce::int64> quietModuleBlocks { 0 }; // written by the audio thread only
    DeviceLayers deviceLayers; // handed to the MIDI groups by initialise
};
