/*
 * Implements the host-facing processor by forwarding each request into a module tree held by a
 * container. initialise builds the container and root, attaches the processor and focus controller
 * as parameter sinks and loads the factory bank; the destructor undoes these steps in reverse.
 * Blocks reach the root through blockRoot, a pointer copied at initialise, so the audio path never
 * asks the container. State saves and loads both take stateCallLock, so they never overlap: saves
 * copy values under the callback lock and write outside it, and loads run with processing
 * suspended. Value changes and gestures return to the host through messageReceived.
 */
#include "plugin/AlxFilter.h"

#include "core/AlxPresetFile.h"
#include "core/AlxStateSnapshot.h"

#include "plugin/AlxProgramModule.h"
#include "plugin/AlxQuorvantineModule.h"
#include "ui/AlxQuorvantineEditor.h"

AlxFilter::AlxFilter()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), false)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

AlxFilter::~AlxFilter()
{
    // A start-up that failed halfway leaves no container or no root: skip what is missing.
    if (moduleContainer != nullptr)
    {
        if (auto* root = moduleContainer->getRootModule())
        {
            // Both sinks are detached before the root is deleted, and blockRoot and the
            // container's root pointer are cleared, so nothing can reach the freed module through
            // them.
            root->removeParameterSink (this, false);
            root->removeParameterSink (&focusController, true);
            blockRoot = nullptr;
            moduleContainer->setRootModule (nullptr);
            // The container does not delete the root here: it is unhooked first, then deleted by
            // the processor.
            delete root;
        }

        moduleContainer.reset();
    }
}

void AlxFilter::initialise()
{
    alxStartDeferredDelivery();

    moduleContainer = std::make_unique<AlxModuleContainer>();
    moduleContainer->setFilter (this);
    moduleContainer->setHostLink (this);
    // This runs in initialise rather than the constructor, so a subclass's createRootModule
    // override is the one called; the base version returns null.
    moduleContainer->setRootModule (createRootModule());

    auto* root = getRoot();
    blockRoot = root;

    // Without a root every forwarding call falls back to a default: silence, the plug-in name, one
    // program, empty state.
    if (root == nullptr)
        return;

    root->initialise();
    root->addParameterSink (this, false);
    root->addParameterSink (&focusController, true);
    // The factory bank is applied only after the root is initialised and both sinks are attached.
    root->loadFactoryBank();
}

AlxModule* AlxFilter::createRootModule() { return nullptr; }

AlxModule* AlxFilter::getRoot() const
{
    return moduleContainer != nullptr ? moduleContainer->getRootModule() : nullptr;
}

AlxModuleContainer* AlxFilter::getModuleContainer() const { return moduleContainer.get(); }

juce::CriticalSection& AlxFilter::getHostCallbackLock()
{
    // The framework exposes the callback lock through a const reference, while the host-link
    // interface returns a mutable one.
    return const_cast<juce::CriticalSection&> (getCallbackLock());
}

juce::AudioPlayHead* AlxFilter::getHostPlayHead() { return getPlayHead(); }

bool AlxFilter::isStandaloneWrapper() const { return wrapperType == wrapperType_Standalone; }

//==============================================================================
const juce::String AlxFilter::getName() const
{
    if (auto* root = getRoot())
        return root->getTypeName();

    // This is used only when no root exists, for example after createRootModule returned null.
    return JucePlugin_Name;
}

void AlxFilter::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // The modules' message handlers change the wiring's buffers under the callback lock; so does
    // the host's thread here.
    const juce::ScopedLock sl (getCallbackLock());

    if (auto* root = getRoot())
        root->prepareToPlay (sampleRate, maximumBlockSize);
}

void AlxFilter::releaseResources()
{
    const juce::ScopedLock sl (getCallbackLock());

    if (auto* root = getRoot())
        root->releaseResources();
}

void AlxFilter::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Messages posted during the block go through the preallocated queue.
    const AlxAudioThreadScope audioThread;
    // The same buffer is passed as both input and output, so the graph works in place.
    processModules (buffer, buffer, midi);
}

void AlxFilter::processModules (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, juce::MidiBuffer& midi)
{
    // Reading the cached pointer avoids querying the container on the audio thread.
    auto* root = blockRoot;

    // Before the first prepare the graph is not wired: answer silence, never an echo of the input.
    if (root == nullptr || ! root->isPrepared())
    {
        // Because input and output are the same buffer in processBlock, clearing the output also
        // wipes the host's input for this block.
        output.clear();
        midi.clear();
        return;
    }

    root->processHostBlock (input, output, midi);
}

double AlxFilter::getTailLengthSeconds() const { return 0.0; }
bool AlxFilter::acceptsMidi() const { return true; }
bool AlxFilter::producesMidi() const { return true; }
bool AlxFilter::hasEditor() const { return true; }

bool AlxFilter::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The constructor declares the input bus disabled by default, and only that state is accepted;
    // a stereo input bus with a stereo output is refused.
    return layouts.getMainInputChannelSet().isDisabled()
           && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

//==============================================================================
int AlxFilter::getNumPrograms()
{
    auto* program = moduleContainer != nullptr ? moduleContainer->getProgramModule() : nullptr;
    // Without a program module the processor reports one program at index 0, consistent with
    // getCurrentProgram.
    return program != nullptr ? program->getNumPrograms() : 1;
}

int AlxFilter::getCurrentProgram()
{
    auto* program = moduleContainer != nullptr ? moduleContainer->getProgramModule() : nullptr;
    return program != nullptr ? program->getProgramIndex() : 0;
}

void AlxFilter::setCurrentProgram (int index)
{
    auto* program = moduleContainer != nullptr ? moduleContainer->getProgramModule() : nullptr;

    // Indices outside 0 .. count - 1 are ignored rather than clamped.
    if (program != nullptr && index >= 0 && index < program->getNumPrograms())
        program->setCurrentProgram (index, AlxMessageKind::programSelect);
}

const juce::String AlxFilter::getProgramName (int index)
{
    auto* program = moduleContainer != nullptr ? moduleContainer->getProgramModule() : nullptr;

    // An out-of-range index, or a missing program module, yields an empty name.
    if (program == nullptr || index < 0 || index >= program->getNumPrograms())
        return {};

    return program->getProgramName (index);
}

void AlxFilter::changeProgramName (int index, const juce::String& newName)
{
    auto* program = moduleContainer != nullptr ? moduleContainer->getProgramModule() : nullptr;

    if (program != nullptr && index >= 0 && index < program->getNumPrograms())
        program->renameProgram (index, newName);
}

//==============================================================================
void AlxFilter::writeState (const std::function<void (int currentProgram)>& write)
{
    auto* root = getRoot();

    if (root == nullptr)
        return;

    // Hosts save while playing: never during a load, and no block waits for the text. The values
    // are copied under the callback lock, so that the state is the one between two blocks or
    // program changes; the text is written from the copy afterwards.
    const juce::ScopedLock sl (stateCallLock);

    // The snapshot is made once, at the first save, and reused by every later save.
    if (saveSnapshot == nullptr)
        saveSnapshot = std::make_unique<AlxStateSnapshot> (*root); // the tree's shape never changes

    int currentProgram = 0;

    {
        // Only the capture and the program index are taken under the callback lock, so the index
        // always matches the captured values even if a program change follows.
        const juce::ScopedLock callback (getCallbackLock());
        saveSnapshot->capture();
        currentProgram = getCurrentProgram();
    }

    // write runs while this Reading of the snapshot is in scope, with the callback lock already
    // released, so blocks continue while the chunk is built.
    const AlxStateSnapshot::Reading reading (*saveSnapshot);
    write (currentProgram);
}

void AlxFilter::runSuspended (const std::function<void()>& load)
{
    const juce::ScopedLock sl (stateCallLock);

    // A load nested inside an existing suspension leaves processing suspended afterwards. If
    // suspended was true on entry, it is restored to true.
    const bool wasSuspended = isSuspended();

    if (! wasSuspended)
        setSuspended (true);

    load();

    setSuspended (wasSuspended);
}

void AlxFilter::getStateInformation (juce::MemoryBlock& destination)
{
    // getRoot is not null here, because writeState returns before calling write when there is no
    // root.
    writeState ([&] (int) { getRoot()->getBankState (destination); });
}

void AlxFilter::setStateInformation (const void* data, int sizeInBytes)
{
    // The lambda captures the host's pointer by value; runSuspended calls it before returning, so
    // the pointer is still valid.
    if (auto* root = getRoot())
        runSuspended ([=] { root->setBankState (data, sizeInBytes); });
}

void AlxFilter::getCurrentProgramStateInformation (juce::MemoryBlock& destination)
{
    writeState ([&] (int currentProgram) { getRoot()->getProgramState (currentProgram, destination); });
}

void AlxFilter::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    if (auto* root = getRoot())
    {
        // The target program is read before suspension and the load lambda runs.
        const int index = getCurrentProgram();
        runSuspended ([=] { root->setProgramState (index, data, sizeInBytes); });
    }
}

bool AlxFilter::isSuspended() const { return suspended; }

void AlxFilter::setSuspended (bool shouldBeSuspended)
{
    // suspendProcessing is called only when the flag actually changes, but the root is told on
    // every call.
    if (shouldBeSuspended != suspended)
    {
        suspended = shouldBeSuspended;
        suspendProcessing (shouldBeSuspended); // takes the callback lock
    }

    if (auto* root = getRoot())
        root->setSuspended (shouldBeSuspended);
}

//==============================================================================
AlxParameter* AlxFilter::findHostParameter (int index) const
{
    // A host index is looked up directly as a parameter id in the container's map.
    return moduleContainer != nullptr ? moduleContainer->getParameterMap()->getParameter (index) : nullptr;
}

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

int AlxFilter::getNumParameters()
{
    return moduleContainer != nullptr ? moduleContainer->getParameterMap()->getNumParameters() : 0;
}

const juce::String AlxFilter::getParameterName (int index)
{
    if (auto* p = findHostParameter (index))
    {
        const juce::ScopedLock sl (p->getLock());
        return p->getDisplayName();
    }

    // Indices without a parameter get a placeholder name; index 5 gives "Rsrvd5".
    return "Rsrvd" + juce::String (index);
}

float AlxFilter::getParameter (int index)
{
    auto* p = findHostParameter (index);

    if (p == nullptr)
        return 0.0f;

    // Hosts ask on their audio thread too: a value whose list never changes is read without the
    // lock (only lists rebuilt at run time, of the MIDI devices, need it).
    auto* domain = p->getDomain();

    // Index-valued domains, and domains without display values, have value lists that never
    // change, so these are read without the parameter lock.
    if (domain->hasIndexValues() || ! domain->hasDisplayValues())
    {
        auto* value = p->getValueWithoutLock();
        // A parameter holding a domain value reports that value's position; otherwise it reports
        // its raw float.
        return value != nullptr ? domain->getPositionOf (value, false) : p->getFloatValueWithoutLock();
    }

    const juce::ScopedLock sl (p->getLock());

    if (auto* value = p->getValue())
        return domain->getPositionOf (value, false);

    return p->getFloatValue();
}

const juce::String AlxFilter::getParameterText (int index)
{
    if (auto* p = findHostParameter (index))
    {
        const juce::ScopedLock sl (p->getLock());

        if (auto* value = p->getValue())
            return value->getText();

        return juce::String (p->getFloatValue());
    }

    return "Reserved";
}

void AlxFilter::setParameter (int index, float value)
{
    auto* p = findHostParameter (index);

    if (p == nullptr)
        return;

    // Hosts automate on their audio thread, between blocks: the change is announced through the
    // preallocated queue, as the block's own notices are, whatever thread calls.
    const AlxAudioThreadScope realTime;
    const juce::ScopedLock sl (p->getLock());
    auto* domain = p->getDomain();

    // Plain continuous parameters take the host's float directly, and are set only when it
    // differs. A NaN on either side always counts as a change.
    if (! domain->hasIndexValues() && ! domain->hasDisplayValues())
    {
        const float current = p->getFloatValue();

        if (current != value || std::isnan (current) || std::isnan (value))
            p->setFloatValue (value, AlxChangeSource::host, false, true);

        return;
    }

    // Discrete domains map the host position to one of their values, which is set only if it
    // differs from the current one.
    if (auto* found = domain->findByHostPosition (value))
        if (found != p->getValue())
            p->setValue (found, AlxChangeSource::host, false, true);
}

const juce::String AlxFilter::getInputChannelName (int channelIndex) const { return "in" + juce::String (channelIndex); }
const juce::String AlxFilter::getOutputChannelName (int channelIndex) const { return "out" + juce::String (channelIndex); }
bool AlxFilter::isInputChannelStereoPair (int) const { return true; }
bool AlxFilter::isOutputChannelStereoPair (int) const { return true; }

//==============================================================================
void AlxFilter::messageReceived (void* sender, int kind, int)
{
    const int event = AlxMessageKind::event (kind);

    // Only value and gesture events from a non-null sender are handled; all other kinds are
    // dropped.
    if (sender == nullptr
        || (event != AlxMessageKind::event (AlxMessageKind::valueChanged)
            && event != AlxMessageKind::event (AlxMessageKind::gestureChanged)))
        return;

    // Only parameters post these kinds to the processor.
    auto* parameter = static_cast<AlxParameter*> (sender);
    const int id = parameter->getId();

    // Parameter ids outside the host's index range are never reported.
    if (id < 0 || id >= getNumParameters())
        return;

    if (event == AlxMessageKind::event (AlxMessageKind::valueChanged))
    {
        // A change that came from the host is not echoed back to it.
        if (AlxMessageKind::source (kind) == AlxChangeSource::host)
            return;

        float position = 0.0f;
        {
            const juce::ScopedLock sl (parameter->getLock());
            auto* value = parameter->getValue();
            position = value != nullptr ? parameter->getDomain()->getPositionOf (value, false) : parameter->getFloatValue();
        }

        // Only the host is told: the value is in place already. Set again through the host index,
        // it would land in whatever program is current by then, which a program change on the
        // host's thread may have switched since the read above. Outside every lock: the host may
        // take locks of its own while its audio thread waits on ours.
        sendParamChangeMessageToListeners (id, position);
        return;
    }

    // Gestures reach the host balanced, whatever happened to the flag before delivery.
    if ((int) gestureOpen.size() <= id)
        gestureOpen.resize ((size_t) id + 1, false);

    const bool active = parameter->isGestureActive();

    // Begin and end are each sent only when the stored flag disagrees with the parameter, so the
    // host never receives two begins or an unmatched end.
    if (active && ! gestureOpen[(size_t) id])
    {
        gestureOpen[(size_t) id] = true;
        beginParameterChangeGesture (id);
    }
    else if (! active && gestureOpen[(size_t) id])
    {
        gestureOpen[(size_t) id] = false;
        endParameterChangeGesture (id);
    }
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

//==============================================================================
bool AlxFilter::saveBankToFile (const juce::File& file)
{
    auto* root = getRoot();

    if (root == nullptr)
        return false;

    // As the host's state save; the disk is written outside every lock.
    juce::MemoryBlock chunk;
    // The save goes through the host's own state path, so it is locked the same way; the file is
    // written afterwards, with no lock held.
    getStateInformation (chunk);
    return alxWriteBankFile (file, chunk, root->getTypeCode());
}

bool AlxFilter::loadBankFromFile (const juce::File& file)
{
    auto* root = getRoot();
    bool loaded = false;

    // loaded stays false when there is no root, or when loadBankFile refuses the file.
    if (root != nullptr)
        runSuspended ([&] { loaded = root->loadBankFile (file); });

    return loaded;
}

bool AlxFilter::saveProgramToFile (int programIndex, const juce::File& file)
{
    auto* root = getRoot();

    // The index is checked against AlxModule::numPrograms, not against the program module's count.
    if (root == nullptr || programIndex < 0 || programIndex >= AlxModule::numPrograms)
        return false;

    juce::MemoryBlock chunk;
    juce::String name;
    writeState ([&] (int)
                {
                    // Both the chunk and the name are read inside writeState, so they come from
                    // the same captured moment.
                    root->getProgramState (programIndex, chunk);
                    name = root->getProgramName (programIndex);
                });

    return alxWriteProgramFile (file, chunk, root->getTypeCode(), name);
}

bool AlxFilter::loadProgramFromFile (int programIndex, const juce::File& file)
{
    auto* root = getRoot();
    bool loaded = false;

    if (root != nullptr)
        runSuspended ([&] { loaded = root->loadProgramFile (programIndex, file); });

    return loaded;
}

AlxParameter* AlxFilter::getWheelTarget() const { return focusController.getTarget(); }

//==============================================================================
juce::AudioProcessorEditor* AlxQuorvantineFilter::createEditor()
{
    // The editor is created for the concrete processor only; the base class provides no editor.
    return new AlxQuorvantineEditor (*this);
}

AlxModule* AlxQuorvantineFilter::createRootModule()
{
    // The root is given the container created earlier in initialise.
    return new AlxQuorvantineModule (getModuleContainer());
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The unique_ptr deletes the processor through the arena's operator delete if initialise
    // throws; ownership passes to the host only after initialise succeeds.
    auto filter = std::make_unique<AlxQuorvantineFilter>();
    filter->initialise();
    return filter.release();
}
