// Costs of the built-in test synthesiser, measured on the library directly (no host):
//
//   firstInstance         creating and initialising the first synthesiser module of the process,
//                         which also computes the compiled-in bank's ten tables (run once; it must
//                         be the first benchmark of the run, so do not filter it out alone)
//   buildCompiledInBank   computing the ten tables again, as the first instance does
//   furtherInstance       creating and initialising one more module
//   furtherInstanceMemory the heap a further module keeps (counter MB_per_instance)
//   block512With16Voices  one 512-sample block at 44.1 kHz with 16 voices sounding (counter
//                         budget_percent: the share of the block's real-time duration)
//
// Run a Release build for figures.

#include "core/AlxModuleContainer.h"
#include "modules/AlxSoundBank.h"
#include "modules/AlxSynthModule.h"

#include "AlxEmbeddedArchives.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <malloc.h>

#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

bool anInstanceExists = false;

/** Delivers the messages that initialising posted, so they do not pile up between iterations. */
void pumpMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

/** The bytes the process's heap holds now. */
size_t heapInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

/** One synthesiser module with its own container, as a plug-in instance has it. */
struct Instance
{
    Instance()
    {
        module.initialise();
        anInstanceExists = true;
    }

    AlxModuleContainer container;
    AlxSynthModule module { &container };
};

//==============================================================================
void firstInstance (benchmark::State& state)
{
    if (anInstanceExists)
    {
        state.SkipWithError ("not the first instance of the process: run this benchmark first");
        return;
    }

    for (auto _ : state)
    {
        auto instance = std::make_unique<Instance>();
        benchmark::DoNotOptimize (instance.get());

        state.PauseTiming();
        instance.reset();
        pumpMessages();
        state.ResumeTiming();
    }
}

void buildCompiledInBank (benchmark::State& state)
{
    for (auto _ : state)
    {
        juce::Synthesiser synth;
        const auto stream = AlxEmbeddedArchives::soundbank().createInputStream();
        alxLoadSoundBank (synth, *stream);
        benchmark::DoNotOptimize (synth.getNumSounds());
    }
}

void furtherInstance (benchmark::State& state)
{
    alxGetBuiltInSounds();
    const Instance first;

    for (auto _ : state)
    {
        auto instance = std::make_unique<Instance>();
        benchmark::DoNotOptimize (instance.get());

        state.PauseTiming();
        instance.reset();
        pumpMessages();
        state.ResumeTiming();
    }
}

void furtherInstanceMemory (benchmark::State& state)
{
    constexpr int numInstances = 8;
    alxGetBuiltInSounds();
    const Instance first;
    pumpMessages();

    double bytesPerInstance = 0.0;

    for (auto _ : state)
    {
        const auto before = heapInUse();
        std::vector<std::unique_ptr<Instance>> instances;

        for (int i = 0; i < numInstances; ++i)
            instances.push_back (std::make_unique<Instance>());

        pumpMessages();
        bytesPerInstance = ((double) heapInUse() - (double) before) / numInstances;

        instances.clear();
        pumpMessages();
    }

    state.counters["MB_per_instance"] = bytesPerInstance / (1024.0 * 1024.0);
}

void block512With16Voices (benchmark::State& state)
{
    Instance instance;
    auto& module = instance.module;

    juce::AudioBuffer<float> output (2, blockSize);
    juce::MidiBuffer midi;
    AlxAudioCable audioCable (&output, false);
    AlxMidiCable midiCable (&midi, false);
    module.getAudioOutputPin()->connect (&audioCable);
    module.getMidiInputPin()->connect (&midiCable);
    module.prepareToPlay (sampleRate, blockSize);

    // Sixteen notes over four octaves, held for the whole run (the tables loop).
    for (int i = 0; i < 16; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + 3 * i, 0.8f), 0);

    module.processBlock (blockSize);
    midi.clear();

    int sounding = 0;

    for (int i = 0; i < module.getSynth()->getNumVoices(); ++i)
        sounding += module.getSynth()->getVoice (i)->isVoiceActive() ? 1 : 0;

    if (sounding != 16)
    {
        state.SkipWithError ("the notes did not start 16 voices");
        return;
    }

    for (auto _ : state)
    {
        module.processBlock (blockSize);
        benchmark::DoNotOptimize (output.getReadPointer (0));
    }

    // Value x with kIsRate | kInvert reads as elapsed / x: 100 x elapsed / (iterations x block time).
    const double blockSeconds = blockSize / sampleRate;
    state.counters["budget_percent"] = benchmark::Counter ((double) state.iterations() * blockSeconds / 100.0,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);

    module.getAudioOutputPin()->disconnect (&audioCable);
    module.getMidiInputPin()->disconnect (&midiCable);
}
} // namespace

BENCHMARK (firstInstance)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (buildCompiledInBank)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (furtherInstance)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (furtherInstanceMemory)->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK (block512With16Voices)->Unit (benchmark::kMicrosecond);
