// The editor's live views against the audio thread. The processor plays in real time on an audio
// thread of its own (blocks of 512 samples at 44.1 kHz, the host's transport playing at 120 beats
// per minute, a chord held) with the step interval at "1/32" and both LFOs modulating (velocity by
// LFO 1, gate by LFO 2).
//
// playingPattern/0 and /1: the message thread runs for 6 s, with the editor closed, then open in
// a host's X window (painted by the framework as on screen). Counters:
//   message_thread_pct   the message thread's CPU time as a share of one core; open minus closed
//                        is what the editor costs it (views, controls, painting, the window)
//   block_us_mean/p99    the audio thread's CPU time per block, mean and 99th percentile
//   blocks               blocks counted (the first 50 left out)
// viewsFrame: one refresh of each of the four views and the repaint it causes (the editor painted
// clipped to the view). A view refreshes at most once per AlxStatusView::refreshIntervalMs (about
// 30 times a second), so 30 x this time bounds the views' share of a core.
//
// Targets: the views under 3 % of one core; the audio thread's mean block cost with the editor
// open under 110 % of that with it closed.
//
// Needs a display: run under xvfb-run -a, preferably from a release build.

#include "core/AlxModuleId.h"
#include "modules/AlxLFOGroupModule.h"
#include "modules/AlxTriggerModule.h"
#include "plugin/AlxFilter.h"
#include "ui/AlxModulePanels.h"
#include "ui/AlxQuorvantineEditor.h"
#include "ui/AlxStatusViews.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <time.h>
#include <vector>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;
constexpr double bpm = 120.0;
constexpr double quartersPerBlock = blockSize / (sampleRate * 60.0 / bpm);
constexpr int runMilliseconds = 6000;

double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
}

/** The host's transport: playing at 120 beats per minute, 4/4, where the audio thread says. */
class PlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        const double q = quarters.load();
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (bpm);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setPpqPosition (q);
        info.setPpqPositionOfLastBarStart (std::floor (q / 4.0) * 4.0);
        info.setTimeInSeconds (q * 60.0 / bpm);
        info.setTimeInSamples ((juce::int64) std::llround (q * 60.0 / bpm * sampleRate));
        return info;
    }

    std::atomic<double> quarters { 0.0 };
};

void select (AlxParameter* parameter, const juce::String& text)
{
    if (parameter == nullptr)
        return;

    const juce::ScopedLock sl (parameter->getLock());

    if (auto* value = parameter->getDomain()->findByText (text))
        parameter->setValue (value, AlxChangeSource::userInterface, false, true);
}

/*  The processor as a VST 2 host has it, set to the pattern (1/32 steps, velocity modulated by
    LFO 1, gate by LFO 2) and prepared; start() plays it in real time on an audio thread of its
    own, holding a chord from the first block, and records each block's CPU time; stop() ends it.
    Created, stopped and deleted on the message thread.
*/
class PlayingProcessor
{
public:
    PlayingProcessor()
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST;
        processor.reset (createPluginFilter());

        auto* container = dynamic_cast<AlxFilter*> (processor.get())->getModuleContainer();
        auto* trigger = dynamic_cast<AlxTriggerModule*> (container->findModule (AlxModuleId::trigger));
        select (trigger->getIntervalParameter(), "1/32");
        select (trigger->getVelocityParameter()->getModulationParameter(), "LFO1");
        select (trigger->getGateParameter()->getModulationParameter(), "LFO2");

        processor->setPlayHead (&playHead);
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    ~PlayingProcessor()
    {
        stop();
        closeEditor();
        processor->releaseResources();
        processor->setPlayHead (nullptr);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        processor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    juce::AudioProcessor& getProcessor() { return *processor; }

    /** The editor, created on the first call. */
    juce::AudioProcessorEditor& getEditor()
    {
        if (editor == nullptr)
            editor.reset (processor->createEditorIfNeeded());

        return *editor;
    }

    void closeEditor()
    {
        if (editor != nullptr)
        {
            processor->editorBeingDeleted (editor.get());
            editor.reset();
        }
    }

    void start()
    {
        blockSeconds.reserve ((size_t) (runMilliseconds / 11 + 1000));
        audio = std::thread ([this] { run(); });
    }

    void stop()
    {
        stopping = true;

        if (audio.joinable())
            audio.join();
    }

    /** Message thread, after stop: the CPU time of each block. */
    std::vector<double> blockSeconds;

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        auto next = std::chrono::steady_clock::now();
        const auto period = std::chrono::microseconds ((long long) (1.0e6 * blockSize / sampleRate));

        for (int b = 0; ! stopping.load(); ++b)
        {
            juce::MidiBuffer midi;

            if (b == 0)
                for (int key : { 60, 64, 67 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);

            playHead.quarters = b * quartersPerBlock;
            buffer.clear();

            const double start = threadCpuSeconds();
            {
                const juce::ScopedLock lock (processor->getCallbackLock());
                processor->processBlock (buffer, midi);
            }
            blockSeconds.push_back (threadCpuSeconds() - start);

            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    PlayHead playHead;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::thread audio;
    std::atomic<bool> stopping { false };
};

/** A plain X window of the "host", in which the editor is shown as Linux hosts show it (a
    top-level window of the framework's own needs a window manager, which Xvfb does not have).
*/
struct HostWindow
{
    HostWindow (int width, int height)
    {
        // Without a window manager some window properties name atoms nobody created; as the test
        // host does, ignore such errors instead of letting Xlib end the process.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        display = XOpenDisplay (nullptr);

        if (display != nullptr)
        {
            const int screen = DefaultScreen (display);
            window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, (unsigned int) width, (unsigned int) height,
                                          0, BlackPixel (display, screen), BlackPixel (display, screen));
            XMapWindow (display, window);
            XSync (display, False);
        }
    }

    ~HostWindow()
    {
        if (display != nullptr)
        {
            XDestroyWindow (display, window);
            XSync (display, False);
            XCloseDisplay (display);
        }
    }

    Display* display = nullptr;
    Window window = 0;
};

/** Plays for runMilliseconds with the editor closed or open (shown in a host window); the
    calling thread is the message thread. Returns the message thread's share of a core.
*/
double play (PlayingProcessor& playing, bool withEditor)
{
    std::unique_ptr<HostWindow> hostWindow;

    if (withEditor)
    {
        auto& editor = playing.getEditor();
        hostWindow = std::make_unique<HostWindow> (editor.getWidth(), editor.getHeight());
        editor.setVisible (true);
        editor.addToDesktop (0, reinterpret_cast<void*> (hostWindow->window));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    }

    playing.start();

    const double cpuStart = threadCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (runMilliseconds);
    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
    const double share = (threadCpuSeconds() - cpuStart) / wall;

    playing.stop();
    playing.closeEditor();
    return share;
}

void playingPattern (benchmark::State& state)
{
    const bool withEditor = state.range (0) != 0;
    double messageThreadShare = 0.0;
    std::vector<double> blocks;

    for (auto _ : state)
    {
        PlayingProcessor playing;
        messageThreadShare = play (playing, withEditor);
        blocks = playing.blockSeconds;
        state.SetIterationTime (runMilliseconds * 1.0e-3);
    }

    // The first blocks pay for first use (voices, caches): leave out the first 50.
    if (blocks.size() > 100)
        blocks.erase (blocks.begin(), blocks.begin() + 50);

    double sum = 0.0;

    for (double s : blocks)
        sum += s;

    std::sort (blocks.begin(), blocks.end());
    const double mean = blocks.empty() ? 0.0 : sum / (double) blocks.size();
    const double p99 = blocks.empty() ? 0.0 : blocks[(size_t) ((double) (blocks.size() - 1) * 0.99)];

    state.counters["message_thread_pct"] = messageThreadShare * 100.0;
    state.counters["block_us_mean"] = mean * 1.0e6;
    state.counters["block_us_p99"] = p99 * 1.0e6;
    state.counters["blocks"] = (double) blocks.size();
    state.SetLabel (withEditor ? "editor open" : "editor closed");
}

/** One refresh of each of the four views and the repaint it causes: the editor painted into an
    image, clipped to the view (as the window's peer paints the area a view marks dirty: the
    editor's background, the panel, the view), the pattern playing on the audio thread meanwhile.
*/
void viewsFrame (benchmark::State& state)
{
    PlayingProcessor playing;
    auto* editor = dynamic_cast<AlxQuorvantineEditor*> (&playing.getEditor());
    std::vector<AlxStatusView*> views {
        dynamic_cast<AlxLFOPanel*> (editor->getPanel (AlxQuorvantineEditor::lfoSlot))->getView(),
        dynamic_cast<AlxTriggerPanel*> (editor->getPanel (AlxQuorvantineEditor::triggerSlot))->getView(),
        dynamic_cast<AlxGroovePanel*> (editor->getPanel (AlxQuorvantineEditor::grooveSlot))->getView(),
        dynamic_cast<AlxArpPanel*> (editor->getPanel (AlxQuorvantineEditor::arpSlot))->getView(),
    };

    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    playing.start();

    for (auto _ : state)
    {
        for (auto* view : views)
        {
            view->refresh();
            juce::Graphics g (image);
            g.reduceClipRegion (editor->getLocalArea (view, view->getLocalBounds()));
            editor->paintEntireComponent (g, true);
        }

        benchmark::ClobberMemory();
    }

    playing.stop();
    state.SetLabel ("four views, 1/32 steps, both LFOs modulating");
}
} // namespace

BENCHMARK (viewsFrame)->Unit (benchmark::kMicrosecond);
BENCHMARK (playingPattern)->Arg (0)->Arg (1)->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);
