#include "modules/AlxSynthModule.h"

#include "modules/AlxTransportModule.h"
#include "core/AlxModuleId.h"

#include <cmath>

AlxSynthModule::AlxSynthModule (AlxModuleContainer* c) : AlxModule (c, AlxModuleId::synth, {})
{
}

AlxSynthModule::~AlxSynthModule()
{
    // The base deletes the parameter sets, then the domain set; the synthesiser goes with this part.
    if (isInitialised())
        removeParameterSink (this, false);
}

void AlxSynthModule::initialise()
{
    initialiseModule ([this]
                      {
                          addPin (new AlxAudioPin (false, true));
                          addPin (new AlxMidiPin (true, false));
                          synth = std::make_unique<AlxSynth>();
                          lastGain = 0.0f;
                          registerInModuleMap();
                          domainSet = setDomainSet (new AlxSynthDomainSet());
                          addProgramParameter (domainSet->getGainDomain(), {});
                      });
}

//==============================================================================
void AlxSynthModule::prepareToPlay (double sampleRate, int)
{
    if (synth != nullptr)
        synth->setCurrentPlaybackSampleRate (sampleRate);
}

void AlxSynthModule::releaseResources()
{
    if (synth != nullptr)
        synth->allNotesOff (0, false);
}

void AlxSynthModule::handlePendingReset()
{
    if (! isResetPending())
        return;

    if (synth != nullptr)
        synth->allNotesOff (0, true);

    setResetPending (false);
}

void AlxSynthModule::renderBlock (int)
{
    auto* output = getAudioOutputPin()->getFirstObject();

    if (output == nullptr || synth == nullptr)
        return;

    const auto* events = getMidiInputPin()->getFirstObject();
    std::uint64_t count = 0;

    if (gainRead.needsReading (count))
    {
        blockGain = getOutputGain();
        gainRead.taken (count);
    }

    const float gain = blockGain;
    if (voicesIdle && (events == nullptr || events->isEmpty()) && output->getNumChannels() > 0 && output->getNumSamples() > 0)
    {
        // Nothing sounds and nothing arrives: the silent block the voices would leave.
        writeSilentBlock (*output);
    }
    else
    {
        voicesIdle = ! renderSynth (*synth, *output, events != nullptr ? *events : noEvents, lastGain, gain, false);
    }

    // A block without samples scaled nothing: the next block ramps from the gain last applied.
    if (output->getNumSamples() > 0)
        lastGain = gain;
}

//==============================================================================
AlxParameter* AlxSynthModule::getGainParameter() const
{
    auto* set = getCurrentProgramParameterSet();
    return set != nullptr ? set->getParameterByIndex (gainParameter) : nullptr;
}

AlxAudioPin* AlxSynthModule::getAudioOutputPin() const
{
    return static_cast<AlxAudioPin*> (getPinAt (audioOutputPin));
}

AlxMidiPin* AlxSynthModule::getMidiInputPin() const
{
    return static_cast<AlxMidiPin*> (getPinAt (midiInputPin));
}

AlxTransportModule* AlxSynthModule::getTransportModule() const
{
    return neighbour<AlxTransportModule> (AlxModuleId::transport);
}

AlxSynthDomainSet* AlxSynthModule::getDomainSet() const { return domainSet; }

float AlxSynthModule::getOutputGain() const
{
    auto* parameter = getGainParameter();

    if (parameter == nullptr)
        return 0.0f;

    // The audio thread reads it once per block, without waiting for the lock.
    auto* value = parameter->getValueWithoutLock();
    return value != nullptr ? (float) value->getNumber() * outputScale : 0.0f;
}

bool AlxSynthModule::renderSynth (AlxSynth& synthToUse, juce::AudioBuffer<float>& output, const juce::MidiBuffer& events,
                                  float startGain, float endGain, bool addToOutput)
{
    const int numChannels = output.getNumChannels();
    const int numSamples = output.getNumSamples();

    if (numChannels == 0)
        return true;

    // An empty block: the events still reach the voices, nothing is written.
    if (numSamples == 0)
    {
        synthToUse.renderNextBlock (output, events, 0, 0);
        return true;
    }

    bool sounded = false;

    // The block's own steps, on the output itself or on a scratch buffer added onto it.
    auto renderRamped = [&] (juce::AudioBuffer<float>& block)
    {
        // 1. Silence, unless the buffer is known to be silent already.
        block.clear();

        // 2. The voices add into it; idle voices leave it flagged clear.
        synthToUse.renderNextBlock (block, events, 0, numSamples);
        sounded = ! block.hasBeenCleared();

        // 3. The gain ramp, only over something that sounds.
        if (! block.hasBeenCleared())
            block.applyGainRamp (0, numSamples, startGain, endGain);
    };

    if (addToOutput)
    {
        juce::AudioBuffer<float> block (numChannels, numSamples);
        renderRamped (block);

        if (! block.hasBeenCleared())
            for (int channel = 0; channel < numChannels; ++channel)
                output.addFrom (channel, 0, block, channel, 0, numSamples);
    }
    else
    {
        renderRamped (output);
    }

    // 4. Never exactly silent.
    avoidSilence (output);
    return sounded;
}

bool AlxSynthModule::isQuietWithoutEvents() const
{
    return synth != nullptr && voicesIdle && lastGain == blockGain && gainRead.isCurrent() && ! isResetPending()
           && getAudioOutputPin()->getFirstObject() != nullptr;
}

void AlxSynthModule::writeSilentBlock (juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
        return;

    buffer.clear();
    buffer.getWritePointer (0)[0] = silenceSample; // also takes away the buffer's clear flag
}

float AlxSynthModule::avoidSilence (juce::AudioBuffer<float>& buffer)
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (numChannels == 0 || numSamples == 0)
        return 0.0f;

    float peak = 0.0f;

    if (! buffer.hasBeenCleared())
        for (int channel = 0; channel < numChannels; ++channel)
            peak = juce::jmax (peak, buffer.getMagnitude (channel, 0, numSamples));

    if (peak == 0.0f)
    {
        // getWritePointer takes away the buffer's clear flag.
        buffer.getWritePointer (0)[0] = silenceSample;
        return silenceSample;
    }

    return peak;
}
