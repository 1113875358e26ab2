// Plays one configuration of alx_host_cold_block_bench for a profiler: it starts the configuration
// as the benchmark does, plays 20 blocks, then the given number of blocks (10 by default), each
// after a walk over 8 MB that evicts what the previous block left in the caches. Under callgrind
// the counts are reset before those blocks (CALLGRIND_ZERO_STATS), so that, collected inside
// processReplacing only, they are the blocks' own. tools/block-path-pages.sh runs it.
//
//     alx_block_path_trace CONFIGURATION [BLOCKS]
//     alx_block_path_trace CONFIGURATION --write-chunk FILE
//
// CONFIGURATION: emptyPlugin, patternFloor, hostRouted, synthRouted, factoryDefault or stopped (see
// AlxPatternRig.h). ALX_BENCH_PLUGIN names another build of the plug-in to play. With
// --write-chunk it writes the plug-in's state in that configuration (the bank chunk a host
// stores) to FILE instead, for playing the same configuration in another host
// (tools/ardour-insert-cost.sh).

#include "AlxReferencePlugins.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
 #include <valgrind/callgrind.h>
#else
 #define CALLGRIND_ZERO_STATS
#endif

int main (int argc, char** argv)
{
    using alx::bench::Configuration;

    const char* name = argc > 1 ? argv[1] : "hostRouted";
    const bool writesChunk = argc > 2 && std::strcmp (argv[2], "--write-chunk") == 0;
    const char* chunkFile = writesChunk && argc > 3 ? argv[3] : nullptr;
    const int blocks = argc > 2 && ! writesChunk ? std::atoi (argv[2]) : 10;

    if (writesChunk && chunkFile == nullptr)
    {
        std::fprintf (stderr, "--write-chunk needs a file\n");
        return 2;
    }

    const struct
    {
        const char* name;
        Configuration configuration;
    } configurations[] = { { "emptyPlugin", Configuration::emptyPlugin },
                           { "patternFloor", Configuration::patternFloor },
                           { "hostRouted", Configuration::hostRouted },
                           { "synthRouted", Configuration::synthRouted },
                           { "factoryDefault", Configuration::factoryDefault },
                           { "stopped", Configuration::stopped } };

    const auto* chosen = std::find_if (std::begin (configurations), std::end (configurations),
                                       [name] (const auto& c) { return std::strcmp (c.name, name) == 0; });

    if (chosen == std::end (configurations))
    {
        std::fprintf (stderr, "unknown configuration %s\n", name);
        return 2;
    }

    const auto rig = alx::bench::startConfiguration (chosen->configuration,
                                                     alx::bench::configurationPlugin (chosen->configuration));

    if (! rig->error.empty())
    {
        std::fprintf (stderr, "%s\n", rig->error.c_str());
        return 1;
    }

    for (int b = 0; b < 20; ++b)
        rig->block();

    if (chunkFile != nullptr)
    {
        const auto chunk = rig->getBankChunk();
        auto* file = std::fopen (chunkFile, "wb");
        const bool written = file != nullptr && std::fwrite (chunk.data(), 1, chunk.size(), file) == chunk.size();

        if (file == nullptr || std::fclose (file) != 0 || ! written || chunk.empty())
        {
            std::fprintf (stderr, "could not write the state to %s\n", chunkFile);
            return 1;
        }

        return 0;
    }

    std::vector<std::uint8_t> evictionBuffer (8 * 1024 * 1024);
    CALLGRIND_ZERO_STATS;

    for (int b = 0; b < blocks; ++b)
    {
        alx::bench::evictCaches (evictionBuffer);
        rig->block();
    }

    return 0;
}
