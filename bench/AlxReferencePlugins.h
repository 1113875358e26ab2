// The reference plug-ins built in bench/yardstick next to ours (the empty yardstick and the pattern
// floor), and which plug-in each configuration of the cold-block benchmarks plays.
#pragma once

#include "AlxBenchPlugin.h"
#include "AlxPatternRig.h"

#ifndef ALX_YARDSTICK_SO_PATH
 #error "ALX_YARDSTICK_SO_PATH must be defined as the path of the empty VST 2 plug-in"
#endif

#ifndef ALX_PATTERN_FLOOR_SO_PATH
 #error "ALX_PATTERN_FLOOR_SO_PATH must be defined as the path of the pattern floor plug-in"
#endif

namespace alx::bench
{
/** Any thread. The plug-in a configuration plays: the yardstick, the floor, or ours. */
inline const char* configurationPlugin (Configuration configuration)
{
    switch (configuration)
    {
        case Configuration::emptyPlugin:    return ALX_YARDSTICK_SO_PATH;
        case Configuration::patternFloor:   return ALX_PATTERN_FLOOR_SO_PATH;
        case Configuration::hostRouted:
        case Configuration::synthRouted:
        case Configuration::factoryDefault:
        case Configuration::stopped:        break;
    }

    return pluginPath();
}
} // namespace alx::bench
