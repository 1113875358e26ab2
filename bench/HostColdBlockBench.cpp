// A 512-sample block at 48 kHz as a host meets it, through the built VST 2 plug-in in the test host
// (only the time inside effProcessEvents and processReplacing counts):
//
//   warm    (cold:0) blocks back to back, everything the block touches still in the caches;
//   cold    (cold:1) before each block a walk over a buffer twice the size of the last-level cache
//           evicts what the previous block left there, as the host's other work between two
//           blocks does;
//   cold:2  before each block only the plug-ins' own code is evicted (each of its cache lines
//           flushed); their data and the host's and the system libraries' code stay: the share of
//           the cold cost that is fetching the plug-in's instructions.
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
// Beside them the pattern floor (patternFloor): the yardstick built to send the busy pattern's
// notes with the least work (every "1/64" step the four held keys and the octave below them,
// released half a step later), the same four keys held from the host. It is what any JUCE VST 2
// plug-in pays to send those notes: the wrapper's conversion of the outgoing events and the
// host's callback, without an engine.
//
// The yardstick (emptyPlugin) is an empty JUCE VST 2 instrument with 33 parameters that reads the
// play head (bench/yardstick), measured the same way in the same run: cold, a yardstick block goes
// before each of ours (each after its own eviction), so that both meet the same load of the
// machine (cold:2 likewise); warm, against the yardstick's warm run (emptyPlugin/cold:0). The time
// shown is the median block (of 4000 warm, 600 cold); counters p10_us and p90_us, empty_us (the
// yardstick's median of the same run) and x_empty, our median as a multiple of the yardstick's.
//
// Run a Release build for figures: build/release/bench/alx_host_cold_block_bench. The environment
// variable ALX_BENCH_PLUGIN names another build of the plug-in to measure instead.

#include "AlxReferencePlugins.h"

#include <benchmark/benchmark.h>

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace alx::bench;

enum Mode
{
    warm = 0,
    cold = 1,
    codeCold = 2
};

constexpr int blocksPerMode[] = { 4000, 600, 600 };

/** Address ranges of executable code. */
using CodeRanges = std::vector<std::pair<const char*, const char*>>;

/** The executable mappings of the plug-ins loaded now (ours, the yardstick and the floor), from
    /proc/self/maps.
*/
CodeRanges pluginCode()
{
    std::vector<std::string> paths;

    for (const char* path : { pluginPath(), configurationPlugin (Configuration::emptyPlugin),
                              configurationPlugin (Configuration::patternFloor) })
    {
        std::error_code error;
        const auto canonical = std::filesystem::canonical (path, error);

        if (! error)
            paths.push_back (canonical.string());
    }

    CodeRanges ranges;
    std::ifstream maps ("/proc/self/maps");
    std::string line;

    while (std::getline (maps, line))
    {
        unsigned long begin = 0, end = 0;
        char permissions[5] = {};
        const auto slash = line.find ('/');

        if (slash != std::string::npos
            && std::sscanf (line.c_str(), "%lx-%lx %4s", &begin, &end, permissions) == 3
            && permissions[2] == 'x'
            && std::find (paths.begin(), paths.end(), line.substr (slash)) != paths.end())
            ranges.emplace_back (reinterpret_cast<const char*> (begin), reinterpret_cast<const char*> (end));
    }

    return ranges;
}

/** Evicts what mode asks for before a block: cold, everything (a walk over a buffer of twice the
    last-level cache); codeCold, the cache lines of code (flushed one by one).
*/
void evictCaches (Mode mode, const CodeRanges& code)
{
    if (mode == codeCold)
    {
        for (const auto& [begin, end] : code)
            for (const char* line = begin; line < end; line += 64)
                _mm_clflush (line);

        _mm_mfence();
        return;
    }

    static std::vector<std::uint8_t> buffer (64 * 1024 * 1024);
    alx::bench::evictCaches (buffer);
}

double percentile (std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;

    const auto index = (size_t) (fraction * (double) (values.size() - 1));
    std::nth_element (values.begin(), values.begin() + (long) index, values.end());
    return values[index];
}

/** With ALX_BENCH_PERF_CONTROL and ALX_BENCH_PERF_ACK naming the control and acknowledgement
    FIFOs of `perf record --control fifo:<control>,<ack> -D -1`, perf samples inside the blocks
    only (not in the walks between them):

        mkfifo /tmp/ctl /tmp/ack
        ALX_BENCH_PERF_CONTROL=/tmp/ctl ALX_BENCH_PERF_ACK=/tmp/ack perf record \
            --control fifo:/tmp/ctl,/tmp/ack -D -1 alx_host_cold_block_bench --benchmark_filter=...
*/
class PerfControl
{
public:
    PerfControl()
    {
        const char* controlPath = std::getenv ("ALX_BENCH_PERF_CONTROL");
        const char* ackPath = std::getenv ("ALX_BENCH_PERF_ACK");

        if (controlPath != nullptr && ackPath != nullptr)
        {
            control = std::fopen (controlPath, "w");
            ack = std::fopen (ackPath, "r");
        }
    }

    ~PerfControl()
    {
        for (auto* fifo : { control, ack })
            if (fifo != nullptr)
                std::fclose (fifo);
    }

    /** Returns once perf has taken the command. */
    void enable (bool shouldSample)
    {
        if (control == nullptr || ack == nullptr)
            return;

        std::fputs (shouldSample ? "enable\n" : "disable\n", control);
        std::fflush (control);

        char reply[16];
        std::fgets (reply, sizeof (reply), ack);
    }

private:
    std::FILE* control = nullptr;
    std::FILE* ack = nullptr;
};

/** Plays the benchmark's blocks (evicting before each what the cold modes evict) and reports
    their spread; returns the median in seconds. With a yardstick (cold modes only), a block of
    the yardstick, evicted the same way, goes before each block, so that both meet the same load
    of the machine; the counters then also give the yardstick's median and the ratio of the
    medians.
*/
double measureBlocks (benchmark::State& state, PatternRig& rig, Mode mode, PatternRig* yardstick = nullptr)
{
    std::vector<double> times ((size_t) blocksPerMode[mode]), yardstickTimes (times.size());
    double median = 0.0;
    PerfControl perf;
    const auto code = mode == codeCold ? pluginCode() : CodeRanges {};

    if (mode == codeCold && code.empty())
    {
        state.SkipWithError ("no plug-in code found in /proc/self/maps");
        return 0.0;
    }

    for (auto _ : state)
    {
        for (size_t i = 0; i < times.size(); ++i)
        {
            if (yardstick != nullptr)
            {
                evictCaches (mode, code);
                yardstick->block ({}, &yardstickTimes[i]);
            }

            if (mode != warm)
                evictCaches (mode, code);

            perf.enable (true);
            rig.block ({}, &times[i]);
            perf.enable (false);
        }

        median = percentile (times, 0.5);
        state.SetIterationTime (median);
    }

    state.counters["p10_us"] = percentile (times, 0.1) * 1.0e6;
    state.counters["p90_us"] = percentile (times, 0.9) * 1.0e6;

    if (yardstick != nullptr)
    {
        const double yardstickMedian = percentile (yardstickTimes, 0.5);
        state.counters["empty_us"] = yardstickMedian * 1.0e6;
        state.counters["x_empty"] = median / yardstickMedian;
    }

    return median;
}

//==============================================================================
double warmYardstickMedian = 0.0;

/** The empty plug-in, started as the configurations are. */
std::unique_ptr<PatternRig> startYardstick()
{
    return startConfiguration (Configuration::emptyPlugin, configurationPlugin (Configuration::emptyPlugin));
}

void emptyPlugin (benchmark::State& state)
{
    const auto mode = (Mode) state.range (0);
    const auto rig = startYardstick();

    if (! rig->error.empty())
    {
        state.SkipWithError (rig->error.c_str());
        return;
    }

    const double median = measureBlocks (state, *rig, mode);

    if (mode == warm)
        warmYardstickMedian = median;
}

/** Measures a configuration (of ours, or the pattern floor): cold blocks (either kind) paired with
    the yardstick's, warm blocks back to back against the warm yardstick measured before (when it
    was).
*/
void measureConfiguration (benchmark::State& state, Configuration configuration)
{
    const auto rig = startConfiguration (configuration, configurationPlugin (configuration));

    if (! rig->error.empty())
    {
        state.SkipWithError (rig->error.c_str());
        return;
    }

    if (const auto mode = (Mode) state.range (0); mode != warm)
    {
        const auto yardstick = startYardstick();
        measureBlocks (state, *rig, mode, yardstick.get());
        return;
    }

    const double median = measureBlocks (state, *rig, warm);

    if (warmYardstickMedian > 0.0)
        state.counters["x_empty"] = median / warmYardstickMedian;
}

void patternFloor (benchmark::State& state) { measureConfiguration (state, Configuration::patternFloor); }
void hostRouted (benchmark::State& state) { measureConfiguration (state, Configuration::hostRouted); }
void synthRouted (benchmark::State& state) { measureConfiguration (state, Configuration::synthRouted); }
void factoryDefault (benchmark::State& state) { measureConfiguration (state, Configuration::factoryDefault); }
void stopped (benchmark::State& state) { measureConfiguration (state, Configuration::stopped); }

void modes (benchmark::internal::Benchmark* b)
{
    b->ArgName ("cold");

    b->Arg (warm)->Arg (cold)->Arg (codeCold)->Iterations (1)->UseManualTime()->Unit (benchmark::kMicrosecond);
}
} // namespace

// The yardstick first: the others report against it.
BENCHMARK (emptyPlugin)->Apply (modes);
BENCHMARK (patternFloor)->Apply (modes);
BENCHMARK (hostRouted)->Apply (modes);
BENCHMARK (synthRouted)->Apply (modes);
BENCHMARK (factoryDefault)->Apply (modes);
BENCHMARK (stopped)->Apply (modes);
