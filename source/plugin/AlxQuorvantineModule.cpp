/*
 * Builds the root of the module tree, owns the cables between its modules and runs each host block
 * through them. initialise creates the children in a fixed order, initialises them, caches the
 * block-path modules in blockPath, loads the demo tracks and selects program 0. prepareToPlay
 * sizes the inter-module buffers, wires the cables, prepares the modules and publishes what a
 * block reads; releaseResources undoes these steps in reverse. In each block handleHostBlock lends
 * the host's MIDI and audio buffers to the host cables around processBlock, and renderBlock takes
 * timing edits, guards the song position, then runs MIDI input, transport, trigger, MIDI output
 * and synthesiser. A module is skipped when the change count has not moved since the last complete
 * block began, its own quiet report says it would do nothing, and the cables it reads are empty.
 */
#include "plugin/AlxQuorvantineModule.h"

#include "modules/AlxArpModule.h"
#include "modules/AlxGrooveModule.h"
#include "modules/AlxLFOGroupModule.h"
#include "modules/AlxMidiInputGroupModule.h"
#include "modules/AlxMidiInputModule.h"
#include "modules/AlxMidiOutputGroupModule.h"
#include "modules/AlxMidiOutputModule.h"
#include "modules/AlxMidiSequencer.h"
#include "modules/AlxSynthModule.h"
#include "modules/AlxTriggerModule.h"
#include "modules/AlxTransportModule.h"
#include "plugin/AlxFactoryBank.h"
#include "plugin/AlxHelpModule.h"
#include "plugin/AlxLegacyState.h"
#include "core/AlxModuleId.h"
#include "plugin/AlxStateVersion.h"
#include "plugin/AlxProgramModule.h"

#include <cmath>

// Delegates with empty DeviceLayers, so both MIDI groups get null backends.
AlxQuorvantineModule::AlxQuorvantineModule (AlxModuleContainer* c)
    : AlxQuorvantineModule (c, DeviceLayers {})
{
}

// The bool marks ownership: the keyboard state, a MIDI buffer and a 2-channel, 512-sample audio
// buffer are owned, while the three inter-module cables point at the root's own buffers, which are
// declared before the cables and so already exist here.
AlxQuorvantineModule::AlxQuorvantineModule (AlxModuleContainer* c, DeviceLayers layers)
    : AlxModule (c, AlxModuleId::root, {}),
      keyboardCable (new juce::MidiKeyboardState(), true),
      hostMidiCable (new juce::MidiBuffer(), true),
      inputMidiCable (&inputMidi, false),
      triggerMidiCable (&triggerMidi, false),
      synthMidiCable (&synthMidi, false),
      hostAudioCable (new juce::AudioBuffer<float> (2, 512), true),
      deviceLayers (std::move (layers))
{
    // The identity comes from the build (the top-level CMakeLists.txt).
    setVersion ((int) ((JucePlugin_VersionCode >> 16) & 0xff), (int) ((JucePlugin_VersionCode >> 8) & 0xff), ALX_VERSION_BUILD);
}

AlxQuorvantineModule::~AlxQuorvantineModule()
{
    // The modules unregister from each other's parameters while the cables still exist.
    deleteParameterSets();
    deleteChildModules();
}

void AlxQuorvantineModule::initialise()
{
    registerInModuleMap();

    // The order fixes every parameter id.
    addChild (new AlxProgramModule (container));
    addChild (new AlxTransportModule (container));
    AlxMidiInputGroupModule::Setup inputSetup;
    // The layers are moved out, so deviceLayers is empty after this and only the first initialise
    // hands over backends.
    inputSetup.backend = std::move (deviceLayers.midiInput);
    AlxMidiOutputGroupModule::Setup outputSetup;
    outputSetup.backend = std::move (deviceLayers.midiOutput);

    addChild (new AlxMidiInputGroupModule (container, std::move (inputSetup)));
    addChild (new AlxMidiOutputGroupModule (container, std::move (outputSetup)));
    addChild (new AlxTriggerModule (container));
    addChild (new AlxGrooveModule (container));
    addChild (new AlxArpModule (container));
    addChild (new AlxLFOGroupModule (container));
    addChild (new AlxSynthModule (container));
    addChild (new AlxHelpModule (container));

    // Every child exists before any of them is initialised.
    for (auto* child : getChildModules())
        child->initialise();

    // Cached once the children are initialised; a lookup that finds nothing leaves its slot null,
    // and the matching render step then returns at once.
    blockPath = { getMidiInput(), getTransportModule(), getTriggerModule(), getMidiOutput(), getSynthModule() };

    loadDemoSequences();

    // Program 0 is selected only after every child is initialised and the demo tracks are loaded.
    selectProgram (0);
}

void AlxQuorvantineModule::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // A second prepare without a release is ignored, so the cables are never wired twice.
    if (isPrepared())
        return;

    // Room for a busy block, so that the block path never grows these buffers.
    for (auto* cable : { &inputMidiCable, &triggerMidiCable, &synthMidiCable })
        cable->getObject()->ensureSize (8192);

    // wire runs before the base prepare and publishBlockData after it, so the published ranges
    // describe wired, prepared modules.
    wire();
    AlxModule::prepareToPlay (sampleRate, maximumBlockSize);
    publishBlockData();
}

void AlxQuorvantineModule::publishBlockData()
{
    // Every block reads the root and updates the transport; a block that plays reads the other
    // modules of the block path and writes the first events into the root's own MIDI buffers.
    AlxBlockPrefetch::Ranges everyBlock, playingBlock;
    // Each module adds the bytes of its own object; the transport joins the every-block ranges
    // because a stopped block still updates it.
    AlxModule::addBlockData (everyBlock, sizeof (*this));

    if (auto* transport = blockPath.transport)
        transport->addBlockData (everyBlock, sizeof (*transport));

    const auto add = [&playingBlock] (const auto* module)
    {
        if (module != nullptr)
            module->addBlockData (playingBlock, sizeof (*module));
    };

    add (blockPath.input);
    add (blockPath.trigger);
    // The LFO group, groove and arpeggiator are not in blockPath but are read by a playing block,
    // so they are looked up here.
    add (getLFOGroupModule());
    add (getGrooveModule());
    add (getArpModule());
    add (blockPath.output);
    add (blockPath.synth);

    // Only two lines' worth of bytes from the start of the trigger and synth buffers are added,
    // where a block writes its first events.
    for (auto* cable : { &triggerMidiCable, &synthMidiCable })
        if (auto* buffer = cable->getObject())
            playingBlock.addLines (buffer->data.begin(), 2 * AlxBlockPrefetch::lineBytes);

    blockPrefetch.publish (everyBlock, playingBlock);
}

void AlxQuorvantineModule::releaseResources()
{
    if (! isPrepared())
        return;

    // The reverse of prepareToPlay: the prefetch ranges go first, then the modules release, then
    // the cables come off.
    blockPrefetch.clear();
    AlxModule::releaseResources();
    unwire();
}

void AlxQuorvantineModule::wire()
{
    // Resetting quiet sets countAt to never, so the first block after wiring or unwiring runs
    // every module.
    quiet = {};

    if (auto* input = getMidiInput())
    {
        input->getHostMidiPin()->connect (&hostMidiCable);
        input->getKeyboardPin()->connect (&keyboardCable);
        input->getMidiOutputPin()->connect (&inputMidiCable);
        // Each module's pins hold their cables before its connect call.
        input->connect();
    }

    if (auto* trigger = getTriggerModule())
    {
        trigger->getKeyboardPin()->connect (&keyboardCable);
        trigger->getMidiInputPin()->connect (&inputMidiCable);
        trigger->getMidiOutputPin()->connect (&triggerMidiCable);
        trigger->connect();
    }

    if (auto* output = getMidiOutput())
    {
        const auto& outputPins = output->getPins();
        AlxCableBase* cables[] = { &triggerMidiCable, &hostMidiCable, &synthMidiCable };

        // The output module's first three pins take the trigger, host and synth MIDI in that
        // order; pins beyond the third, or that are not MIDI pins, stay unconnected, and a module
        // with fewer pins gets only as many cables.
        for (size_t i = 0; i < 3 && i < outputPins.size(); ++i)
            if (auto* pin = dynamic_cast<AlxMidiPin*> (outputPins[i]))
                pin->connect (cables[i]);

        output->connect();
    }

    if (auto* synth = getSynthModule())
    {
        synth->getMidiInputPin()->connect (&synthMidiCable);
        synth->getAudioOutputPin()->connect (&hostAudioCable);
        synth->connect();
    }
}

void AlxQuorvantineModule::unwire()
{
    quiet = {};

    if (auto* input = getMidiInput())
    {
        // Unwiring reverses each step: the module disconnects before its pins let go of their
        // cables.
        input->disconnect();
        input->getHostMidiPin()->disconnect (&hostMidiCable);
        input->getKeyboardPin()->disconnect (&keyboardCable);
        input->getMidiOutputPin()->disconnect (&inputMidiCable);
    }

    if (auto* trigger = getTriggerModule())
    {
        trigger->disconnect();
        trigger->getKeyboardPin()->disconnect (&keyboardCable);
        trigger->getMidiInputPin()->disconnect (&inputMidiCable);
        trigger->getMidiOutputPin()->disconnect (&triggerMidiCable);
    }

    if (auto* output = getMidiOutput())
    {
        output->disconnect();
        const auto& outputPins = output->getPins();
        AlxCableBase* cables[] = { &triggerMidiCable, &hostMidiCable, &synthMidiCable };

        for (size_t i = 0; i < 3 && i < outputPins.size(); ++i)
            if (auto* pin = dynamic_cast<AlxMidiPin*> (outputPins[i]))
                pin->disconnect (cables[i]);
    }

    if (auto* synth = getSynthModule())
    {
        synth->disconnect();
        synth->getMidiInputPin()->disconnect (&synthMidiCable);
        synth->getAudioOutputPin()->disconnect (&hostAudioCable);
    }
}

juce::String AlxQuorvantineModule::getTypeName() const { return "quorvantine"; }

juce::int32 AlxQuorvantineModule::getTypeCode() const
{
    return (juce::int32) JucePlugin_PluginCode;
}

void AlxQuorvantineModule::loadFactoryBank()
{
    alxLoadFactoryBank (*this);
}

std::shared_ptr<juce::XmlElement> AlxQuorvantineModule::checkStateXml (std::shared_ptr<juce::XmlElement> document, const juce::String& expectedKind) const
{
    return alxCheckStateXml (*this, std::move (document), expectedKind);
}

std::shared_ptr<juce::XmlElement> AlxQuorvantineModule::convertLegacyState (const juce::XmlElement& legacy, const juce::String& kind) const
{
    return alxConvertLegacyState (*this, legacy, kind);
}

void AlxQuorvantineModule::mapLegacyParameter (int legacyNumber, int& moduleId, int& parameterIndex, bool& negative) const
{
    alxMapLegacyParameter (legacyNumber, moduleId, parameterIndex, negative);
}

void AlxQuorvantineModule::handleHostBlock (juce::AudioBuffer<float>&, juce::AudioBuffer<float>& output, juce::MidiBuffer& midi)
{
    // What the block will read, asked for all at once before it waits for the first of it: all
    // the block path while the transport rolls, the root and the transport while it stands.
    blockPrefetch.fetch (rolledLastBlock);

    // The host's buffers are lent without ownership for this call only and taken back afterwards,
    // so no cable holds a host buffer between blocks.
    hostMidiCable.setObject (&midi, false);
    hostAudioCable.setObject (&output, false);

    processBlock (output.getNumSamples());

    hostMidiCable.setObject (nullptr, false);
    hostAudioCable.setObject (nullptr, false);
}

bool AlxQuorvantineModule::isPositionOutOfRange (double sampleRate, double bpm, double ppqPosition, int numSamples)
{
    // Samples per beat times beats: at 48000 Hz and 120 bpm a beat is 24000 samples, so ppq 4
    // gives sample 96000.
    const double samplePosition = std::floor (sampleRate / (bpm / 60.0) * ppqPosition);

    // The block's end must stay below 2^31 - 1. A zero bpm makes samples per beat infinite, and
    // then the position is infinite or, at ppq 0, not a number; either way the block counts as out
    // of range.
    return ! std::isfinite (samplePosition)
           || samplePosition >= 2147483647.0 - (double) numSamples
           || samplePosition <= -2147483648.0;
}

void AlxQuorvantineModule::renderBlock (int numSamples)
{
    auto* transport = blockPath.transport;

    // 0. Tempo and time signature set since the last block take effect before any module reads
    //    or sets the position. (The count of changes is read first: whatever changes from here on
    //    makes the next block a complete one.)
    const auto count = AlxChangeCount::now();

    if (transport != nullptr)
        transport->takeTimingEdits();

    // 1. Overflow guard. It never latches: a skipped block still lets the transport read the
    //    host's position, so a sane position (host or rewind) plays again; the host hears silence.
    if (transport != nullptr
        && isPositionOutOfRange (transport->sampleRate, transport->positionInfo.bpm, transport->positionInfo.ppqPosition, numSamples))
    {
        // The transport alone still processes the block so that its position follows the host; no
        // other module runs.
        transport->processBlock (numSamples);
        hostAudioCable.clear();
        hostMidiCable.clear();
        quiet.countAt = AlxChangeCount::never; // the modules did not see this block's changes
        return;
    }

    // 2..6. The modules in block order.
    renderMidiInput (numSamples);

    // The transport runs after the MIDI input, whose quiet path may already have updated the
    // position for this block.
    if (transport != nullptr)
        transport->processBlock (numSamples);

    renderTrigger (numSamples);
    renderMidiOutput (numSamples);
    renderSynth (numSamples);

    // 7. Advance the sample counter.
    if (transport != nullptr)
        transport->samplePosition += (double) numSamples;

    // Read by the next block's prefetch: a rolling transport makes it fetch the whole block path.
    rolledLastBlock = transport != nullptr && transport->isRolling();

    // Stored only after a complete block, with the count read before the modules ran, so any
    // change made during this block makes the next isUnchanged false.
    quiet.countAt = count;
    ++renderedBlocks;
}

// numSamples > 0 means an empty block is never unchanged, so it runs every module.
bool AlxQuorvantineModule::isUnchanged (int numSamples) const
{
    // Also a change made earlier in this block (a reset when the host stops, say) counts.
    return AlxChangeCount::now() == quiet.countAt && numSamples > 0;
}

void AlxQuorvantineModule::countQuietModule()
{
    // A relaxed load and store rather than fetch_add: only the audio thread writes, so no
    // increment is lost, and readers need only a recent value.
    quietModuleBlocks.store (quietModuleBlocks.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

bool AlxQuorvantineModule::carriesNothing (const AlxMidiCable& cable)
{
    auto* buffer = cable.getObject();
    // A cable with no buffer does not count as empty, so a module whose cable is unattached still
    // runs.
    return buffer != nullptr && buffer->isEmpty();
}

void AlxQuorvantineModule::renderMidiInput (int numSamples)
{
    const bool unchanged = isUnchanged (numSamples);
    using InputQuiet = AlxMidiInputModule::Quiet;
    auto* input = blockPath.input;

    if (input == nullptr)
        return;

    // The input may be skipped only when nothing changed, it reported a quiet state after its last
    // run, and the host sent no MIDI this block.
    if (unchanged && quiet.input != InputQuiet::never && carriesNothing (hostMidiCable))
    {
        if (quiet.input == InputQuiet::withoutHostMidi || blockPath.transport == nullptr)
            return countQuietModule();

        // A track: its reading starts with the transport's update, and finds nothing to play
        // unless the transport rolls after it.
        blockPath.transport->updatePosition();

        if (! blockPath.transport->isRolling())
            return countQuietModule();
    }

    input->processBlock (numSamples);
    // The report is taken after each run and decides only the next block.
    quiet.input = input->getQuiet();
}

void AlxQuorvantineModule::renderTrigger (int numSamples)
{
    const bool unchanged = isUnchanged (numSamples);
    auto* trigger = blockPath.trigger;

    if (trigger == nullptr)
        return;

    // Skipped only while the transport stands or is missing and the trigger said it stays quiet
    // while not rolling.
    if (unchanged && quiet.trigger && (blockPath.transport == nullptr || ! blockPath.transport->isRolling()))
        return countQuietModule();

    trigger->processBlock (numSamples);
    quiet.trigger = trigger->isQuietWhileNotRolling();
}

void AlxQuorvantineModule::renderMidiOutput (int numSamples)
{
    const bool unchanged = isUnchanged (numSamples);
    auto* output = blockPath.output;

    if (output == nullptr)
        return;

    // All three cables on the output's pins must be empty, besides the module's own quiet report.
    if (unchanged && quiet.output && carriesNothing (triggerMidiCable) && carriesNothing (hostMidiCable)
        && carriesNothing (synthMidiCable))
        return countQuietModule();

    output->processBlock (numSamples);
    quiet.output = output->isQuietWithoutEvents();
}

void AlxQuorvantineModule::renderSynth (int numSamples)
{
    const bool unchanged = isUnchanged (numSamples);
    auto* synth = blockPath.synth;

    if (synth == nullptr)
        return;

    auto* audio = hostAudioCable.getObject();

    // A skipped synth must still fill the host's buffer, so the root writes the silent block
    // itself; with no host buffer the synth runs.
    if (unchanged && quiet.synth && carriesNothing (synthMidiCable) && audio != nullptr)
    {
        AlxSynthModule::writeSilentBlock (*audio);
        return countQuietModule();
    }

    synth->processBlock (numSamples);
    quiet.synth = synth->isQuietWithoutEvents();
}

void AlxQuorvantineModule::loadDemoSequences()
{
    if (auto* group = getMidiInputGroupModule())
        alxLoadDemoSequences (*group);
}

AlxTransportModule* AlxQuorvantineModule::getTransportModule() const
{
    return neighbour<AlxTransportModule> (AlxModuleId::transport);
}

AlxMidiInputGroupModule* AlxQuorvantineModule::getMidiInputGroupModule() const
{
    return neighbour<AlxMidiInputGroupModule> (AlxModuleId::midiInputGroup);
}

AlxMidiOutputGroupModule* AlxQuorvantineModule::getMidiOutputGroupModule() const
{
    return neighbour<AlxMidiOutputGroupModule> (AlxModuleId::midiOutputGroup);
}

AlxGrooveModule* AlxQuorvantineModule::getGrooveModule() const
{
    return neighbour<AlxGrooveModule> (AlxModuleId::groove);
}

AlxArpModule* AlxQuorvantineModule::getArpModule() const
{
    return neighbour<AlxArpModule> (AlxModuleId::arpeggiator);
}

AlxLFOGroupModule* AlxQuorvantineModule::getLFOGroupModule() const
{
    return neighbour<AlxLFOGroupModule> (AlxModuleId::lfoGroup);
}

AlxTriggerModule* AlxQuorvantineModule::getTriggerModule() const
{
    return neighbour<AlxTriggerModule> (AlxModuleId::trigger);
}

AlxSynthModule* AlxQuorvantineModule::getSynthModule() const
{
    return neighbour<AlxSynthModule> (AlxModuleId::synth);
}

// Looked up through the container on each call rather than cached.
AlxHelpModule* AlxQuorvantineModule::getHelpModule() const
{
    // Not kept among the neighbours: their few places are for the modules of the block path.
    return dynamic_cast<AlxHelpModule*> (container->findModule (AlxModuleId::help));
}

AlxMidiInputModule* AlxQuorvantineModule::getMidiInput() const
{
    auto* group = getMidiInputGroupModule();
    // Input 0 of the group is the one wired to the host cables; null when there is no group.
    return group != nullptr ? group->getInput (0) : nullptr;
}

AlxMidiOutputModule* AlxQuorvantineModule::getMidiOutput() const
{
    auto* group = getMidiOutputGroupModule();
    // Output 0 of the group is the one whose pins take the three MIDI cables; null when there is
    // no group.
    return group != nullptr ? group->getOutput (0) : nullptr;
}

AlxProgramModule* AlxQuorvantineModule::getProgramModule() const
{
    // Delegates to the container's lookup, which casts the module found under the program id.
    return container->getProgramModule();
}
