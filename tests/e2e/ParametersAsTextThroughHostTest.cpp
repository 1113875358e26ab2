// Hosts that store parameters as text, through the built .so: a host writes each parameter's
// reported float with six decimals or six significant digits next to the state, loads the state
// and sets the parameters again from the text. Nothing moves.

#include "AlxLoadedPlugin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace
{
class ParametersAsText : public AlxLoadedPluginTest
{
protected:
    ParametersAsText() : AlxLoadedPluginTest (44100.0, 512, 120.0) {}

    /** Every float the parameter reports, found by sweeping it finer than its smallest step. */
    std::vector<float> reportedValues (int index)
    {
        std::set<float> found;

        for (int i = 0; i <= sweepSteps; ++i)
        {
            host.setParameter (index, (float) i / (float) sweepSteps);
            found.insert (host.getParameter (index));
        }

        return { found.begin(), found.end() };
    }

    static constexpr int sweepSteps = 2048;
};

/** The float a host reads back from the reported float written with a printf format. */
float throughText (float reported, const char* format)
{
    char text[64];
    std::snprintf (text, sizeof (text), format, (double) reported);
    return (float) std::strtod (text, nullptr);
}
} // namespace

TEST_F (ParametersAsText, EveryValueOfEveryParameterComesBackFromSixDigits)
{
    const int count = host.getNumParams();
    ASSERT_EQ (count, 33);

    int values = 0;
    std::set<int> movedParameters;
    std::string firstMove;

    for (int index = 0; index < count; ++index)
    {
        const auto reported = reportedValues (index);
        EXPECT_GE (reported.size(), 2u) << host.getParameterName (index);

        for (float value : reported)
            for (const char* format : { "%g", "%.6f" })
            {
                ++values;
                host.setParameter (index, value);
                const auto display = host.getParameterDisplay (index);

                host.setParameter (index, throughText (value, format));

                if (host.getParameter (index) == value && host.getParameterDisplay (index) == display)
                    continue;

                if (movedParameters.empty())
                    firstMove = host.getParameterName (index) + " " + format + ": " + display + " -> "
                                + host.getParameterDisplay (index);

                movedParameters.insert (index);
            }
    }

    EXPECT_GT (values, 4 * count);
    EXPECT_TRUE (movedParameters.empty()) << movedParameters.size() << " of " << count
                                          << " parameters moved; the first: " << firstMove;
}

TEST_F (ParametersAsText, AProjectReloadedWithItsParametersAsTextKeepsTheDefaultProgram)
{
    for (const char* format : { "%g", "%.6f" })
    {
        // Saved: the state, and each parameter as text.
        const auto saved = host.getChunk (false);
        std::vector<float> fromText;

        for (int index = 0; index < host.getNumParams(); ++index)
            fromText.push_back (throughText (host.getParameter (index), format));

        // Loaded: the state, then the parameters again, as often as the project is reopened.
        for (int reload = 0; reload < 3; ++reload)
        {
            host.setChunk (saved, false);

            for (int index = 0; index < (int) fromText.size(); ++index)
                host.setParameter (index, fromText[(size_t) index]);
        }

        settle();
        EXPECT_TRUE (host.getChunk (false) == saved) << format << ": the state changed";
    }
}
