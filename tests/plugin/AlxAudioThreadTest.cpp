// The audio thread in steady state, through the whole processor: a playing host, a held chord,
// steps every 1/64 note with doubling and LFO modulation, the built-in synthesiser with every
// voice busy and stealing. Blocks run on a thread of their own, as a host runs them, while the
// test's main thread delivers messages as the message thread does.

#include "modules/AlxMidiInputModule.h"
#include "modules/AlxSynthModule.h"
#include "core/AlxModuleContainer.h"
#include "core/AlxModuleId.h"
#include "plugin/AlxFilter.h"
#include "support/AlxAllocationCounter.h"
#include "support/AlxTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double bpm = 120.0;

/** A host transport that plays on, one block further on every call to advance(). */
struct PlayingHost : public juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (bpm);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setTimeInSamples (samplePosition);
        info.setTimeInSeconds ((double) samplePosition / sampleRate);
        info.setPpqPosition ((double) samplePosition / sampleRate * bpm / 60.0);
        return info;
    }

    void advance() { samplePosition += blockSize; }

    juce::int64 samplePosition = 0;
};

/** Sets a parameter to the value with this text, as the host would. */
void choose (AlxParameter* parameter, const juce::String& text)
{
    ASSERT_NE (parameter, nullptr) << text;
    const juce::ScopedLock sl (parameter->getLock());
    auto* value = parameter->getDomain()->findByText (text);
    ASSERT_NE (value, nullptr) << parameter->getShortName() << " has no value " << text;
    parameter->setValue (value, AlxChangeSource::host, false, true);
}

/** The current program's parameter of a module with that short name. */
AlxParameter* programParameter (AlxModule* module, const juce::String& shortName)
{
    for (auto* p : module->getCurrentProgramParameterSet()->getParameters())
        if (p->getShortName() == shortName)
            return p;

    ADD_FAILURE() << "no parameter " << shortName;
    return nullptr;
}

/** The processor the host would make, prepared, with the pattern set up. */
class AudioThreadRig
{
public:
    AudioThreadRig()
    {
        // As JUCE's VST 2 wrapper makes it (the MIDI source list then offers "VST host").
        const auto loadedAs = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST);
        filter.reset (dynamic_cast<AlxFilter*> (createPluginFilter()));
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = loadedAs;
        container = filter->getModuleContainer();

        // Held keys come from the host's MIDI; the notes go to the built-in synthesiser.
        auto* input = container->findModule (AlxModuleId::midiInput);
        choose (input->getGlobalParameterSet()->getParameters()[AlxMidiInputModule::sourceParameterIndex], "VST host");

        auto* trigger = container->findModule (AlxModuleId::trigger);
        auto* arpeggiator = container->findModule (AlxModuleId::arpeggiator);
        choose (programParameter (trigger, "Step"), "1/64");
        choose (programParameter (trigger, "Gate"), "400 %");
        choose (programParameter (arpeggiator, "Doubling"), "Oct+5+4");
        choose (programParameter (trigger, "Mod-Velocity"), "LFO1");
        choose (programParameter (trigger, "Mod-Gate"), "LFO2");
        choose (programParameter (arpeggiator, "Mod-Doubling"), "LFO1");
        alxtest::pumpMessages();

        filter->setPlayHead (&playHead);
        filter->setRateAndBufferSizeDetails (sampleRate, blockSize);
        filter->prepareToPlay (sampleRate, blockSize);
        alxtest::pumpMessages();

        midi.ensureSize (8192);
    }

    ~AudioThreadRig()
    {
        filter->releaseResources();
        filter->setPlayHead (nullptr);
        alxtest::pumpMessages();
        filter.reset();
        alxtest::pumpMessages();
    }

    /** Audio thread: one block as the framework's wrapper runs it, under the callback lock. */
    void block (bool holdChord)
    {
        midi.clear();

        if (holdChord)
            for (int key : { 48, 52, 55, 60, 64, 67, 71 })
                midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);

        {
            const juce::ScopedLock sl (filter->getCallbackLock());
            filter->processBlock (audio, midi);
        }

        playHead.advance();
    }

    /** Runs work on a thread of its own while this thread delivers messages. */
    void onAudioThread (const std::function<void()>& work)
    {
        std::atomic<bool> done { false };
        std::thread audioThread ([&]
                                 {
                                     work();
                                     done = true;
                                 });

        while (! done)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);

        audioThread.join();
        alxtest::pumpMessages();
    }

    int activeVoices() const
    {
        auto* synth = static_cast<AlxSynthModule*> (container->findModule (AlxModuleId::synth))->getSynth();
        int active = 0;

        for (int i = 0; i < synth->getNumVoices(); ++i)
            active += synth->getVoice (i)->isVoiceActive() ? 1 : 0;

        return active;
    }

    float loudest() const { return audio.getMagnitude (0, audio.getNumSamples()); }

private:
    std::unique_ptr<AlxFilter> filter;
    AlxModuleContainer* container = nullptr;
    PlayingHost playHead;
    juce::AudioBuffer<float> audio { 2, blockSize };
    juce::MidiBuffer midi;
};
} // namespace

TEST (AlxAudioThread, ThousandsOfPlayingBlocksWithStepsLfosDoublingAndStolenVoicesAllocateNothing)
{
    ASSERT_TRUE (alxtest::allocationCountingWorks());

    AudioThreadRig rig;
    int mostVoices = 0;

    // The transport starts with the host, and the reset that the setup's changes left pending
    // is handled (it would let go of a chord taken now).
    rig.onAudioThread ([&]
                       {
                           for (int b = 0; b < 20; ++b)
                               rig.block (false);
                       });

    // Warm-up: the chord is taken and held, every voice gets busy.
    rig.onAudioThread ([&]
                       {
                           for (int b = 0; b < 400; ++b)
                           {
                               rig.block (b == 0);
                               mostVoices = std::max (mostVoices, rig.activeVoices());
                           }
                       });

    ASSERT_EQ (mostVoices, AlxSynth::numVoices) << "every voice is busy, so new notes steal";
    ASSERT_GT (rig.loudest(), 0.001f) << "the pattern sounds";

    alxtest::AllocationReport report;

    rig.onAudioThread ([&]
                       {
                           alxtest::AllocationCounter counter (alxtest::AllocationCounter::maxStacks);

                           for (int b = 0; b < 4000; ++b)
                               rig.block (false);

                           report = counter.stop();
                       });

    EXPECT_GT (rig.loudest(), 0.001f) << "still playing";
    EXPECT_EQ (report.count, 0) << report.describe();
}
