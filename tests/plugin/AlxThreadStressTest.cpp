// The processor's threads at once, for a bounded time: blocks on an audio thread; programs,
// parameters, state chunks and prepare/release on a host thread; the test's main thread
// delivering messages as the message thread does. Run under ThreadSanitizer it shows the races
// between them; in any build it shows that nothing crashes, locks up or makes audio that is not
// a number.
//
// ALX_STRESS_SECONDS sets how long the threads run (3 seconds unless set).

#include "modules/AlxMidiInputModule.h"
#include "core/AlxModuleContainer.h"
#include "core/AlxModuleId.h"
#include "plugin/AlxHostedFilter.h"
#include "support/AlxTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

double stressSeconds()
{
    if (const char* text = std::getenv ("ALX_STRESS_SECONDS"))
    {
        const double seconds = std::atof (text);

        if (seconds > 0.0)
            return seconds;
    }

    return 3.0;
}
} // namespace

TEST (AlxThreadStress, BlocksRunWhileTheHostChangesProgramsParametersStateAndPreparation)
{
    auto filter = alxtest::makeFilterAsVstWrapperDoes();
    auto* container = filter->getModuleContainer();
    alxtest::PlayingHost playHead { sampleRate, blockSize };

    // A busy pattern from the host's held keys, played on the built-in synthesiser.
    auto* input = container->findModule (AlxModuleId::midiInput);
    auto* trigger = container->findModule (AlxModuleId::trigger);
    auto* arpeggiator = container->findModule (AlxModuleId::arpeggiator);
    alxtest::choose (input->getGlobalParameterSet()->getParameters()[AlxMidiInputModule::sourceParameterIndex], "VST host");
    alxtest::choose (alxtest::programParameter (trigger, "Step"), "1/32");
    alxtest::choose (alxtest::programParameter (arpeggiator, "Doubling"), "Oct+5+4");
    alxtest::choose (alxtest::programParameter (trigger, "Mod-Gate"), "LFO2");
    alxtest::pumpMessages();

    filter->setPlayHead (&playHead);
    filter->setRateAndBufferSizeDetails (sampleRate, blockSize);
    filter->prepareToPlay (sampleRate, blockSize);
    alxtest::pumpMessages();

    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 }, hostCalls { 0 }, badSamples { 0 };

    // The audio thread, as JUCE's wrapper runs blocks: under the callback lock, silence while
    // processing is suspended. The chord is struck again now and then (programs and state loads
    // let go of it).
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, blockSize);
                           juce::MidiBuffer midi;
                           midi.ensureSize (8192);

                           for (long b = 0; ! stop; ++b)
                           {
                               midi.clear();

                               if (b % 64 == 0)
                                   for (int key : { 48, 52, 55, 60, 64, 67 })
                                       midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);

                               {
                                   const juce::ScopedLock sl (filter->getCallbackLock());

                                   if (static_cast<juce::AudioProcessor&> (*filter).isSuspended())
                                       buffer.clear();
                                   else
                                       filter->processBlock (buffer, midi);
                               }

                               for (int c = 0; c < buffer.getNumChannels(); ++c)
                                   for (int i = 0; i < buffer.getNumSamples(); ++i)
                                       if (! std::isfinite (buffer.getSample (c, i)))
                                           ++badSamples;

                               playHead.advance();
                               ++blocks;
                           }
                       });

    // The host's calling thread.
    std::thread host ([&]
                      {
                          juce::Random random (20240611);
                          juce::MemoryBlock bank, program;
                          filter->getStateInformation (bank);
                          filter->getCurrentProgramStateInformation (program);
                          bool prepared = true;

                          JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
                          while (! stop)
                          {
                              switch (random.nextInt (9))
                              {
                                  case 0: filter->setCurrentProgram (random.nextInt (filter->getNumPrograms())); break;
                                  case 1:
                                  case 2: filter->setParameter (random.nextInt (filter->getNumParameters()), random.nextFloat()); break;
                                  case 3: filter->setStateInformation (bank.getData(), (int) bank.getSize()); break;
                                  case 4: filter->getStateInformation (bank); break;
                                  case 5: filter->setCurrentProgramStateInformation (program.getData(), (int) program.getSize()); break;
                                  case 6: filter->getCurrentProgramStateInformation (program); break;
                                  case 7: filter->changeProgramName (filter->getCurrentProgram(), "Stress " + juce::String (random.nextInt (100))); break;
                                  default:
                                      if (prepared)
                                          filter->releaseResources();
                                      else
                                          filter->prepareToPlay (sampleRate, blockSize);

                                      prepared = ! prepared;
                                      break;
                              }

                              ++hostCalls;
                          }
                          JUCE_END_IGNORE_WARNINGS_GCC_LIKE

                          if (! prepared)
                              filter->prepareToPlay (sampleRate, blockSize);
                      });

    // The message thread. The stress lasts its time and, on a machine too slow or too loaded to
    // get there in that time, until both threads have made enough calls to mean something.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (stressSeconds());
    const auto enoughCalls = [&] { return blocks.load() > 50 && hostCalls.load() > 50; };

    while (std::chrono::steady_clock::now() < end || ! enoughCalls())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    stop = true;
    audio.join();
    host.join();
    alxtest::pumpMessages();

    EXPECT_GT (blocks.load(), 50) << "blocks ran";
    EXPECT_GT (hostCalls.load(), 50) << "the host's calls ran";
    EXPECT_EQ (badSamples.load(), 0) << "samples that are not finite numbers";

    filter->releaseResources();
    filter->setPlayHead (nullptr);
    alxtest::pumpMessages();
    filter.reset();
    alxtest::pumpMessages();
}
