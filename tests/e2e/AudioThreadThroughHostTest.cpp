// Host calls on the audio thread through the built plug-in: a host that automates every
// parameter between blocks, on the thread that runs the blocks, as hosts do.

#include "AlxLoadedPlugin.h"
#include "support/AlxAllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
class AudioThreadThroughHost : public AlxLoadedPluginTest
{
protected:
    AudioThreadThroughHost() : AlxLoadedPluginTest (48000.0, 64, 120.0) {}

    /** Sets and reads every parameter through the effect's own entries, as the host's audio
        thread does between blocks; the values walk through each parameter's range.
    */
    float automateEveryParameter (int round)
    {
        auto* effect = host.getEffect();
        float sum = 0.0f;

        for (int i = 0; i < effect->numParams; ++i)
        {
            effect->setParameter (effect, i, (float) ((round + i) % 17) / 16.0f);
            sum += effect->getParameter (effect, i);
        }

        return sum;
    }
};
} // namespace

TEST_F (AudioThreadThroughHost, EveryParameterSetAndReadBetweenPlayingBlocksAllocatesNothingInThePlugIn)
{
    ASSERT_TRUE (alxtest::allocationCountingWorks());
    ASSERT_GT (host.getNumParams(), 0);

    float sum = 0.0f;

    // The first calls on a thread may set up what the framework keeps per thread.
    for (int round = 0; round < 20; ++round)
    {
        sum += automateEveryParameter (round);
        host.setTransport (120.0, round * 0.0625, true, round * 64.0);
        host.process (64);
    }

    long long allocations = 0;
    std::string where;

    for (int round = 20; round < 400; ++round)
    {
        {
            alxtest::AllocationCounter counter (2);
            sum += automateEveryParameter (round);
            const auto report = counter.stop();
            allocations += report.count;

            if (report.count > 0 && where.empty())
                where = report.describe();
        }

        // The host's own block (it records what the plug-in sends): not counted.
        host.setTransport (120.0, round * 0.0625, true, round * 64.0);
        host.process (64);
    }

    EXPECT_EQ (allocations, 0) << where;
    EXPECT_GT (sum, 0.0f);
}
