// How the built .so lays out the code that its blocks run: between the marks a block's prefetch
// reads (AlxBlockPrefetch::blockPathCode), first what every block runs, then what a block that
// plays runs besides (cmake/AlxBlockPath.order). A stripped build has no symbols to check.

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

TEST (BlockPathLayout, TheMarksFrameAStoppedBlocksCodeAndThenWhatAPlayingBlockAdds)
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
    const auto playingStart = at ("alxPlayingBlockCodeStart");
    const auto end = at ("alxPlayingBlockCodeEnd");

    // Every block: the root's entry into a block. A playing block: the trigger and the MIDI output.
    const auto rootBlock = at ("_ZN20AlxQuorvantineModule15handleHostBlockERN4juce11AudioBufferIfEES3_RNS0_10MidiBufferE");
    const auto triggerBlock = at ("_ZN16AlxTriggerModule11renderBlockEi");
    const auto outputBlock = at ("_ZN19AlxMidiOutputModule11renderBlockEi");

    EXPECT_LT (start, rootBlock);
    EXPECT_LT (rootBlock, playingStart);
    EXPECT_LT (playingStart, triggerBlock);
    EXPECT_LT (playingStart, outputBlock);
    EXPECT_LT (triggerBlock, end);
    EXPECT_LT (outputBlock, end);
}
} // namespace
