/*
 * Tests the Quorvantine editor: the layout of its eight panel slots, the stored and dragged user
 * scale, and wheel stepping of the wheel target. They also cover the shared look and feel,
 * help-page registration, and how the processor opens and closes the editor. The layout tests call
 * Editor::computeLayout directly. The fixture tests build a filter per test, open an editor on it
 * and drive it as a host or user would, pumping messages where changes are delivered later. Tests
 * that change the desktop's global scale put it back to 1 before the next case, because every
 * later editor reads it.
 */
#include "core/AlxDiagnostics.h"
#include "modules/AlxTriggerModule.h"
#include "core/AlxModuleId.h"
#include "support/AlxGuiTestSupport.h"
#include "ui/AlxParamRotary.h"
#include "ui/AlxUiTestDomains.h"

#include <gtest/gtest.h>

using namespace alxtest;
using Editor = AlxQuorvantineEditor;

namespace
{
using Sizes = std::array<juce::Point<int>, Editor::numSlots>;

/** The panels' preferred sizes: header, Midi, Trigger, Groove, Arp, Help, LFO, Synth. */
Sizes panelSizes (int helpWidth)
{
    // The sizes are indexed by slot, and the help width is the only one a test varies. The Synth
    // slot's 77 shows up as 85 in the expected bounds below, because the right column is stretched
    // to end where the left one does.
    return { { { 539, 29 }, { 305, 107 }, { 305, 119 }, { 305, 123 }, { 305, 88 }, { helpWidth, 470 }, { 345, 360 }, { 345, 77 } } };
}

/** Puts a plain panel of the given preferred size into every slot. */
void fillWithStandIns (Editor& editor, int helpWidth)
{
    const auto sizes = panelSizes (helpWidth);

    // Out of slot order on purpose: the children still end up in slot order.
    for (int slot : { 7, 0, 3, 1, 2, 5, 4, 6 })
        editor.setPanel (slot, std::make_unique<AlxPanel> (&editor, "slot" + juce::String (slot), nullptr,
                                                           sizes[(size_t) slot].x, sizes[(size_t) slot].y));

    // Sizes the editor to what the layout computes for these panels. With help width 15 the tests
    // below expect 693 x 499.
    editor.fitToNaturalSize();
}

float globalScale()
{
    // The tests expect the editor's user scale to show up as the desktop's global scale factor.
    return juce::Desktop::getInstance().getGlobalScaleFactor();
}

AlxPropertySet& rootProperties (AlxFilter& filter)
{
    // The root module's property set, where the editor keeps its scale under
    // AlxEditor::scaleFactorProperty.
    return *filter.getModuleContainer()->getRootModule()->getProperties();
}
} // namespace

//==============================================================================
TEST (AlxQuorvantineEditorLayout, EightPanelsCollapsedAndExpanded)
{
    struct Case
    {
        int helpWidth;
        int width, height;
        std::array<juce::Rectangle<int>, Editor::numSlots> bounds;
    };

    // Worked for help width 15: 7 + 305 (left column) + 7 + 15 (help) + 7 + 345 (right column) + 7
    // = 693. The left column's 107, 119, 123 and 88, with gaps of 4, run from 43 to 492, and 492 +
    // 7 = 499. The header starts at 147 in both cases and ends 7 short of the right edge, so it
    // widens by the help panel's extra 305.
    const Case cases[] = {
        { 15, 693, 499,
          { { { 147, 7, 539, 29 }, { 7, 43, 305, 107 }, { 7, 154, 305, 119 }, { 7, 277, 305, 123 }, { 7, 404, 305, 88 },
              { 319, 43, 15, 449 }, { 341, 43, 345, 360 }, { 341, 407, 345, 85 } } } },
        { 320, 998, 499,
          { { { 147, 7, 844, 29 }, { 7, 43, 305, 107 }, { 7, 154, 305, 119 }, { 7, 277, 305, 123 }, { 7, 404, 305, 88 },
              { 319, 43, 320, 449 }, { 646, 43, 345, 360 }, { 646, 407, 345, 85 } } } },
    };

    for (const auto& c : cases)
    {
        const auto layout = Editor::computeLayout (panelSizes (c.helpWidth));
        EXPECT_EQ (layout.width, c.width) << c.helpWidth;
        EXPECT_EQ (layout.height, c.height) << c.helpWidth;

        for (int slot = 0; slot < Editor::numSlots; ++slot)
            EXPECT_EQ (layout.bounds[(size_t) slot], c.bounds[(size_t) slot]) << "help " << c.helpWidth << " slot " << slot;
    }
}

TEST (AlxQuorvantineEditorLayout, HeightIsTheTallerColumnAndAbsentPanelsCountAsNothing)
{
    auto sizes = panelSizes (15);
    sizes[Editor::lfoSlot].y = 400; // the right column is now the taller one
    auto layout = Editor::computeLayout (sizes);
    // The right column now decides the height: 7 + 29 (header) + 7 + 400 + 4 + 77 + 7 = 531. The
    // 25 is the three margins of 7 plus the gap of 4.
    EXPECT_EQ (layout.height, 77 + 29 + 25 + 400);
    // The synth panel sits 4 below the taller LFO panel: 43 + 400 + 4 = 447.
    EXPECT_EQ (layout.bounds[Editor::synthSlot], juce::Rectangle<int> (341, 447, 345, 77));
    // The help panel spans the whole content area: the height minus the header's 29 and the three
    // margins of 7 above, between and below.
    EXPECT_EQ (layout.bounds[Editor::helpSlot].getHeight(), layout.height - 29 - 21);

    // All-zero sizes leave only margins and gaps. The width of 28 is four horizontal margins of 7.
    // The height of 33 is three vertical margins plus the left column's three gaps of 4 between
    // its four empty panels.
    Sizes none {};
    layout = Editor::computeLayout (none);
    EXPECT_EQ (layout.width, 28);
    EXPECT_EQ (layout.height, 33);

    for (const auto& b : layout.bounds)
        EXPECT_GE (b.getWidth(), 0);
}

//==============================================================================
class AlxEditorTest : public EditorTest
{
protected:
    // A fresh filter per test, so a scale stored by one test does not reach the next.
    void SetUp() override { filter = makeFilter(); }

    void TearDown() override
    {
        filter.reset();
        EditorTest::TearDown();
    }

    std::unique_ptr<AlxQuorvantineFilter> filter;
};

TEST_F (AlxEditorTest, PanelsOfTheSlotsAreLaidOutAndKeepTheirChildOrder)
{
    auto editor = openEditor (*filter);
    // Help width 15, so the editor should take the 693 x 499 of the first layout case.
    fillWithStandIns (*editor, 15);

    EXPECT_EQ (editor->getWidth(), 693);
    EXPECT_EQ (editor->getHeight(), 499);
    EXPECT_EQ (editor->getNaturalBounds(), juce::Rectangle<int> (0, 0, 693, 499));
    EXPECT_EQ (editor->getPanel (Editor::lfoSlot)->getBounds(), juce::Rectangle<int> (341, 43, 345, 360));

    // Child indices must rise with the slot number, even though fillWithStandIns set the panels
    // out of order.
    int previousIndex = -1;

    for (int slot = 0; slot < Editor::numSlots; ++slot)
    {
        const int index = editor->getIndexOfChildComponent (editor->getPanel (slot));
        EXPECT_GT (index, previousIndex) << slot;
        previousIndex = index;
    }

    // Expanding the help panel widens the editor by 305 and moves the right column.
    editor->getPanel (Editor::helpSlot)->setPreferredWidth (320);
    // After the refit the editor is 998 wide, as in the second layout case. Since this is no drag,
    // the scale stays at 1 and nothing is stored.
    editor->fitToNaturalSize();
    EXPECT_EQ (editor->getWidth(), 998);
    EXPECT_EQ (editor->getPanel (Editor::synthSlot)->getX(), 646);
    EXPECT_FLOAT_EQ (globalScale(), 1.0f) << "a new natural size is no drag";
    EXPECT_FALSE (rootProperties (*filter).containsKey (AlxEditor::scaleFactorProperty));

    // An emptied slot leaves the layout.
    editor->setPanel (Editor::synthSlot, nullptr);
    EXPECT_EQ (editor->getPanel (Editor::synthSlot), nullptr);
    // With the slot emptied, the corner resizer is still among the editor's children.
    EXPECT_NE (editor->findResizer(), nullptr);

    // Painting must still work with an empty slot; the picture itself is not checked.
    juce::ignoreUnused (paintToImage (*editor));
}

TEST_F (AlxEditorTest, TheFirstResizeAppliesTheStoredScaleAndStoresNothing)
{
    struct Case
    {
        const char* stored; // null: absent
        float scale;
    };

    // Only stored values from 0.25 to 4 are taken. Zero, negative, unparsable, non-finite and
    // out-of-range text such as "0.2", "4.5" and "1e9" all give 1, and the stored text stays as it
    // was.
    const Case cases[] = {
        { nullptr, 1.0f }, { "2", 2.0f }, { "0.25", 0.25f }, { "4", 4.0f }, { "1.5", 1.5f },
        { "0", 1.0f }, { "-1", 1.0f }, { "abc", 1.0f }, { "nan", 1.0f }, { "1e9", 1.0f },
        { "inf", 1.0f }, { "0.2", 1.0f }, { "4.5", 1.0f },
    };

    for (const auto& c : cases)
    {
        auto& properties = rootProperties (*filter);

        if (c.stored != nullptr)
            properties.setValue (AlxEditor::scaleFactorProperty, c.stored);
        else
            properties.removeValue (AlxEditor::scaleFactorProperty);

        {
            auto editor = openEditor (*filter);
            EXPECT_FLOAT_EQ (globalScale(), c.scale) << (c.stored != nullptr ? c.stored : "absent");
            EXPECT_FLOAT_EQ (editor->getUserScaleFactor(), c.scale);
            // Opening writes no property: the key exists exactly when the case stored one.
            EXPECT_EQ (properties.containsKey (AlxEditor::scaleFactorProperty), c.stored != nullptr);

            if (c.stored != nullptr)
            {
                EXPECT_EQ (properties.getValue (AlxEditor::scaleFactorProperty), c.stored) << "nothing stored";
            }

            // A resize that changes neither the size nor the scale changes nothing.
            editor->resized();
            EXPECT_FLOAT_EQ (globalScale(), c.scale);
            EXPECT_EQ (properties.containsKey (AlxEditor::scaleFactorProperty), c.stored != nullptr);
        }

        // Back to scale 1, so each case starts from the same desktop scale.
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    }
}

TEST_F (AlxEditorTest, ACornerDragBecomesTheScaleAndTheEditorKeepsItsNaturalSize)
{
    auto editor = openEditor (*filter);
    fillWithStandIns (*editor, 15);
    auto& constrainer = editor->getConstrainer();
    auto& properties = rootProperties (*filter);

    // The sizes of the scales 0.25 and 4 at scale 1.
    EXPECT_EQ (constrainer.getMinimumWidth(), 174);
    // 174 x 125 is 693 x 499 times 0.25, rounded up from 173.25 x 124.75. The maxima are four
    // times the natural size.
    EXPECT_EQ (constrainer.getMinimumHeight(), 125);
    EXPECT_EQ (constrainer.getMaximumWidth(), 4 * 693);
    EXPECT_EQ (constrainer.getMaximumHeight(), 4 * 499);
    // A ratio of 0.0 means no fixed ratio, so outside a drag the constrainer does not lock the
    // proportions.
    EXPECT_EQ (constrainer.getFixedAspectRatio(), 0.0);

    constrainer.resizeStart();
    // During the drag the ratio is the natural 693 : 499, so both sides scale alike.
    EXPECT_DOUBLE_EQ (constrainer.getFixedAspectRatio(), 693.0 / 499.0) << "fixed only during the drag";

    // Twice the natural size stands for a drag to scale 2.
    editor->setSize (2 * 693, 2 * 499);
    EXPECT_FALSE (properties.containsKey (AlxEditor::scaleFactorProperty)) << "nothing stored during the drag";
    EXPECT_FLOAT_EQ (globalScale(), 1.0f);
    EXPECT_EQ (editor->getWidth(), 2 * 693) << "during the drag it only lays out";

    // On release the size becomes the scale: 1386 / 693 = 2 is applied and stored, and the editor
    // returns to its natural 693 x 499.
    constrainer.resizeEnd();
    EXPECT_EQ (constrainer.getFixedAspectRatio(), 0.0);
    EXPECT_FLOAT_EQ (globalScale(), 2.0f);
    EXPECT_DOUBLE_EQ ((double) properties.getDoubleValue (AlxEditor::scaleFactorProperty), 2.0);
    EXPECT_EQ (editor->getWidth(), 693);
    EXPECT_EQ (editor->getHeight(), 499);

    // A drag far beyond the range is clamped before it is stored and applied.
    constrainer.resizeStart();
    // Ten times the natural size would be scale 10; it must end as maximumScale.
    editor->setSize (10 * 693, 10 * 499);
    constrainer.resizeEnd();
    EXPECT_FLOAT_EQ (globalScale(), AlxEditor::maximumScale);
    EXPECT_DOUBLE_EQ (properties.getDoubleValue (AlxEditor::scaleFactorProperty), (double) AlxEditor::maximumScale);

    constrainer.resizeStart();
    // 10 x 10 is far below a quarter of the natural size, so it ends as minimumScale, and the
    // editor is again 693 wide.
    editor->setSize (10, 10);
    constrainer.resizeEnd();
    EXPECT_FLOAT_EQ (globalScale(), AlxEditor::minimumScale);
    EXPECT_EQ (editor->getWidth(), 693);

    // A reopened editor comes back at the stored scale.
    editor.reset();
    // The global scale is set back to 1 first, so only the stored property can bring back the
    // minimum.
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    editor = openEditor (*filter);
    EXPECT_FLOAT_EQ (globalScale(), AlxEditor::minimumScale);
}

TEST_F (AlxEditorTest, ACornerDragStopsAtTheScaleRangeSoTheWindowNeverJumps)
{
    struct Case
    {
        const char* stored;
        juce::Rectangle<int> dragTo; // the bounds the mouse asks for
        float scaleAfter;
    };

    // Both keep roughly the editor's 693 : 499 ratio, and both lie far outside every size the
    // scale range allows.
    const juce::Rectangle<int> huge (0, 0, 100000, 72000), tiny (0, 0, 10, 7);
    const Case cases[] = {
        { "1", huge, 4.0f }, { "2", huge, 4.0f }, { "0.5", huge, 4.0f }, { "4", huge, 4.0f }, { "0.25", huge, 4.0f },
        { "1", tiny, 0.25f }, { "2", tiny, 0.25f }, { "0.5", tiny, 0.25f }, { "4", tiny, 0.25f }, { "0.25", tiny, 0.25f },
    };

    for (const auto& c : cases)
    {
        const auto what = juce::String ("scale ") + c.stored + (c.dragTo == huge ? ", dragged out" : ", dragged in");
        rootProperties (*filter).setValue (AlxEditor::scaleFactorProperty, c.stored);
        auto editor = openEditor (*filter);
        fillWithStandIns (*editor, 15);
        auto& constrainer = editor->getConstrainer();
        const float scaleBefore = globalScale();

        // The drag as the corner resizer does it: the constrainer limits the bounds asked for.
        constrainer.resizeStart();
        auto bounds = c.dragTo;
        // The two trailing trues mark the bottom and right edges as dragged, as with a corner
        // resizer. The limit is as large as an int allows, so only the constrainer's own minimum
        // and maximum apply.
        constrainer.checkBounds (bounds, editor->getBounds(), { std::numeric_limits<int>::max(), std::numeric_limits<int>::max() },
                                 false, false, true, true);
        editor->setSize (bounds.getWidth(), bounds.getHeight());
        // What the user sees at release: the dragged width in the scale that was in effect during
        // the drag.
        const double shownDuringTheDrag = bounds.getWidth() * (double) scaleBefore;
        constrainer.resizeEnd();

        // The tolerance scaleBefore / 693 is the scale change that one pixel of editor width
        // makes.
        EXPECT_NEAR (globalScale(), c.scaleAfter, scaleBefore / 693.0f) << what << ": within one pixel";
        EXPECT_EQ (editor->getWidth(), 693) << what;
        // After release the editor is 693 wide at the new scale, and its shown width must stay
        // within a pixel of the dragged one. The constrainer therefore has to stop the drag at the
        // end of the range, or the window would snap on release.
        EXPECT_NEAR (editor->getWidth() * (double) globalScale(), shownDuringTheDrag, 1.0) << what << ": the window jumped on release";

        editor.reset();
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    }
}

TEST (AlxEditorScale, StoredAndDraggedScalesAreKeptInRange)
{
    // sanitiseStoredScale turns any out-of-range or non-finite value into 1, even one just
    // outside, such as 0.2499 or 4.0001.
    const std::pair<double, float> stored[] = {
        { 1.0, 1.0f }, { 0.25, 0.25f }, { 4.0, 4.0f }, { 0.2499, 1.0f }, { 4.0001, 1.0f }, { 0.0, 1.0f }, { -2.0, 1.0f },
        { std::numeric_limits<double>::quiet_NaN(), 1.0f }, { std::numeric_limits<double>::infinity(), 1.0f },
    };

    for (const auto& [in, out] : stored)
        EXPECT_FLOAT_EQ (AlxEditor::sanitiseStoredScale (in), out) << in;

    // clampScale instead pulls dragged values to the nearer end of 0.25 to 4. NaN, which has no
    // nearer end, becomes 1.
    const std::pair<double, float> dragged[] = {
        { 1.5, 1.5f }, { 0.1, 0.25f }, { 40.0, 4.0f }, { -3.0, 0.25f }, { std::numeric_limits<double>::quiet_NaN(), 1.0f },
    };

    for (const auto& [in, out] : dragged)
        EXPECT_FLOAT_EQ (AlxEditor::clampScale (in), out) << in;
}

//==============================================================================
TEST (AlxEditorWheel, StepsClampAtTheEndsAndRotaryListsStepByATwentyFifth)
{
    struct Case
    {
        int kind, n, start;
        float deltaY;
        int expected;
    };

    // A rotary steps by the value count divided by 25 in integer arithmetic: 161 / 25 = 6, 49 / 25
    // = 1, 50 / 25 = 2. A positive deltaY steps back and a negative one forward. Even -0.2 makes a
    // whole step, and the index stops at 0 and n - 1.
    const Case cases[] = {
        { AlxDomainKind::rotary, 161, 10, 1.0f, 4 },     // up: 6 back
        { AlxDomainKind::rotary, 161, 10, -1.0f, 16 },   // down: 6 forward
        { AlxDomainKind::rotary, 161, 4, 1.0f, 0 },      // fewer than 6 before: the first value
        { AlxDomainKind::rotary, 161, 0, 1.0f, 0 },
        { AlxDomainKind::rotary, 161, 157, -0.2f, 160 }, // fewer than 6 after: the last value
        { AlxDomainKind::rotary, 161, 160, -1.0f, 160 },
        { AlxDomainKind::rotary, 49, 10, 1.0f, 9 },      // 49 / 25 = 1
        { AlxDomainKind::rotary, 50, 10, -1.0f, 12 },    // 50 / 25 = 2
        { AlxDomainKind::combo, 161, 10, 1.0f, 9 },      // lists step by one
        { AlxDomainKind::combo, 3, 2, -1.0f, 2 },
        { AlxDomainKind::rotary, 161, 10, 0.0f, 10 },    // no turn, no step
    };

    for (const auto& c : cases)
    {
        LoneParameter p (std::make_unique<CountDomain> (c.kind, c.n));
        p.set (c.start);
        // Delivers the change from set before the sink is added, so the sink records only what the
        // wheel step sends.
        pumpMessages();

        RecordingSink sink;
        p->addSink (&sink);
        AlxEditor::stepWheelTarget (p.get(), c.deltaY);
        pumpMessages();
        p->removeSink (&sink);

        EXPECT_EQ (p->getValueIndex(), c.expected) << c.n << " from " << c.start << " by " << c.deltaY;

        // One message of kind 0x0102 when the index moved. There is none when it stays, as at an
        // end or with zero delta.
        const auto expectedKinds = c.expected != c.start ? std::vector<int> { 0x0102 } : std::vector<int>();
        EXPECT_EQ (sink.kinds(), expectedKinds) << c.n << " from " << c.start;
    }

    // A null target is refused with false.
    EXPECT_FALSE (AlxEditor::stepWheelTarget (nullptr, 1.0f));
}

TEST (AlxEditorWheel, ATargetWithoutACurrentValueIsLeftAlone)
{
    /** A continuous domain: a plain number, no values to step through. */
    class Continuous : public AlxRealDomain
    {
    public:
        // The one value exists only to complete the list. Since hasIndexValues is false, the
        // parameter has no current value, as the assertion below checks.
        Continuous() : AlxRealDomain (nullptr)
        {
            addValue (new AlxValue (this, 0.0f, 120.0, "placeholder", {}, {}));
            finishList();
            setDefaultValue (getValueAt (0));
        }

        juce::String getName() const override { return "Tempo"; }
        bool hasIndexValues() const override { return false; }
        bool hasDisplayValues() const override { return false; }
        bool isValidNumber (float x) const override { return x > 0.0f; }
    };

    LoneParameter p (std::make_unique<Continuous>());
    ASSERT_EQ (p->getValue(), nullptr);
    // A free number from the host; the wheel must neither step it nor replace it.
    p->setFloatValue (133.0f, AlxChangeSource::host, false, false);

    EXPECT_FALSE (AlxEditor::stepWheelTarget (p.get(), 1.0f));
    EXPECT_FALSE (AlxEditor::stepWheelTarget (p.get(), -1.0f));
    EXPECT_FLOAT_EQ (p->getFloatValue(), 133.0f);

    // A combo with no values has nothing to step to either.
    auto empty = loneParameter (AlxDomainKind::combo, {});
    EXPECT_FALSE (AlxEditor::stepWheelTarget (empty.get(), 1.0f));
}

TEST_F (AlxEditorTest, TheWheelOverAnyChildStepsTheWheelTarget)
{
    auto editor = openEditor (*filter);
    auto* trigger = dynamic_cast<AlxTriggerModule*> (filter->getModuleContainer()->findModule (AlxModuleId::trigger));
    auto* velocity = trigger->getVelocityParameter();
    auto* gate = trigger->getGateParameter();

    auto* panel = dynamic_cast<AlxParamPanel*> (editor->setPanel (Editor::triggerSlot, std::make_unique<AlxParamPanel> (editor.get(), "trigger", nullptr, 305)));
    auto* rotary = dynamic_cast<AlxParamRotary*> (panel->addParameterControl (gate));
    ASSERT_NE (rotary, nullptr);
    editor->fitToNaturalSize();

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 1.0f;

    // No target: nothing happens.
    const int gateBefore = gate->getValueIndex();
    // Before any wheel target is set, the wheel over the gate knob moves nothing, not even the
    // gate.
    rotary->getKnob().mouseWheelMove (mouseEventOver (rotary->getKnob()), wheel);
    EXPECT_EQ (gate->getValueIndex(), gateBefore);

    velocity->setWheelTarget (true);
    // Pumped so the filter has taken the new target before it is read back.
    pumpMessages();
    ASSERT_EQ (filter->getWheelTarget(), velocity);

    velocity->setValue (velocity->getDomain()->getValueAt (50), AlxChangeSource::host, false, true);
    ASSERT_EQ (velocity->getValueIndex(), 50);
    // The same step as in the wheel table: the value count / 25, at least 1.
    const int n = juce::jmax (1, velocity->getDomain()->getNumValues() / 25);

    // Over the knob of another parameter: the knob stays, the target steps.
    rotary->getKnob().mouseWheelMove (mouseEventOver (rotary->getKnob()), wheel);
    // The wheel over another parameter's knob steps the target, and the knob's own parameter keeps
    // its value.
    EXPECT_EQ (velocity->getValueIndex(), 50 - n);
    EXPECT_EQ (gate->getValueIndex(), gateBefore);

    wheel.deltaY = -1.0f;
    // The wheel over the editor itself steps the target too, here forward back to 50.
    editor->mouseWheelMove (mouseEventOver (*editor), wheel);
    EXPECT_EQ (velocity->getValueIndex(), 50);

    // The target is cleared again, with a pump, before the editor and filter go.
    velocity->setWheelTarget (false);
    pumpMessages();
}

//==============================================================================
TEST_F (AlxEditorTest, TheLookAndFeelStaysOursUntilTheLastEditorOfAnyInstanceCloses)
{
    auto otherFilter = makeFilter();
    const auto isOurs = [] { return dynamic_cast<AlxQuorvantineLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()) != nullptr; };

    // Before any editor opens, the framework's default look and feel is in place.
    ASSERT_FALSE (isOurs());

    // Both closing orders: the installed look and feel must outlive whichever editor closes first.
    for (bool firstClosesFirst : { true, false })
    {
        auto first = openEditor (*filter);
        auto* installed = &juce::LookAndFeel::getDefaultLookAndFeel();
        EXPECT_TRUE (isOurs());

        auto second = openEditor (*otherFilter);
        // The second instance reuses the look and feel the first installed.
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), installed) << "no second look and feel";

        if (firstClosesFirst)
            first.reset();
        else
            second.reset();

        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), installed) << "the other editor still draws with it";
        // Paints with the remaining editor to show that the installed look and feel can still
        // draw.
        juce::ignoreUnused (paintToImage (first != nullptr ? *first : *second));

        first.reset();
        second.reset();
        // Only when both editors are closed is the framework default back.
        EXPECT_FALSE (isOurs()) << "the last editor resets the framework default";
    }

    otherFilter.reset();
}

TEST_F (AlxEditorTest, HelpPagesAreRegisteredOncePerContainer)
{
    auto* cache = filter->getModuleContainer()->getCachedDrawables();
    EXPECT_EQ (cache->size(), 0);

    std::vector<AlxCachedDrawable*> first;

    {
        auto editor = openEditor (*filter);
        // The first open of the container caches the four help pages.
        EXPECT_EQ (cache->size(), 4);

        for (const auto* entry : Editor::helpPageEntries)
        {
            first.push_back (cache->find (Editor::helpPageKey (entry)));
            EXPECT_NE (first.back(), nullptr) << entry;
        }
    }

    auto editor = openEditor (*filter);
    // A second open adds none and finds the same holders as the first.
    EXPECT_EQ (cache->size(), 4);

    for (size_t i = 0; i < Editor::helpPageEntries.size(); ++i)
        EXPECT_EQ (cache->find (Editor::helpPageKey (Editor::helpPageEntries[i])), first[i]) << "the same holder";

    // A key is the entry name under the quorvantine/ prefix.
    EXPECT_EQ (Editor::helpPageKey ("help2.svg"), "quorvantine/help2.svg");
}

TEST_F (AlxEditorTest, TheEditorListensToItsProcessorWhileOpenAndShowsTheShortVersion)
{
    const int before = filter->getNumSinks();

    {
        auto editor = openEditor (*filter);
        // An open editor is one extra sink of its filter, and it is gone again once the editor
        // closes.
        EXPECT_EQ (filter->getNumSinks(), before + 1);
        EXPECT_TRUE (filter->hasSink (editor.get()));
        EXPECT_EQ (editor->getShortVersion(), "1.9");
        EXPECT_EQ (editor->getVersionText()->getText(), "1.9");
        EXPECT_FALSE (editor->isResizable()) << "the host may not resize it; the corner resizer scales it";
        EXPECT_NE (editor->findResizer(), nullptr);
    }

    EXPECT_EQ (filter->getNumSinks(), before);
    // The short version is the two numbers joined with a dot, so 2 and 10 give "2.10".
    EXPECT_EQ (Editor::makeShortVersion (2, 10), "2.10");
}

TEST_F (AlxEditorTest, TheHostOpensTheEditorThroughTheProcessor)
{
    // The processor creates the editor and records it as active.
    std::unique_ptr<juce::AudioProcessorEditor> editor (filter->createEditorIfNeeded());
    ASSERT_NE (dynamic_cast<AlxQuorvantineEditor*> (editor.get()), nullptr);
    EXPECT_EQ (filter->getActiveEditor(), editor.get());

    const auto image = paintToImage (*editor);
    EXPECT_EQ (image.getWidth(), editor->getWidth());

    // As a host's wrapper closes it.
    filter->editorBeingDeleted (editor.get());
    editor.reset();
    EXPECT_EQ (filter->getActiveEditor(), nullptr);
}
