#pragma once

#include "core/AlxModule.h"
#include "plugin/AlxFilter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

/*  The whole processor as a host has it, for tests that drive it from several threads: made as
    JUCE's VST 2 wrapper makes it, with a host transport that plays on, and helpers that choose
    parameter values by their texts.
*/
namespace alxtest
{
/** Creating thread: the processor from createPluginFilter, with the wrapper type of JUCE's VST 2
    wrapper (so the MIDI source and destination lists offer "VST host").
*/
inline std::unique_ptr<AlxFilter> makeFilterAsVstWrapperDoes()
{
    const auto loadedAs = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST);
    std::unique_ptr<AlxFilter> filter (dynamic_cast<AlxFilter*> (createPluginFilter()));
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = loadedAs;
    return filter;
}

/** A host transport playing at a fixed tempo in 4/4, one block further on every advance().
    Read and advanced on the audio thread only.
*/
class PlayingHost : public juce::AudioPlayHead
{
public:
    PlayingHost (double sampleRateToUse, int blockSizeToUse, double bpmToUse = 120.0)
        : sampleRate (sampleRateToUse), blockSize (blockSizeToUse), bpm (bpmToUse)
    {
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (bpm);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        const juce::int64 position = samplePosition;
        info.setTimeInSamples (position);
        info.setTimeInSeconds ((double) position / sampleRate);
        info.setPpqPosition ((double) position / sampleRate * bpm / 60.0);
        return info;
    }

    void advance() { samplePosition += blockSize; }

private:
    // Read wherever the processor asks (prepareToPlay runs a block of its own on the host's thread).
    const double sampleRate;
    const int blockSize;
    const double bpm;
    std::atomic<juce::int64> samplePosition { 0 };
};

/** Any thread: sets a parameter to the value with this text, as the host would. */
inline void choose (AlxParameter* parameter, const juce::String& text)
{
    ASSERT_NE (parameter, nullptr) << text;
    const juce::ScopedLock sl (parameter->getLock());
    auto* value = parameter->getDomain()->findByText (text);
    ASSERT_NE (value, nullptr) << parameter->getShortName() << " has no value " << text;
    parameter->setValue (value, AlxChangeSource::host, false, true);
}

/** Any thread: the current program's parameter of a module with that short name. */
inline AlxParameter* programParameter (AlxModule* module, const juce::String& shortName)
{
    for (auto* p : module->getCurrentProgramParameterSet()->getParameters())
        if (p->getShortName() == shortName)
            return p;

    ADD_FAILURE() << "no parameter " << shortName;
    return nullptr;
}
} // namespace alxtest
