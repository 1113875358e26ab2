#pragma once

#include "core/AlxModule.h"
#include "core/AlxFocusController.h"
#include "core/AlxHostLink.h"
#include "core/AlxModuleArena.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

class AlxStateSnapshot;

/*  The processor the host talks to. Every host request is forwarded into the module graph:
    blocks to the root, parameters to the parameter map (a host index is a parameter id),
    programs to the program module, state to the root. It passes value changes and gestures made
    in the editor back to the host as a message sink, and holds the focus controller.

    Threads: processBlock on the audio thread with the callback lock held by the framework; state,
    program and parameter calls on the host's calling threads, setParameter and getParameter also
    on the audio thread between blocks (they allocate nothing and make no system call); state
    saves never hold the callback lock longer than a copy of the values; messageReceived on the
    message thread.
*/
class AlxFilter : public juce::AudioProcessor, public AlxMessageSource, public AlxMessageSink, public AlxHostLink
{
public:
    AlxFilter();
    ~AlxFilter() override;

    /** The processor lives next to the modules it runs (AlxModuleArena). */
    static void* operator new (std::size_t size) { return AlxModuleArena::allocate (size); }
    static void operator delete (void* filter) noexcept { AlxModuleArena::release (filter); }

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool hasEditor() const override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destination) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;

    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    using juce::AudioProcessor::getParameterName;
    using juce::AudioProcessor::getParameterText;
    int getNumParameters() override;
    const juce::String getParameterName (int index) override;
    float getParameter (int index) override;
    const juce::String getParameterText (int index) override;
    void setParameter (int index, float value) override;
    const juce::String getInputChannelName (int channelIndex) const override;
    const juce::String getOutputChannelName (int channelIndex) const override;
    bool isInputChannelStereoPair (int index) const override;
    bool isOutputChannelStereoPair (int index) const override;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    //==============================================================================
    /** Creating thread: builds the module graph and loads the factory bank. */
    virtual void initialise();
    virtual AlxModule* createRootModule();

    /** Audio thread. */
    virtual void processModules (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, juce::MidiBuffer& midi);

    /** Message thread (the editor's file dialogs). The root's four file operations; true on
        success. A load runs with processing suspended, as the host's state load does, and applies
        nothing when the file is unreadable, of the wrong kind or refused by the version gate. A
        save copies the values under the callback lock, as the host's state save does, and writes
        the chunk and the file outside it.
    */
    virtual bool saveBankToFile (const juce::File& file);
    virtual bool loadBankFromFile (const juce::File& file);
    virtual bool saveProgramToFile (int programIndex, const juce::File& file);
    virtual bool loadProgramFromFile (int programIndex, const juce::File& file);
    virtual AlxParameter* getWheelTarget() const;
    virtual bool isSuspended() const;
    virtual void setSuspended (bool shouldBeSuspended);
    virtual AlxModuleContainer* getModuleContainer() const;

    /** Message thread: value changes and gestures to the host. */
    void messageReceived (void* sender, int kind, int ticks) override;

    //==============================================================================
    // What the module tree needs of the processor.
    juce::CriticalSection& getHostCallbackLock() override;
    juce::AudioPlayHead* getHostPlayHead() override;
    bool isStandaloneWrapper() const override;

protected:
    AlxFocusController focusController;

private:
    AlxModule* getRoot() const;
    AlxParameter* findHostParameter (int index) const;

    /** Runs a state load with processing suspended, restoring the previous state afterwards. */
    void runSuspended (const std::function<void()>& load);

    /** Runs the writing of a state into memory: under the state-call lock (never during a load),
        from the values copied under the callback lock, with no lock held that a block needs.
        write gets the current program as it was at the copy.
    */
    void writeState (const std::function<void (int currentProgram)>& write);

    bool suspended = false;
    std::unique_ptr<AlxModuleContainer> moduleContainer;
    AlxModule* blockRoot = nullptr; // the container's root, kept here for the blocks
    juce::CriticalSection stateCallLock;
    std::unique_ptr<AlxStateSnapshot> saveSnapshot; // made by the first save, under stateCallLock
    std::vector<bool> gestureOpen; // per host index; message thread only

    // Dialogs that outlive the editor hold the processor weakly (a standalone reset deletes it).
    JUCE_DECLARE_WEAK_REFERENCEABLE (AlxFilter)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlxFilter)
};

//==============================================================================
/** The concrete processor: its root is the quorvantine module. */
class AlxQuorvantineFilter : public AlxFilter
{
public:
    AlxQuorvantineFilter() = default;

    juce::AudioProcessorEditor* createEditor() override;
    AlxModule* createRootModule() override;
};

//==============================================================================
/** How the editor reaches the processor. */
class AlxFilterLink
{
public:
    virtual ~AlxFilterLink() = default;
    virtual AlxFilter* getFilter() const { return filter; }
    virtual void setFilter (AlxFilter* newFilter) { filter = newFilter; }

private:
    AlxFilter* filter = nullptr;
};
