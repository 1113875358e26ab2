// A 512-sample block at 48 kHz as a host meets it, through the built VST 2 plug-in in the test host
// (only the time inside effProcessEvents and processReplacing counts):
//
//   warm   blocks back to back, everything the block touches still in the caches;
//   cold   before each block a walk over a buffer twice the size of the last-level cache evicts
//          what the previous block left there, as the host's other work between two blocks does.
//
// Configurations of the product:
//
//   hostRouted      held keys from the host, notes to the host: a four-note chord, "1/64" steps,
//                   "Oct+5+4" doubling, velocity, gate and doubling modulated by the LFOs;
//   synthRouted     the same pattern into the built-in synthesiser;
//   factoryDefault  the factory bank's first program: the demonstration track into the built-in
//                   synthesiser;
//   stopped         the factory default with the host's transport stopped and nothing sounding.
//
// The yardstick (emptyPlugin) is an empty JUCE VST 2 instrument with 33 parameters that reads the
// play head (bench/yardstick), measured the same way in the same run. The time shown is the median
// block (of 4000 warm, 600 cold); counters p10_us and p90_us, and x_empty: the median as a
// multiple of the yardstick's in the same mode.
//
// Run a Release build for figures: build/release/bench/alx_host_cold_block_bench. The environment
// variable ALX_BENCH_PLUGIN names another build of the plug-in to measure instead.

#include "AlxPatternRig.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#ifndef ALX_PLUGIN_SO_PATH
 #error "ALX_PLUGIN_SO_PATH must be defined as the path of the built VST 2 plug-in"
#endif

#ifndef ALX_YARDSTICK_SO_PATH
 #error "ALX_YARDSTICK_SO_PATH must be defined as the path of the empty VST 2 plug-in"
#endif

namespace
{
using namespace alx::bench;

enum Mode
{
    warm = 0,
    cold = 1
};

constexpr int blocksPerMode[] = { 4000, 600 };

/** The built plug-in, or the one that ALX_BENCH_PLUGIN names (another build to compare with). */
const char* pluginPath()
{
    const char* path = std::getenv ("ALX_BENCH_PLUGIN");
    return path != nullptr && *path != 0 ? path : ALX_PLUGIN_SO_PATH;
}

/** Evicts the caches: writes one byte in every line of a buffer of twice the last-level cache. */
void evictCaches()
{
    static std::vector<std::uint8_t> buffer (64 * 1024 * 1024);

    for (size_t i = 0; i < buffer.size(); i += 64)
        ++buffer[i];

    benchmark::ClobberMemory();
}

double percentile (std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;

    const auto index = (size_t) (fraction * (double) (values.size() - 1));
    std::nth_element (values.begin(), values.begin() + (long) index, values.end());
    return values[index];
}

/** Plays the benchmark's blocks (evicting the caches before each when cold) and reports their
    spread; returns the median in seconds.
*/
double measureBlocks (benchmark::State& state, PatternRig& rig, Mode mode)
{
    std::vector<double> times ((size_t) blocksPerMode[mode]);
    double median = 0.0;

    for (auto _ : state)
    {
        for (auto& seconds : times)
        {
            if (mode == cold)
                evictCaches();

            rig.block ({}, &seconds);
        }

        median = percentile (times, 0.5);
        state.SetIterationTime (median);
    }

    state.counters["p10_us"] = percentile (times, 0.1) * 1.0e6;
    state.counters["p90_us"] = percentile (times, 0.9) * 1.0e6;
    return median;
}

//==============================================================================
double yardstickMedians[2] = { 0.0, 0.0 };

void emptyPlugin (benchmark::State& state)
{
    const auto mode = (Mode) state.range (0);
    PatternRig rig (ALX_YARDSTICK_SO_PATH, PatternRig::Routing::factoryDefault);

    if (! rig.error.empty())
    {
        state.SkipWithError (rig.error.c_str());
        return;
    }

    rig.start ({}, 50);
    yardstickMedians[mode] = measureBlocks (state, rig, mode);
}

/** Reports our median as a multiple of the yardstick's (when it was measured in this run). */
void reportAgainstYardstick (benchmark::State& state, Mode mode, double median)
{
    if (yardstickMedians[mode] > 0.0)
        state.counters["x_empty"] = median / yardstickMedians[mode];
}

/** The busy pattern of hostRouted and synthRouted: four keys held from the start. */
void playBusyPattern (PatternRig& rig)
{
    rig.choose ("Step", "1/64");
    rig.choose ("Doubling", "Oct+5+4");
    rig.choose ("Mod-Velocity", "LFO1");
    rig.choose ("Mod-Gate", "LFO2");
    rig.choose ("Mod-Doubling", "LFO1");
    rig.start ({ 60, 61, 62, 63 }, 200);
}

void hostRouted (benchmark::State& state)
{
    const auto mode = (Mode) state.range (0);
    PatternRig rig (pluginPath(), PatternRig::Routing::hostToHost);
    playBusyPattern (rig);

    if (! rig.error.empty())
    {
        state.SkipWithError (rig.error.c_str());
        return;
    }

    reportAgainstYardstick (state, mode, measureBlocks (state, rig, mode));
}

void synthRouted (benchmark::State& state)
{
    const auto mode = (Mode) state.range (0);
    PatternRig rig (pluginPath(), PatternRig::Routing::hostToBuiltInSynth);
    playBusyPattern (rig);

    if (! rig.error.empty())
    {
        state.SkipWithError (rig.error.c_str());
        return;
    }

    reportAgainstYardstick (state, mode, measureBlocks (state, rig, mode));
}

void factoryDefault (benchmark::State& state)
{
    const auto mode = (Mode) state.range (0);
    PatternRig rig (pluginPath(), PatternRig::Routing::factoryDefault);
    rig.start ({}, 200);

    if (! rig.error.empty())
    {
        state.SkipWithError (rig.error.c_str());
        return;
    }

    reportAgainstYardstick (state, mode, measureBlocks (state, rig, mode));
}

void stopped (benchmark::State& state)
{
    const auto mode = (Mode) state.range (0);
    PatternRig rig (pluginPath(), PatternRig::Routing::factoryDefault);
    rig.start ({}, 200);
    rig.setPlaying (false);

    // Up to the point where the plug-in's message thread has followed the stop and the last
    // note has died away.
    int silentBlocks = 0;

    for (int b = 0; b < 2000 && silentBlocks < 100; ++b)
    {
        const auto result = rig.block();
        const bool silent = PatternRig::rms (result) < 1.0e-5 && result.midiOut.empty(); // one sample of 1e-4 is silence
        silentBlocks = silent ? silentBlocks + 1 : 0;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    if (silentBlocks < 100)
        rig.error = "the plug-in never fell silent";

    if (! rig.error.empty())
    {
        state.SkipWithError (rig.error.c_str());
        return;
    }

    reportAgainstYardstick (state, mode, measureBlocks (state, rig, mode));
}

void modes (benchmark::internal::Benchmark* b)
{
    b->ArgName ("cold");

    b->Arg (warm)->Arg (cold)->Iterations (1)->UseManualTime()->Unit (benchmark::kMicrosecond);
}
} // namespace

// The yardstick first: the others report against it.
BENCHMARK (emptyPlugin)->Apply (modes);
BENCHMARK (hostRouted)->Apply (modes);
BENCHMARK (synthRouted)->Apply (modes);
BENCHMARK (factoryDefault)->Apply (modes);
BENCHMARK (stopped)->Apply (modes);
