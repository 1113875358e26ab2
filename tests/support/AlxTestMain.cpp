#include "support/AlxTestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace
{
/** One JUCE initialiser for the whole run: message manager and GUI globals. */
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override
    {
        alxtest::pumpMessages();
        initialiser.reset();
    }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};
} // namespace

namespace alxtest
{
void pumpMessages (int rounds)
{
    auto* mm = juce::MessageManager::getInstance();

    for (int r = 0; r < rounds; ++r)
    {
        // What audio threads queued first, then the framework's queue.
        alxDeliverDeferredMessages();

        // The queue is first-in first-out: once the marker has run, everything posted before it
        // has been delivered.
        auto done = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([done] { done->store (true); });

        const auto start = juce::Time::getMillisecondCounter();

        while (! done->load() && juce::Time::getMillisecondCounter() - start < 5000)
            mm->runDispatchLoopUntil (1);
    }
}
} // namespace alxtest

int main (int argc, char** argv)
{
    // Before the framework opens its own connection to the display: top-level windows of its
    // own (popup menus, the standalone window) need the atoms a window manager makes.
    alxtest::internWindowManagerAtoms();
    alxtest::ignoreXErrorsAsHostsDo();

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
