// Host calls reach the module tree through the built .so: programs, parameters and state.

#include "alx/testhost/PluginHost.h"

#include <gtest/gtest.h>

#include <string>

using alx::testhost::PluginHost;

namespace
{
// Each test gets a loaded, opened and prepared plug-in; the teardown releases it only when an
// effect exists, then unloads.
class PluginPaths : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (host.load (ALX_PLUGIN_SO_PATH)) << host.getLastError();
        host.open();
        host.prepare (44100.0, 512);
    }

    void TearDown() override
    {
        // After a failed load there is no effect to release, but unload still runs.
        if (host.hasEffect())
            host.release();
        host.unload();
    }

    PluginHost host;
};

// The chunk's bytes as text, trailing NUL included.
std::string chunkText (const std::vector<std::uint8_t>& chunk)
{
    return std::string (chunk.begin(), chunk.end());
}
} // namespace

TEST_F (PluginPaths, ProgramsAreSelectedAndRenamedThroughTheDispatcher)
{
    EXPECT_EQ (host.getProgram(), 0);

    host.setProgram (5);
    EXPECT_EQ (host.getProgram(), 5);

    host.setProgramName ("Offbeat stabs");
    EXPECT_EQ (host.getProgramName(), "Offbeat stabs");
    EXPECT_EQ (host.getProgramNameIndexed (5).value_or (""), "Offbeat stabs");
    // Index 127 also answers a name, not only the program in use.
    EXPECT_EQ (host.getProgramNameIndexed (127).has_value(), true);

    // A host change is not sent back to the host.
    for (auto& edit : host.takeParameterEdits())
        EXPECT_NE (edit.kind, alx::testhost::ParameterEdit::Kind::beginEdit);
}

TEST_F (PluginPaths, ParametersReachTheCurrentProgramAndSurviveABankRoundTrip)
{
    const int count = host.getNumParams();
    ASSERT_GT (count, 0);

    // Every parameter answers a name and a value text; one index past the end is reserved.
    for (int i = 0; i < count; ++i)
    {
        EXPECT_FALSE (host.getParameterName (i).empty()) << i;
        EXPECT_FALSE (host.getParameterDisplay (i).empty()) << i;
    }

    // The last parameter, set near its top so the value differs clearly from 0.
    const int id = count - 1;
    host.setParameter (id, 0.999f);
    // The plug-in's reported value is kept, since it may differ from the 0.999 that was sent.
    const float chosen = host.getParameter (id);
    const auto bank = host.getChunk (false);
    ASSERT_GT (bank.size(), 1u);
    EXPECT_EQ (bank.back(), 0) << "the chunk ends with one NUL byte";
    // rfind from position 0 tests that the text begins with this prefix.
    EXPECT_EQ (chunkText (bank).rfind ("<fxb><mod i=\"4\" n=\"quorvantine\" v=\"1.9.20220726.1\"", 0), 0u);

    host.setParameter (id, 0.0f);
    // The value must really move, or the bank load below would prove nothing.
    ASSERT_NE (host.getParameter (id), chosen);

    host.setChunk (bank, false);
    EXPECT_EQ (host.getParameter (id), chosen);

    // The program chunk carries the current program only.
    host.setProgram (3);
    const auto program = host.getChunk (true);
    EXPECT_EQ (chunkText (program).rfind ("<fxp>", 0), 0u);
}

TEST_F (PluginPaths, DamagedChunksChangeNothing)
{
    const auto before = host.getChunk (false);

    // Each damaged chunk must leave the bank byte for byte as it was: text that is not XML, a
    // cut-off tag, an empty bank, and one with a document type declaring an entity.
    for (std::string bad : { std::string ("garbage"), std::string ("<fxb><mod i=\"4\""), std::string ("<fxb/>"),
                             std::string ("<!DOCTYPE x [<!ENTITY a \"b\">]><fxb/>") })
    {
        host.setChunk (std::vector<std::uint8_t> (bad.begin(), bad.end()), false);
        EXPECT_EQ (host.getChunk (false), before) << bad;
    }
}
