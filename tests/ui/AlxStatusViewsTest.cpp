/*
 * Tests the editor's status views in three groups. The first computes the LFO view's plot directly
 * through plotOf, with no editor, and checks the frame, beat lines, curve points, step rectangles
 * and the mark under the current step against pixel numbers worked out by hand. The second uses an
 * open editor: it posts parameter changes, pumps messages and lets the refresh timers run, then
 * checks that the text views merge a burst of messages into few refreshes and cache the values
 * they show. The third plays blocks in a snapshot session and reads the views of a session that
 * has produced triggers. Counting wraps any view to count its refresh calls.
 */
#include "AlxSnapshot.h"

#include "core/AlxModuleId.h"
#include "modules/AlxArpModule.h"
#include "modules/AlxLFOGroupModule.h"
#include "modules/AlxTransportModule.h"
#include "modules/AlxTriggerModule.h"
#include "plugin/AlxProgramModule.h"
#include "support/AlxGuiTestSupport.h"
#include "ui/AlxModulePanels.h"
#include "ui/AlxStatusViews.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace alxtest;
using Editor = AlxQuorvantineEditor;

namespace
{
// Shared empty input for plotOf's optional step and curve vectors. The defaults bind const
// references to it, so it must outlive every call.
const std::vector<double> none;

/** A plot of a 292 x 142 view for a bar from 0 with the given steps and curve. */
AlxLFOPlot plotOf (double barLength, double beatLength, double position, const std::vector<double>& times = none,
                   const std::vector<double>& intervals = none, const std::vector<double>& values = none,
                   const std::vector<double>& curve = none)
{
    AlxLFOPlot plot;
    // Uses the preferred size, so the frame is fixed: left and top at 15, right at 278 and bottom
    // at 127. That gives 262 pixels across the bar and 112 pixels of height, and every expected
    // pixel in the plot tests comes from these numbers.
    AlxLFOView::computePlot (AlxLFOView::preferredWidth, AlxLFOView::preferredHeight,
                             { position, 0.0, barLength, barLength, beatLength, times, intervals, values, curve }, plot);
    return plot;
}
} // namespace

//==============================================================================
TEST (AlxLFOViewPlot, BeatLinesFrameAndCurveFollowTheTimeSignature)
{
    struct Case
    {
        const char* signature;
        double barLength, beatLength;
        // For example, 129 = 4 × 32 + 1 for the four quarter notes of a 4/4 bar, and 97 = 3 × 32 +
        // 1 for the three quarter notes of 3/4 and 6/8.
        size_t samples; // as the engine samples a bar every 1/32 quarter note, end included
        std::vector<float> beatLines;
    };

    const Case cases[] = {
        { "4/4", 4.0, 1.0, 129, { 15.0f, 80.5f, 146.0f, 211.5f } },
        { "3/4", 3.0, 1.0, 97, { 15.0f, 15.0f + 262.0f / 3.0f, 15.0f + 2.0f * 262.0f / 3.0f } },
        { "6/8", 3.0, 0.5, 97, { 15.0f, 15.0f + 262.0f / 6.0f, 15.0f + 2.0f * 262.0f / 6.0f, 146.0f,
                                 15.0f + 4.0f * 262.0f / 6.0f, 15.0f + 5.0f * 262.0f / 6.0f } },
    };

    for (const auto& c : cases)
    {
        // A flat curve at 0.25 gives every point the same y: 127 - 0.25 × 112 = 99.
        const std::vector<double> curve (c.samples, 0.25);
        const auto plot = plotOf (c.barLength, c.beatLength, 0.0, none, none, none, curve);

        ASSERT_TRUE (plot.valid) << c.signature;
        ASSERT_EQ (plot.beatLines.size(), c.beatLines.size()) << c.signature;

        for (size_t i = 0; i < c.beatLines.size(); ++i)
            EXPECT_NEAR (plot.beatLines[i], c.beatLines[i], 1.0e-4) << c.signature << " line " << i;

        EXPECT_EQ (plot.left, 15.0f) << c.signature;
        EXPECT_EQ (plot.top, 15.0f) << c.signature;
        EXPECT_EQ (plot.bottom, 127.0f) << c.signature;
        EXPECT_EQ (plot.right, 278.0f) << c.signature;

        ASSERT_EQ (plot.curve.size(), c.samples) << c.signature;
        EXPECT_EQ (plot.curve.front(), juce::Point<float> (15.0f, 99.0f)) << c.signature << ": 0.25 sits a quarter up";
        // The last point sits at 15 + 262 = 277, one pixel inside the right edge at 278.
        EXPECT_FLOAT_EQ (plot.curve.back().x, 277.0f) << c.signature;
        EXPECT_TRUE (plot.steps.empty()) << c.signature << ": a bar without triggers still has grid and curve";
    }
}

TEST (AlxLFOViewPlot, StepsRiseToTheLFOOutputAndTheStepOfTheLatestTriggerIsMarked)
{
    // 4/4, a step on every quarter note; u = 262 / 4 = 65.5 pixels per quarter note.
    const std::vector<double> times { 0.0, 1.0, 2.0, 3.0 }, intervals { 1.0, 1.0, 1.0, 1.0 }, values { 1.0, 0.0, 0.5, 0.25 };
    // x is 15 + 65.5 k rounded down (15, 80, 146, 211), and each step is 66 wide. The top is 127 -
    // value × 112 and the bottom edge is 128, one pixel below the frame. So value 1 gives top 15
    // and height 113, value 0 a one-pixel bar at 127, value 0.5 top 71 and height 57, and 0.25 top
    // 99 and height 29.
    const std::vector<juce::Rectangle<int>> bounds { { 15, 15, 66, 113 }, { 80, 127, 66, 1 }, { 146, 71, 66, 57 }, { 211, 99, 66, 29 } };

    struct Case
    {
        double position;
        int current; // -1: none
    };

    // The positions sit around step boundaries. At 2.0 - 1.0e-8, step 1 counts as left but step 2
    // has not begun, so nothing is current, while 2.0 itself is already in step 2. 4.0 is the end
    // of the last step and lies outside it.
    const Case cases[] = {
        { 0.0, 0 },
        { 1.5, 1 },
        { 2.0 - 2.0e-8, 1 },
        { 2.0 - 1.0e-8, -1 }, // 1e-8 or less before a step's end is no longer in it
        { 2.0, 2 },
        { 3.9, 3 },
        { 4.0, -1 },
    };

    for (const auto& c : cases)
    {
        const auto plot = plotOf (4.0, 1.0, c.position, times, intervals, values);
        ASSERT_EQ (plot.steps.size(), 4u);

        for (size_t k = 0; k < 4; ++k)
        {
            EXPECT_EQ (plot.steps[k].bounds, bounds[k]) << "step " << k;
            EXPECT_EQ (plot.steps[k].current, (int) k == c.current) << "position " << c.position << " step " << k;
        }

        // The mark is a bar 2 pixels high at y 130, just under the frame, with the current step's
        // x and its width of 66. With no current step it is empty.
        if (c.current < 0)
            EXPECT_TRUE (plot.mark.isEmpty()) << c.position;
        else
            EXPECT_EQ (plot.mark, juce::Rectangle<int> (bounds[(size_t) c.current].getX(), 130, 66, 2)) << c.position;
    }
}

TEST (AlxLFOViewPlot, ABarThatCannotBeMeasuredDrawsNothingAndShortCurvesDrawNoSegment)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // A bar length that is zero, negative, NaN or infinite gives an invalid plot with no beat
    // lines, steps or curve, even though one step and a full 129-point curve are supplied.
    for (const double barLength : { 0.0, -3.0, nan, inf })
    {
        const auto plot = plotOf (barLength, 1.0, 0.0, { 0.0 }, { 1.0 }, { 1.0 }, std::vector<double> (129, 0.5));
        EXPECT_FALSE (plot.valid) << barLength;
        EXPECT_TRUE (plot.beatLines.empty() && plot.steps.empty() && plot.curve.empty()) << barLength;
    }

    // A beat length of zero or below also makes the plot invalid, even with a sound bar of 4.
    EXPECT_FALSE (plotOf (4.0, 0.0, 0.0).valid);
    EXPECT_FALSE (plotOf (4.0, -1.0, 0.0).valid);

    // With 0 or 1 samples the plot stays valid but holds no curve points, as a segment needs two.
    for (const size_t samples : { (size_t) 0, (size_t) 1 })
    {
        const auto plot = plotOf (4.0, 1.0, 0.0, none, none, none, std::vector<double> (samples, 0.5));
        EXPECT_TRUE (plot.valid);
        EXPECT_TRUE (plot.curve.empty()) << samples;
    }
}

//==============================================================================
namespace
{
// waitForRefreshes runs the message loop for three refresh intervals, so a refresh that a message
// left pending has run by the time the test reads the view.
class StatusViewsTest : public OpenEditorTest
{
protected:
    /** Lets the views' refresh timers run. */
    static void waitForRefreshes() { juce::MessageManager::getInstance()->runDispatchLoopUntil (3 * AlxStatusView::refreshIntervalMs); }
};

// Inherits the view's constructors and counts each refresh, while still running the view's own
// refresh so its cached values stay current.
template <typename ViewType>
struct Counting : public ViewType
{
    using ViewType::ViewType;

    void refresh() override
    {
        ++refreshes;
        ViewType::refresh();
    }

    int refreshes = 0;
};

// Sets the parameter to the value at index in its domain as a user edit, holding the parameter's
// lock during the change.
void setIndex (AlxParameter* p, int index)
{
    const juce::ScopedLock sl (p->getLock());
    p->setValue (p->getDomain()->getValueAt (index), AlxChangeSource::userInterface, false, true);
}
} // namespace

TEST_F (StatusViewsTest, TheBaseHandlesTransportPulsesAndProgramChangesOnly)
{
    auto& transport = module<AlxTransportModule> (AlxModuleId::transport);
    auto& program = module<AlxProgramModule> (AlxModuleId::program);
    auto& arp = module<AlxArpModule> (AlxModuleId::arpeggiator);
    void* state = transport.getStateParameter();

    struct Case
    {
        const char* what;
        void* sender;
        int kind;
        bool handled;
    };

    // The base view takes only the transport state parameter's timing pulses (bar, beat, trigger
    // step, tick) and a host change of the program parameter. It refuses a value change of the
    // state itself, a start command, any other parameter and a null sender.
    const Case cases[] = {
        { "bar", state, AlxMessageKind::barChanged, true },
        { "beat", state, AlxMessageKind::beatChanged, true },
        { "trigger step", state, AlxMessageKind::triggerStep, true },
        { "tick", state, AlxMessageKind::transportTick, true },
        { "state value", state, AlxMessageKind::valueChanged | AlxChangeSource::internal, false },
        { "start command", state, AlxMessageKind::transportStart, false },
        { "program change", program.getProgramParameter(), AlxMessageKind::valueChanged | AlxChangeSource::host, true },
        { "other parameter", arp.getArpeggioParameter(), AlxMessageKind::valueChanged | AlxChangeSource::internal, false },
        { "no sender", nullptr, AlxMessageKind::triggerStep, false },
    };

    for (const auto& c : cases)
    {
        // A fresh view for each case, so the pending flag and the count start clear. A handled
        // message only marks a refresh as pending; refreshIfPending then runs it once and clears
        // the mark, so a refused message leads to no refresh.
        Counting<AlxStatusView> view (editor.get(), 10, 10);
        EXPECT_EQ (view.handleMessage (c.sender, c.kind, 0), c.handled) << c.what;
        EXPECT_EQ (view.isRefreshPending(), c.handled) << c.what;
        view.refreshIfPending();
        EXPECT_EQ (view.refreshes, c.handled ? 1 : 0) << c.what;
    }

    // The views themselves answer every message, and each marks them.
    AlxTriggerView view (editor.get());
    EXPECT_TRUE (view.handleMessage (arp.getArpeggioParameter(), AlxMessageKind::valueChanged | AlxChangeSource::internal, 0));
    EXPECT_TRUE (view.isRefreshPending());
}

TEST_F (StatusViewsTest, ABurstOfMessagesCostsOneRefreshAndLaterMessagesRefreshAgain)
{
    auto& arp = module<AlxArpModule> (AlxModuleId::arpeggiator);
    auto& transport = module<AlxTransportModule> (AlxModuleId::transport);
    auto& program = module<AlxProgramModule> (AlxModuleId::program);
    ASSERT_TRUE (transport.isArmed() || transport.isStopped());

    // The transport's own tick (every 500 ms) would refresh the view at a time of its choosing.
    transport.stopTimer();

    // Made before any message is sent, so every refresh counted below comes from messages this
    // test sends.
    Counting<AlxArpView> view (editor.get());
    EXPECT_EQ (view.refreshes, 0) << "a text view does not refresh when it is made";
    EXPECT_EQ (view.doublingValue, nullptr);
    EXPECT_EQ (view.arpeggioValue, nullptr);

    // Its module's parameters (with the transport not playing) and a tick, all queued before the
    // first is delivered: one refresh.
    setIndex (arp.getArpeggioParameter(), 3);
    setIndex (arp.getDoublingParameter(), 1);
    transport.getStateParameter()->postMessage (AlxMessageKind::transportTick);
    // Delivers the three queued messages, which all mark the same pending refresh; the refresh
    // then runs once during waitForRefreshes.
    pumpMessages();
    waitForRefreshes();

    EXPECT_EQ (view.refreshes, 1);
    EXPECT_FALSE (view.isRefreshPending());
    ASSERT_NE (view.arpeggioValue, nullptr);
    // With the transport not playing, the view shows the modulated values at position 0, the same
    // ones the module reports for that position.
    EXPECT_EQ (view.arpeggioValue, arp.getModulatedArpeggio (0.0, nullptr));
    EXPECT_EQ (view.doublingValue, arp.getModulatedDoubling (0.0, nullptr));

    // A message after the refresh has run marks a new one, so a burst is merged but a later change
    // is not lost.
    setIndex (arp.getArpeggioParameter(), 2);
    pumpMessages();
    waitForRefreshes();
    EXPECT_EQ (view.refreshes, 2);
    EXPECT_EQ (view.arpeggioValue, arp.getArpeggioParameter()->getValue());

    // A program change resends every value, each a message to the view: a refresh or two (the
    // resent values are queued while the first ones are delivered), not one per message.
    struct Listening : public Counting<AlxArpView>
    {
        using Counting<AlxArpView>::Counting;

        // Counts every message delivered to this view, then hands it on unchanged.
        bool handleMessage (void* sender, int kind, int ticks) override
        {
            ++messages;
            return Counting<AlxArpView>::handleMessage (sender, kind, ticks);
        }

        int messages = 0;
    };

    Listening listening (editor.get());
    setIndex (program.getProgramParameter(), 1);
    pumpMessages();
    waitForRefreshes();
    EXPECT_GE (listening.messages, 5) << "the program, then the four resent values of the arpeggiator";
    EXPECT_GE (listening.refreshes, 1);
    EXPECT_LE (listening.refreshes, 2);
    EXPECT_EQ (listening.arpeggioValue, arp.getArpeggioParameter()->getValue());

    // Painting while a refresh is pending shows the latest state.
    setIndex (arp.getArpeggioParameter(), 1);
    const int before = view.refreshes;
    // Marks a refresh without letting the timer run. paintToImage then paints while it is pending,
    // and the count shows that painting ran exactly one refresh and cleared the mark.
    view.handleMessage (arp.getArpeggioParameter(), AlxMessageKind::valueChanged | AlxChangeSource::userInterface, 0);
    view.setSize (255, 20);
    paintToImage (view);
    EXPECT_EQ (view.refreshes, before + 1);
    EXPECT_FALSE (view.isRefreshPending());
    EXPECT_EQ (view.arpeggioValue, arp.getArpeggioParameter()->getValue());
}

TEST_F (StatusViewsTest, TheLFOViewMeasuresTheBarFromTheTransportsTimeSignature)
{
    auto& transport = module<AlxTransportModule> (AlxModuleId::transport);
    auto& group = module<AlxLFOGroupModule> (AlxModuleId::lfoGroup);

    struct Case
    {
        int numerator, denominator;
        double barLength, beatLength;
        size_t samples, beatLines;
    };

    // Bar and beat are measured in quarter notes: bar = numerator × 4 / denominator and beat = 4 /
    // denominator, so 7/8 gives 3.5 and 0.5. The sample count is bar × 32 + 1 (113 for 7/8), and
    // there is one beat line per numerator count.
    const Case cases[] = { { 4, 4, 4.0, 1.0, 129, 4 }, { 3, 4, 3.0, 1.0, 97, 3 }, { 6, 8, 3.0, 0.5, 97, 6 }, { 7, 8, 3.5, 0.5, 113, 7 } };

    for (const auto& c : cases)
    {
        {
            // Sets the signature under the processor's callback lock, so no audio callback sees
            // the numerator changed but not yet the denominator.
            const juce::ScopedLock sl (filter->getCallbackLock());
            transport.setTimeSigNumerator (c.numerator);
            transport.setTimeSigDenominator (c.denominator);
        }

        // The view's bar values are checked right after it is made and sized, with no refresh
        // called, so the view must read the signature itself when it is made or sized.
        AlxLFOView view (editor.get());
        view.setSize (AlxLFOView::preferredWidth, AlxLFOView::preferredHeight);
        const auto where = juce::String (c.numerator) + "/" + juce::String (c.denominator);

        EXPECT_EQ (view.barLength, c.barLength) << where;
        EXPECT_EQ (view.beatLength, c.beatLength) << where;
        EXPECT_EQ (view.barStart, 0.0) << where;
        EXPECT_EQ (view.barEnd, c.barLength) << where;
        EXPECT_EQ (view.curve.size(), c.samples) << where;
        EXPECT_EQ (view.getPlot().beatLines.size(), c.beatLines) << where;
        EXPECT_EQ (view.triggerTimes.size(), view.triggerValues.size()) << where;
        EXPECT_FALSE (view.triggerTimes.empty()) << where << ": the steps of the bar, playing or not";

        // The engine took the same signature.
        int n = 0, d = 0;
        auto* engine = group.getSelectedLfo()->getEngine();
        // The engine's signature is read under the engine's own lock.
        const juce::ScopedLock sl (engine->getLock());
        engine->getTimeSignature (n, d);
        EXPECT_EQ (n, c.numerator) << where;
        EXPECT_EQ (d, c.denominator) << where;
    }
}

TEST_F (StatusViewsTest, AViewWithoutModulesShowsOnlyItsLabels)
{
    struct Case
    {
        const char* what;
        // Each case makes a view with nullptr in place of the editor, so the view has no modules
        // to read values from.
        std::function<std::unique_ptr<AlxStatusView>()> make;
    };

    const Case cases[] = {
        { "trigger", [] { return std::make_unique<AlxTriggerView> (nullptr); } },
        { "groove", [] { return std::make_unique<AlxGrooveView> (nullptr); } },
        { "arp", [] { return std::make_unique<AlxArpView> (nullptr); } },
    };

    for (const auto& c : cases)
    {
        auto view = c.make();
        view->setSize (255, 20);
        view->refresh();
        const auto image = paintToImage (*view);

        // Text pixels: brighter than the background; labels start at x 15, values need a value.
        const auto background = view->findColour (juce::ComboBox::backgroundColourId);
        // The brightest pixel, on a scale of 0 to 255, must beat the background by more than 20,
        // which only drawn labels can give.
        int brightest = 0;

        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 255; ++x)
                brightest = std::max (brightest, (int) (image.getPixelAt (x, y).getBrightness() * 255.0f));

        EXPECT_GT (brightest, (int) (background.getBrightness() * 255) + 20) << c.what << ": the labels are drawn";

        const auto text = view->findColour (juce::ComboBox::textColourId);
        // Counts pixels at least as bright as the value text colour, less 0.02 of tolerance. The
        // labels are darker than this, so any such pixel would be value text.
        int textLike = 0;

        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 255; ++x)
                if (image.getPixelAt (x, y).getBrightness() >= text.getBrightness() - 0.02f)
                    ++textLike;

        EXPECT_EQ (textLike, 0) << c.what << ": no value text, only the darker labels";
    }
}

//==============================================================================
TEST (AlxStatusViewsPlaying, TextViewsShowTheModulatedValuesAtTheLatestTrigger)
{
    // The editor open while 100 blocks play: 2.3 quarter notes at 120 beats per minute, a trigger
    // on every quarter note.
    AlxSnapshotSession session;
    auto* editor = dynamic_cast<Editor*> (session.openEditor());
    ASSERT_NE (editor, nullptr);
    session.playBlocks (100);

    auto* filter = dynamic_cast<AlxFilter*> (&session.getProcessor());
    auto& trigger = *dynamic_cast<AlxTriggerModule*> (filter->getModuleContainer()->findModule (AlxModuleId::trigger));
    auto* view = dynamic_cast<AlxTriggerPanel*> (editor->getPanel (Editor::triggerSlot))->getView();
    ASSERT_NE (view, nullptr);

    // Runs any refresh that the played blocks left pending before the values are read.
    view->refreshIfPending();
    const double beat = trigger.getLastTriggerPosition();
    // Triggers fall on every quarter note and 2.3 quarter notes were played, so the latest trigger
    // is at 2.0.
    EXPECT_EQ (beat, 2.0);

    auto* interval = trigger.getIntervalParameter();
    ASSERT_NE (view->intervalValue, nullptr);
    EXPECT_EQ (view->intervalValue, interval->getValue());
    EXPECT_EQ (view->velocityValue, trigger.getVelocityParameter()->getValue());
    EXPECT_EQ (view->gateValue, trigger.getGateParameter()->getValue());

    // "Mod-Step" on LFO 1: the step shown is the LFO's choice at the latest trigger.
    setIndex (interval->getModulationParameter(), 1);
    session.deliverMessages();
    view->refreshIfPending();

    auto* modulated = trigger.getModulatedInterval (beat, nullptr);
    ASSERT_NE (modulated, nullptr);
    EXPECT_NE (modulated, interval->getValue()) << "LFO 1 chooses another step at beat " << beat;
    EXPECT_EQ (view->intervalValue, modulated);
    EXPECT_EQ (trigger.getLastTriggerPosition(), beat);
}

TEST (AlxStatusViewsPlaying, WithTheTransportStoppedTheLFOViewStillShowsTheBarOfTheLatestTrigger)
{
    AlxSnapshotSession session;
    // Here the blocks play before the editor is opened, so the LFO view has seen none of the
    // messages those blocks sent.
    session.playBlocks (100);
    auto* editor = dynamic_cast<Editor*> (session.openEditor());
    ASSERT_NE (editor, nullptr);

    auto* filter = dynamic_cast<AlxFilter*> (&session.getProcessor());
    auto& trigger = *dynamic_cast<AlxTriggerModule*> (filter->getModuleContainer()->findModule (AlxModuleId::trigger));
    auto& transport = *dynamic_cast<AlxTransportModule*> (filter->getModuleContainer()->findModule (AlxModuleId::transport));
    auto* view = dynamic_cast<AlxLFOPanel*> (editor->getPanel (Editor::lfoSlot))->getView();

    // Stops the transport with a posted command, which takes effect once deliverMessages has run.
    transport.postStop (true);
    session.deliverMessages();
    ASSERT_TRUE (transport.isStopped());
    // Calls refresh directly, so the view reads the stopped state now instead of waiting for a
    // pending refresh.
    view->refresh();

    const double beat = trigger.getLastTriggerPosition();
    EXPECT_EQ (view->currentPosition, beat);
    EXPECT_LE (view->barStart, beat);
    EXPECT_LT (beat, view->barEnd);
    ASSERT_FALSE (view->triggerTimes.empty());

    // Exactly one step may contain the latest trigger, the same rule the plotOf tests check with a
    // fixed position.
    int current = 0;

    for (const auto& step : view->getPlot().steps)
        current += step.current ? 1 : 0;

    EXPECT_EQ (current, 1) << "the step of the latest trigger is marked";
    EXPECT_FALSE (view->getPlot().mark.isEmpty());
}
