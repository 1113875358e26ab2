// Opening the editor (create, lay out, first full paint into an image), the first time in the
// process and later times, and one full repaint. Targets: under 100 ms, 30 ms and 5 ms.
//
// "with every control" adds, as part of opening, parameter panels holding a control for every
// parameter of the processor (host and global), as the module panels will.

#include "plugin/AlxFilter.h"
#include "ui/AlxHelpPanel.h"
#include "ui/AlxQuorvantineEditor.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
using Clock = std::chrono::steady_clock;

std::unique_ptr<AlxQuorvantineFilter> makeFilter()
{
    auto filter = std::make_unique<AlxQuorvantineFilter>();
    filter->initialise();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return filter;
}

/** Two parameter panels: the host parameters in the LFO slot, the global ones in the Midi slot. */
void addEveryControl (AlxQuorvantineEditor& editor, AlxFilter& filter)
{
    auto* map = filter.getModuleContainer()->getParameterMap();
    auto hostPanel = std::make_unique<AlxParamPanel> (&editor, "host", nullptr, 345);
    auto globalPanel = std::make_unique<AlxParamPanel> (&editor, "global", nullptr, 305);

    for (int id = -map->getNumEntries(); id < map->getNumParameters(); ++id)
        if (auto* parameter = map->getParameter (id))
            (id >= 0 ? hostPanel : globalPanel)->addParameterControl (parameter);

    editor.setPanel (AlxQuorvantineEditor::lfoSlot, std::move (hostPanel));
    editor.setPanel (AlxQuorvantineEditor::midiSlot, std::move (globalPanel));
    editor.fitToNaturalSize();
}

juce::Image paint (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

/** Opens, lays out and paints one editor; returns the seconds it took (closing not counted). */
double openOnce (AlxFilter& filter, bool everyControl)
{
    const auto start = Clock::now();

    std::unique_ptr<AlxQuorvantineEditor> editor (dynamic_cast<AlxQuorvantineEditor*> (filter.createEditor()));

    if (everyControl)
        addEveryControl (*editor, filter);

    benchmark::DoNotOptimize (paint (*editor));
    const auto seconds = std::chrono::duration<double> (Clock::now() - start).count();

    editor.reset();
    return seconds;
}

void openEditorFirstTime (benchmark::State& state)
{
    auto filter = makeFilter();

    for (auto _ : state)
        state.SetIterationTime (openOnce (*filter, true));
}

void openEditor (benchmark::State& state)
{
    auto filter = makeFilter();
    const bool everyControl = state.range (0) != 0;

    for (auto _ : state)
        state.SetIterationTime (openOnce (*filter, everyControl));

    state.SetLabel (everyControl ? "with every control" : "as it stands");
}

/** Arg 0: the editor as a host opens it (help folded); 1: the help panel unfolded on its About
    page; 2: the stress case with a control for every parameter.
*/
void repaintEditor (benchmark::State& state)
{
    auto filter = makeFilter();
    std::unique_ptr<AlxQuorvantineEditor> editor (dynamic_cast<AlxQuorvantineEditor*> (filter->createEditor()));
    const auto variant = state.range (0);

    if (variant == 1)
        if (auto* help = dynamic_cast<AlxHelpPanel*> (editor->getPanel (AlxQuorvantineEditor::helpSlot)))
            help->setExpanded (true);

    if (variant == 2)
        addEveryControl (*editor, *filter);

    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }

    static const char* const names[] = { "help folded", "help unfolded", "every control" };
    state.SetLabel ((juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight()) + ", "
                     + names[juce::jlimit (0, 2, (int) variant)]).toStdString());
}
} // namespace

// The first open must run first: it pays for what the process creates once (look and feel,
// typefaces, glyph caches).
BENCHMARK (openEditorFirstTime)->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (openEditor)->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (repaintEditor)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
