// The editor through the built .so, shown the way a Linux host shows it: in an X window of the
// host's own (Xvfb here), opened with effEditOpen, driven by effEditIdle, measured with
// effEditGetRect and closed with effEditClose.

#include "alx/testhost/EditorWindow.h"
#include "alx/testhost/PluginHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#ifndef ALX_EDITOR_WIDTH
 #error "ALX_EDITOR_WIDTH and ALX_EDITOR_HEIGHT must give the editor's natural size"
#endif

using alx::testhost::EditorWindow;
using alx::testhost::PluginHost;
using namespace std::chrono_literals;

namespace
{
constexpr int editorWidth = ALX_EDITOR_WIDTH;
constexpr int editorHeight = ALX_EDITOR_HEIGHT;

class EditorThroughHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (host.load (ALX_PLUGIN_SO_PATH)) << host.getLastError();
        host.open();
        window = std::make_unique<EditorWindow> (host);
        ASSERT_TRUE (window->hasDisplay()) << window->getLastError();
    }

    void TearDown() override
    {
        // The window goes first: it closes the editor while the plug-in still exists.
        window.reset();
        host.unload();
    }

    /** True once the plug-in shows exactly one window in ours, of the editor's size. */
    bool showsEditorWindow() const
    {
        const auto windows = window->getPluginWindows();
        return windows.size() == 1 && windows.front().viewable
            && windows.front().width == editorWidth && windows.front().height == editorHeight;
    }

    PluginHost host;
    std::unique_ptr<EditorWindow> window;
};

TEST_F (EditorThroughHost, OpensInTheHostWindowAtItsReportedSizeAndClosesAgain)
{
    ASSERT_TRUE (window->open()) << window->getLastError();

    const auto rect = host.getEditorRect();
    ASSERT_TRUE (rect.has_value());
    EXPECT_EQ (rect->left, 0);
    EXPECT_EQ (rect->top, 0);
    EXPECT_EQ (rect->getWidth(), editorWidth);
    EXPECT_EQ (rect->getHeight(), editorHeight);

    EXPECT_TRUE (window->idleUntil ([this] { return showsEditorWindow(); }, 5s))
        << window->getPluginWindows().size() << " plug-in windows";

    const auto size = window->getWindowSize();
    EXPECT_EQ (size.width, editorWidth);
    EXPECT_EQ (size.height, editorHeight);

    // Idling for a while keeps it there (the plug-in's message loop runs inside effEditIdle).
    window->idleFor (200ms);
    EXPECT_TRUE (showsEditorWindow());

    window->close();
    EXPECT_FALSE (window->isOpen());
    EXPECT_TRUE (window->idleUntil ([this] { return window->getPluginWindows().empty(); }, 5s))
        << "the plug-in's window is still in the host window after effEditClose";

    // A host may open the editor again in the same window.
    ASSERT_TRUE (window->open()) << window->getLastError();
    EXPECT_TRUE (window->idleUntil ([this] { return showsEditorWindow(); }, 5s));
}

TEST_F (EditorThroughHost, OpensAndClosesFiftyTimesWhileAnotherThreadRunsBlocks)
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 256;
    constexpr double bpm = 120.0;
    constexpr double quartersPerBlock = blockSize / (sampleRate * 60.0 / bpm);

    host.prepare (sampleRate, blockSize);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, soundingBlocks { 0 };

    // The host's audio thread: the host's transport playing, blocks at about the pace of real
    // time. The first program plays its demonstration track on the built-in synthesiser; its
    // first chord falls on the third bar.
    constexpr double startQuarters = 7.5;

    std::thread audio ([&] {
        for (int b = 0; ! stop.load(); ++b)
        {
            const double quarters = startQuarters + b * quartersPerBlock;
            host.setTransport (bpm, quarters, true, quarters * sampleRate * 60.0 / bpm);
            const auto result = host.process (blockSize);
            float peak = 0.0f;

            for (const auto& channel : result.audio)
                for (const float sample : channel)
                    peak = std::max (peak, std::abs (sample));

            if (peak > 1.0e-3f)
                ++soundingBlocks;

            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds ((long long) (1.0e6 * blockSize / sampleRate)));
        }
    });

    for (int i = 0; i < 50; ++i)
    {
        ASSERT_TRUE (window->open()) << "round " << i << ": " << window->getLastError();

        const auto rect = host.getEditorRect();
        ASSERT_TRUE (rect.has_value()) << "round " << i;
        EXPECT_EQ (rect->getWidth(), editorWidth) << "round " << i;
        EXPECT_EQ (rect->getHeight(), editorHeight) << "round " << i;
        EXPECT_TRUE (window->idleUntil ([this] { return showsEditorWindow(); }, 5s)) << "round " << i;

        window->idleFor (10ms);
        window->close();
        window->idle();
    }

    // The pattern played meanwhile (the transport's start is delivered on whichever thread runs
    // the plug-in's messages: ours while the editor was open, the plug-in's own since).
    const auto deadline = std::chrono::steady_clock::now() + 10s;

    while (soundingBlocks.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (10ms);

    stop = true;
    audio.join();
    host.release();

    EXPECT_GT (blocks.load(), 50);
    EXPECT_GT (soundingBlocks.load(), 0);
}
} // namespace
