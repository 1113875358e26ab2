// Cost of one 512-sample host block at 44.1 kHz through the whole plug-in, as a
// host pays it: effProcessEvents with a few notes, then processReplacing.
//
// Arg 0: no transport (the host answers audioMasterGetTime with null).
// Arg 1: transport playing at 120 bpm, advanced by the block each time.

#include "AlxBenchPlugin.h"
#include "alx/testhost/PluginHost.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
    using alx::testhost::MidiEvent;
    using alx::testhost::PluginHost;

    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;
    constexpr double tempo = 120.0;

    void hostBlock512 (benchmark::State& state)
    {
        const bool transportPlaying = state.range (0) != 0;

        PluginHost host;

        if (! host.load (alx::bench::pluginPath()))
        {
            state.SkipWithError (host.getLastError().c_str());
            return;
        }

        host.open();
        host.prepare (sampleRate, blockSize);

        // A chord on, a chord off: six events per block.
        const std::vector<MidiEvent> notes
        {
            { 0,   { 0x90, 60, 100 } },
            { 0,   { 0x90, 64, 100 } },
            { 0,   { 0x90, 67, 100 } },
            { 384, { 0x80, 60, 0 } },
            { 384, { 0x80, 64, 0 } },
            { 384, { 0x80, 67, 0 } },
        };

        const double ppqPerBlock = blockSize / sampleRate * tempo / 60.0;
        double samplePosition = 0.0, ppqPosition = 0.0;

        for (auto _ : state)
        {
            if (transportPlaying)
            {
                host.setTransport (tempo, ppqPosition, true, samplePosition);
                samplePosition += blockSize;
                ppqPosition += ppqPerBlock;
            }

            auto result = host.process (blockSize, notes);
            benchmark::DoNotOptimize (result);
        }

        // Seconds of audio rendered per second of CPU: the real-time multiple.
        state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                           benchmark::Counter::kIsRate);

        host.release();
        host.unload();
    }
}

BENCHMARK (hostBlock512)->ArgName ("transport")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
