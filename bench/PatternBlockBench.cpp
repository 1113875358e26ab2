// Cost of the pattern engine and the built-in synthesiser per 512-sample block at 48 kHz, through
// the built VST 2 plug-in as a host drives it (only the time inside the plug-in's effProcessEvents
// and processReplacing calls is counted):
//
//   patternBlockMean      a held four-note chord from the host, "1/32" steps, "Oct+5+4" doubling,
//                         velocity, gate and doubling modulated by the LFOs, the notes sent to the
//                         host (the synthesiser silent): the mean cost of a block. Target: 5 us.
//   patternStepBlock      the same, only the blocks in which a step fires. Target: 20 us.
//   synthBlock16Voices    sixteen notes sounding on the built-in synthesiser (the chord doubled,
//                         one long step), between steps. Target: 25 us.
//
// Counter budget_percent: the share of the block's real-time duration (10.7 ms).
// Run a Release build for figures: build/release/bench/alx_host_block_bench --benchmark_filter=pattern\|synth

#include "AlxBenchPlugin.h"
#include "AlxPatternRig.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using namespace alx::bench;

const std::vector<int> fourNotes = { 60, 61, 62, 63 }; // doubled "Oct+5+4": sixteen different notes

void reportBudget (benchmark::State& state, double seconds, double blocks)
{
    state.counters["budget_percent"] = blocks > 0 ? 100.0 * seconds / blocks / blockSeconds : 0.0;
}

//==============================================================================
void patternBlockMean (benchmark::State& state)
{
    PatternRig rig (pluginPath(), PatternRig::Routing::hostToHost);
    rig.playBusyPattern ("1/32");

    if (! rig.error.empty())
    {
        state.SkipWithError (rig.error.c_str());
        return;
    }

    double total = 0.0, steps = 0.0;

    for (auto _ : state)
    {
        double seconds = 0.0;
        const auto result = rig.block ({}, &seconds);
        state.SetIterationTime (seconds);
        total += seconds;
        steps += PatternRig::hasNoteOn (result) ? 1.0 : 0.0;
    }

    state.counters["steps_per_block"] = steps / (double) state.iterations();
    reportBudget (state, total, (double) state.iterations());
}

void patternStepBlock (benchmark::State& state)
{
    PatternRig rig (pluginPath(), PatternRig::Routing::hostToHost);
    rig.playBusyPattern ("1/32");

    if (! rig.error.empty())
    {
        state.SkipWithError (rig.error.c_str());
        return;
    }

    double total = 0.0;

    for (auto _ : state)
    {
        // Blocks without a step play on untimed; a step comes every 5.9 blocks.
        for (int tries = 0; tries < 64; ++tries)
        {
            double seconds = 0.0;

            if (PatternRig::hasNoteOn (rig.block ({}, &seconds)))
            {
                state.SetIterationTime (seconds);
                total += seconds;
                break;
            }
        }
    }

    reportBudget (state, total, (double) state.iterations());
}

void synthBlock16Voices (benchmark::State& state)
{
    PatternRig rig (pluginPath(), PatternRig::Routing::hostToBuiltInSynth);

    // One step every two whole notes (four seconds), each note held for the whole step.
    rig.choose ("Step", "2");
    rig.choose ("Gate", "100 %");
    rig.choose ("Doubling", "Oct+5+4");
    rig.start (fourNotes, 1);

    if (! rig.error.empty())
    {
        state.SkipWithError (rig.error.c_str());
        return;
    }

    // Up to the block in which the sixteen notes start (at the latest with the second step).
    bool sounding = false;

    for (int b = 0; b < 1000 && ! sounding; ++b)
    {
        sounding = PatternRig::rms (rig.block()) > 0.01;

        if (b < 40)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    if (! sounding)
    {
        state.SkipWithError ("the synthesiser never sounded");
        return;
    }

    double total = 0.0;

    for (auto _ : state)
    {
        double seconds = 0.0;
        rig.block ({}, &seconds);
        state.SetIterationTime (seconds);
        total += seconds;
    }

    reportBudget (state, total, (double) state.iterations());
}
} // namespace

BENCHMARK (patternBlockMean)->UseManualTime()->Unit (benchmark::kMicrosecond)->Iterations (20000);
BENCHMARK (patternStepBlock)->UseManualTime()->Unit (benchmark::kMicrosecond)->Iterations (3000);
// 300 blocks (3.2 s) fit between two steps: the sixteen notes sound throughout.
BENCHMARK (synthBlock16Voices)->UseManualTime()->Unit (benchmark::kMicrosecond)->Iterations (300)->Repetitions (5);
