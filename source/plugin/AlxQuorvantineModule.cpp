#include "plugin/AlxQuorvantineModule.h"

#include "plugin/AlxModuleId.h"
#include "plugin/AlxProgramModule.h"

AlxQuorvantineModule::AlxQuorvantineModule (AlxModuleContainer* c)
    : AlxModule (c, AlxModuleId::root, {}),
      keyboardCable (new juce::MidiKeyboardState(), true),
      hostMidiCable (new juce::MidiBuffer(), true),
      inputMidiCable (new juce::MidiBuffer(), true),
      triggerMidiCable (new juce::MidiBuffer(), true),
      synthMidiCable (new juce::MidiBuffer(), true),
      hostAudioCable (new juce::AudioBuffer<float> (2, 512), true)
{
    setVersion (1, 9, "20220726.1");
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

    auto* program = addChild (new AlxProgramModule (container));

    program->initialise();

    selectProgram (0);
}

void AlxQuorvantineModule::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    if (isPrepared())
        return;

    AlxModule::prepareToPlay (sampleRate, maximumBlockSize);
}

void AlxQuorvantineModule::releaseResources()
{
    if (! isPrepared())
        return;

    AlxModule::releaseResources();
}

juce::String AlxQuorvantineModule::getTypeName() const { return "quorvantine"; }

juce::int32 AlxQuorvantineModule::getTypeCode() const
{
    return (juce::int32) (((juce::uint32) 'Z' << 24) | ((juce::uint32) 'K' << 16) | ((juce::uint32) '0' << 8) | (juce::uint32) '4');
}

void AlxQuorvantineModule::handleHostBlock (juce::AudioBuffer<float>&, juce::AudioBuffer<float>& output, juce::MidiBuffer& midi)
{
    hostMidiCable.setObject (&midi, false);
    hostAudioCable.setObject (&output, false);

    processBlock (output.getNumSamples());

    hostMidiCable.setObject (nullptr, false);
    hostAudioCable.setObject (nullptr, false);
}

void AlxQuorvantineModule::renderBlock (int)
{
    ++renderedBlocks;
}

AlxProgramModule* AlxQuorvantineModule::getProgramModule() const
{
    return dynamic_cast<AlxProgramModule*> (container->findModule (AlxModuleId::program));
}
