// Which build of the plug-in a benchmark plays: the one this tree built, or another one (an older
// build, for comparison) that the environment variable ALX_BENCH_PLUGIN names.
#pragma once

#include <cstdlib>

#ifndef ALX_PLUGIN_SO_PATH
 #error "ALX_PLUGIN_SO_PATH must be defined as the path of the built VST 2 plug-in"
#endif

namespace alx::bench
{
/** Any thread. The path of the plug-in to play. */
inline const char* pluginPath()
{
    const char* other = std::getenv ("ALX_BENCH_PLUGIN");
    return other != nullptr && *other != 0 ? other : ALX_PLUGIN_SO_PATH;
}
} // namespace alx::bench
