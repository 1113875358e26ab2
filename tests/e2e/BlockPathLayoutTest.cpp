// How the built .so lays out the code that its blocks run: between the two marks whose range a
// playing block asks for at its start (AlxBlockPrefetch::blockPathCode, cmake/AlxBlockPath.order).
// A stripped build has no symbols to check.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

namespace
{
/** The addresses of the plug-in's functions by (mangled) name, from its symbol table. */
std::map<std::string, std::uint64_t> functionAddresses()
{
    std::map<std::string, std::uint64_t> addresses;
    FILE* pipe = popen ((std::string (ALX_NM_PATH) + " --defined-only '" + ALX_PLUGIN_SO_PATH + "' 2>/dev/null").c_str(), "r");

    if (pipe == nullptr)
        return addresses;

    char line[4096];

    while (fgets (line, sizeof (line), pipe) != nullptr)
    {
        std::istringstream fields (line);
        std::string address, kind, name;

        if (fields >> address >> kind >> name && (kind == "t" || kind == "T"))
            addresses[name] = std::stoull (address, nullptr, 16);
    }

    pclose (pipe);
    return addresses;
}

TEST (BlockPathLayout, TheMarksFrameTheFunctionsOfABlockThatPlaysAPattern)
{
    const auto addresses = functionAddresses();

    if (addresses.empty())
        GTEST_SKIP() << "the plug-in has no symbol table (a stripped build)";

    const auto at = [&addresses] (const std::string& name) -> std::uint64_t
    {
        const auto found = addresses.find (name);
        EXPECT_NE (found, addresses.end()) << name;
        return found != addresses.end() ? found->second : 0;
    };

    const auto start = at ("alxBlockCodeStart");
    const auto end = at ("alxBlockCodeEnd");

    for (const char* function : { "_ZN20AlxQuorvantineModule15handleHostBlockERN4juce11AudioBufferIfEES3_RNS0_10MidiBufferE",
                                  "_ZN18AlxTransportModule14updatePositionEv",
                                  "_ZN16AlxTriggerModule11renderBlockEi",
                                  "_ZN19AlxMidiOutputModule11renderBlockEi" })
    {
        const auto address = at (function);
        EXPECT_LT (start, address) << function;
        EXPECT_LT (address, end) << function;
    }
}
} // namespace
