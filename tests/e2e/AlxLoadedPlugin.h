#pragma once

#include "alx/testhost/PluginHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

/** A test with the built plug-in loaded, opened and prepared, as a host has it before it plays. */
class AlxLoadedPluginTest : public ::testing::Test
{
protected:
    AlxLoadedPluginTest (double sampleRateToUse, int blockSizeToUse, double bpmToUse)
        : preparedRate (sampleRateToUse), preparedBlockSize (blockSizeToUse), settleBpm (bpmToUse)
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE (host.load (ALX_PLUGIN_SO_PATH)) << host.getLastError();
        host.open();
        host.prepare (preparedRate, preparedBlockSize);
    }

    void TearDown() override
    {
        if (host.hasEffect())
            host.release();

        host.unload();
    }

    /** Rewrites one stored value of the bank and loads it back, then settles. */
    void replaceInBank (const std::string& from, const std::string& to)
    {
        ASSERT_TRUE (host.replaceInBank (from, to)) << from;
        settle();
    }

    /** Lets the plug-in's own message thread deliver what a change posted, with the host stopped. */
    void settle()
    {
        for (int i = 0; i < 10; ++i)
        {
            host.setTransport (settleBpm, 0.0, false);
            host.process (preparedBlockSize);
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
    }

    alx::testhost::PluginHost host;

private:
    const double preparedRate;
    const int preparedBlockSize;
    const double settleBpm;
};
