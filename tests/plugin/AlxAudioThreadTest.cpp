// The audio thread in steady state, through the whole processor: a playing host, a held chord,
// steps every 1/64 note with doubling and LFO modulation, the built-in synthesiser with every
// voice busy and stealing. Blocks run on a thread of their own, as a host runs them, while the
// test's main thread delivers messages as the message thread does.

#include "modules/AlxMidiInputModule.h"
#include "modules/AlxSynthModule.h"
#include "core/AlxModuleContainer.h"
#include "core/AlxModuleId.h"
#include "plugin/AlxFilter.h"
#include "plugin/AlxHostedFilter.h"
#include "support/AlxAllocationCounter.h"
#include "support/AlxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** The processor the host would make, prepared, with the pattern set up. */
class AudioThreadRig
{
public:
    AudioThreadRig()
    {
        filter = alxtest::makeFilterAsVstWrapperDoes();
        container = filter->getModuleContainer();

        // Held keys come from the host's MIDI; the notes go to the built-in synthesiser.
        auto* input = container->findModule (AlxModuleId::midiInput);
        alxtest::choose (input->getGlobalParameterSet()->getParameters()[AlxMidiInputModule::sourceParameterIndex], "VST host");

        auto* trigger = container->findModule (AlxModuleId::trigger);
        auto* arpeggiator = container->findModule (AlxModuleId::arpeggiator);
        alxtest::choose (alxtest::programParameter (trigger, "Step"), "1/64");
        alxtest::choose (alxtest::programParameter (trigger, "Gate"), "400 %");
        alxtest::choose (alxtest::programParameter (arpeggiator, "Doubling"), "Oct+5+4");
        alxtest::choose (alxtest::programParameter (trigger, "Mod-Velocity"), "LFO1");
        alxtest::choose (alxtest::programParameter (trigger, "Mod-Gate"), "LFO2");
        alxtest::choose (alxtest::programParameter (arpeggiator, "Mod-Doubling"), "LFO1");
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

    /** Audio thread: sets and reads every host parameter, as a host automating between blocks
        does; the values walk through each parameter's range.
    */
    void automateEveryParameter (int block)
    {
        JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
        for (int i = 0; i < filter->getNumParameters(); ++i)
        {
            filter->setParameter (i, (float) ((block + i) % 17) / 16.0f);
            automatedSum += filter->getParameter (i);
        }
        JUCE_END_IGNORE_WARNINGS_GCC_LIKE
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
    alxtest::PlayingHost playHead { sampleRate, blockSize };
    juce::AudioBuffer<float> audio { 2, blockSize };
    juce::MidiBuffer midi;
    double automatedSum = 0.0;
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
    int mostVoicesCounted = 0;

    rig.onAudioThread ([&]
                       {
                           alxtest::AllocationCounter counter (alxtest::AllocationCounter::maxStacks);

                           for (int b = 0; b < 4000; ++b)
                           {
                               rig.block (false);
                               mostVoicesCounted = std::max (mostVoicesCounted, rig.activeVoices());
                           }

                           report = counter.stop();
                       });

    EXPECT_EQ (mostVoicesCounted, AlxSynth::numVoices) << "voices were stolen while counting";
    EXPECT_GT (rig.loudest(), 0.001f) << "still playing";
    EXPECT_EQ (report.count, 0) << report.describe();
}

TEST (AlxAudioThread, EveryParameterSetAndReadOnTheAudioThreadBetweenPlayingBlocksAllocatesNothing)
{
    ASSERT_TRUE (alxtest::allocationCountingWorks());

    AudioThreadRig rig;

    rig.onAudioThread ([&]
                       {
                           for (int b = 0; b < 400; ++b)
                           {
                               rig.automateEveryParameter (b);
                               rig.block (b % 64 == 20);
                           }
                       });

    alxtest::AllocationReport report;

    rig.onAudioThread ([&]
                       {
                           alxtest::AllocationCounter counter (alxtest::AllocationCounter::maxStacks);

                           for (int b = 0; b < 2000; ++b)
                           {
                               rig.automateEveryParameter (b);
                               rig.block (b % 64 == 0);
                           }

                           report = counter.stop();
                       });

    EXPECT_EQ (report.count, 0) << report.describe();
}
