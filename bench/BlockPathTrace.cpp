// Plays one configuration of alx_host_cold_block_bench for a profiler: it starts the pattern as the
// benchmark does, plays 20 blocks, then the given number of blocks (10 by default), each after a
// walk over 8 MB that evicts what the previous block left in the caches. Under callgrind the
// counts are reset before those blocks (CALLGRIND_ZERO_STATS), so that, collected inside
// processReplacing only, they are the blocks' own. tools/block-path-pages.sh runs it.
//
//     alx_block_path_trace CONFIGURATION [BLOCKS]
//
// CONFIGURATION: emptyPlugin, hostRouted, synthRouted, factoryDefault or stopped (see
// HostColdBlockBench.cpp). ALX_BENCH_PLUGIN names another build of the plug-in to play.

#include "AlxPatternRig.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
 #include <valgrind/callgrind.h>
#else
 #define CALLGRIND_ZERO_STATS
#endif

#ifndef ALX_PLUGIN_SO_PATH
 #error "ALX_PLUGIN_SO_PATH must be defined as the path of the built VST 2 plug-in"
#endif

#ifndef ALX_YARDSTICK_SO_PATH
 #error "ALX_YARDSTICK_SO_PATH must be defined as the path of the empty VST 2 plug-in"
#endif

namespace
{
using alx::bench::PatternRig;

std::vector<std::uint8_t> evictionBuffer (8 * 1024 * 1024);

void evictCaches()
{
    for (size_t i = 0; i < evictionBuffer.size(); i += 64)
        ++evictionBuffer[i];
}

std::unique_ptr<PatternRig> makeRig (const char* configuration, const char* path)
{
    using Routing = PatternRig::Routing;

    if (std::strcmp (configuration, "emptyPlugin") == 0)
    {
        auto rig = std::make_unique<PatternRig> (ALX_YARDSTICK_SO_PATH, Routing::factoryDefault);
        rig->start ({}, 50);
        return rig;
    }

    if (std::strcmp (configuration, "hostRouted") == 0 || std::strcmp (configuration, "synthRouted") == 0)
    {
        const bool toHost = configuration[0] == 'h';
        auto rig = std::make_unique<PatternRig> (path, toHost ? Routing::hostToHost : Routing::hostToBuiltInSynth);
        rig->playBusyPattern ("1/64");
        return rig;
    }

    if (std::strcmp (configuration, "factoryDefault") == 0 || std::strcmp (configuration, "stopped") == 0)
    {
        auto rig = std::make_unique<PatternRig> (path, Routing::factoryDefault);
        rig->start ({}, 200);

        if (configuration[0] == 's')
        {
            // Long enough for the plug-in's message thread to follow and the last note to die away.
            rig->setPlaying (false);

            for (int b = 0; b < 400; ++b)
            {
                rig->block();
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        }

        return rig;
    }

    return nullptr;
}
} // namespace

int main (int argc, char** argv)
{
    const char* configuration = argc > 1 ? argv[1] : "hostRouted";
    const int blocks = argc > 2 ? std::atoi (argv[2]) : 10;
    const char* other = std::getenv ("ALX_BENCH_PLUGIN");
    auto rig = makeRig (configuration, other != nullptr && *other != 0 ? other : ALX_PLUGIN_SO_PATH);

    if (rig == nullptr)
    {
        std::fprintf (stderr, "unknown configuration %s\n", configuration);
        return 2;
    }

    if (! rig->error.empty())
    {
        std::fprintf (stderr, "%s\n", rig->error.c_str());
        return 1;
    }

    for (int b = 0; b < 20; ++b)
        rig->block();

    CALLGRIND_ZERO_STATS;

    for (int b = 0; b < blocks; ++b)
    {
        evictCaches();
        rig->block();
    }

    return 0;
}
