/*
 * Tests the parameter controls (combo box, rotary knob, radio buttons and toggle) on lone
 * parameters and on the real processor's trigger and LFO-group parameters, inside an open editor
 * whose UI services record the menus they are asked to show. Each control is built by the
 * fixture's make helper, which attaches the parameter and gives the control its preferred size
 * before any check. Parameter changes reach the controls through posted messages, so a test calls
 * pumpMessages after a change before reading the control back. Sinks added to a parameter or a
 * domain record the message kinds posted, and each test removes its sinks before it ends.
 */
#include "core/AlxDiagnostics.h"
#include "modules/AlxLFOGroupModule.h"
#include "modules/AlxSynthDomains.h"
#include "modules/AlxTriggerModule.h"
#include "core/AlxModuleId.h"
#include "support/AlxGuiTestSupport.h"
#include "ui/AlxParamCombo.h"
#include "ui/AlxParamRadio.h"
#include "ui/AlxParamRotary.h"
#include "ui/AlxParamToggle.h"
#include "ui/AlxUiTestDomains.h"

#include <gtest/gtest.h>

using namespace alxtest;

namespace
{
/** Controls on lone parameters and on the real processor's parameters, in an open editor with
    recording services.
*/
class ParamControlTest : public OpenEditorTest
{
protected:
    // Builds a control of ControlType with the editor as its first constructor argument and any
    // extra arguments after it, attaches the parameter, then sizes it, so width and height checks
    // read the size the control asks for.
    template <typename ControlType, typename... Args>
    std::unique_ptr<ControlType> make (AlxParameter* parameter, Args... args)
    {
        auto control = std::make_unique<ControlType> (editor.get(), args...);
        control->attachParameter (parameter);
        // Sizing comes after attaching because the preferred size depends on the parameter: a lone
        // combo is 241 wide, while a combo whose parameter has an LFO partner is 240.
        control->setSize (control->getPreferredWidth(), control->getPreferredHeight());
        return control;
    }

    AlxTriggerModule& trigger() const
    {
        // Looks the trigger module up in the processor's module container on every call rather
        // than keeping a pointer.
        return *dynamic_cast<AlxTriggerModule*> (filter->getModuleContainer()->findModule (AlxModuleId::trigger));
    }

    /** The real parameter of program p at index i of the trigger. */
    AlxParameter* programParameter (int p, int i) const
    {
        // p indexes the trigger's per-program parameter sets and i the parameter within a set;
        // each program holds its own instances, which is what lets the program-switch test tell
        // two partners apart.
        return trigger().getProgramParameterSets()[(size_t) p]->getParameterByIndex (i);
    }

    // The recording services behind the editor, where modulation-button menus are queued and
    // answered.
    RecordingUiServices& services() const { return servicesOf (*editor); }

};

// Collects the combo box's item ids in list order, so a whole list can be compared in one check.
std::vector<int> itemIds (const juce::ComboBox& box)
{
    std::vector<int> ids;

    for (int i = 0; i < box.getNumItems(); ++i)
        ids.push_back (box.getItemId (i));

    return ids;
}
} // namespace

//==============================================================================
TEST_F (ParamControlTest, ComboListsTheValuesThenTheCommandsAndShowsTheName)
{
    // Three values and one command give ids 1 to 4 with the values first, so item index 1 is
    // "Second" and item index 3 is the command.
    auto p = loneParameter (AlxDomainKind::combo, { "First", "Second", "Third" }, { "Configure..." });
    auto combo = make<AlxParamCombo> (p.get());

    auto& box = combo->getComboBox();
    EXPECT_EQ (itemIds (box), (std::vector<int> { 1, 2, 3, 4 }));
    EXPECT_EQ (box.getItemText (1), "Second");
    EXPECT_EQ (box.getItemText (3), "Configure...");
    // The label shows the name in lower case, and the help text goes to the label's tooltip.
    EXPECT_EQ (combo->getLabel().getText(), "some name");
    EXPECT_EQ (combo->getLabel().getTooltip(), "Help for Some Name");
    // Item ids run one above value indexes, so the starting index 0 shows as id 1.
    EXPECT_EQ (box.getSelectedId(), 1);

    // Index 2 maps to id 3, and the box follows only once the posted change is delivered.
    p.set (2);
    pumpMessages();
    EXPECT_EQ (box.getSelectedId(), 3) << "the selection follows the parameter";
    EXPECT_EQ (box.getTooltip(), "about Third");

    EXPECT_EQ (combo->getWidth(), 241);
    EXPECT_EQ (combo->getHeight(), 19);
    EXPECT_EQ (combo->getSpacing(), -2);
    // A lone parameter has no LFO partner, so the modulation button stays hidden.
    EXPECT_FALSE (combo->getModulationButton().isVisible());
    EXPECT_EQ (combo->getIncreaseButton().getRight() + 1, 241) << "the preferred width ends one past the increase button";

    // Disabling the parameter disables the whole control once the message is delivered.
    p->setEnabled (false, true);
    pumpMessages();
    EXPECT_FALSE (combo->isEnabled());
}

TEST_F (ParamControlTest, ComboKeepsItsSelectionThroughARenameAndReselectsAfterANewList)
{
    auto p = loneParameter (AlxDomainKind::combo, { "one", "two", "three" });
    auto combo = make<AlxParamCombo> (p.get());
    p.set (2);
    pumpMessages();

    // A list change posted by the domain makes the combo rebuild its items and take the selection
    // from the parameter's value again, so index 2 gives id 3.
    p->getDomain()->postFromDomain (AlxMessageKind::domainListChanged);
    pumpMessages();
    EXPECT_EQ (combo->getComboBox().getSelectedId(), 3) << "the parameter's value found again";
    EXPECT_EQ (combo->getComboBox().getText(), "three");

    p.set (1);
    pumpMessages();
    // Renaming value 1 in place updates only that item's text; the selection stays on id 2 and the
    // shown text follows the new name.
    p->getDomain()->getValueAt (1)->setText ("deux", AlxMessageKind::valueTextsChanged + AlxChangeSource::domain, true);
    pumpMessages();
    EXPECT_EQ (combo->getComboBox().getItemText (1), "deux");
    EXPECT_EQ (combo->getComboBox().getSelectedId(), 2);
    EXPECT_EQ (combo->getComboBox().getText(), "deux");
}

TEST_F (ParamControlTest, PickingAnItemWritesFromTheUserInterfaceAndACommandLeavesTheValue)
{
    auto p = loneParameter (AlxDomainKind::combo, { "a", "b", "c" }, { "Configure..." });
    auto combo = make<AlxParamCombo> (p.get());
    // One sink on the parameter and one on its domain, to tell value writes apart from command
    // messages.
    RecordingSink parameterSink, domainSink;
    p->addSink (&parameterSink);
    p->getDomain()->addSink (&domainSink);

    // Id 3 is value index 2; the synchronous notification makes the combo write at once.
    combo->getComboBox().setSelectedId (3, juce::sendNotificationSync);
    pumpMessages();
    EXPECT_EQ (p->getValueIndex(), 2);
    ASSERT_FALSE (parameterSink.received.empty());
    EXPECT_EQ (parameterSink.received.back().kind, 0x0102);

    parameterSink.received.clear();
    // Id 4 lies past the three values, so it is the "Configure..." command: the parameter keeps
    // index 2 and nothing reaches its sink.
    combo->getComboBox().setSelectedId (4, juce::sendNotificationSync);
    pumpMessages();
    EXPECT_EQ (p->getValueIndex(), 2) << "a command changes no value";
    EXPECT_TRUE (parameterSink.received.empty());
    EXPECT_EQ (combo->getComboBox().getSelectedId(), 3) << "the box shows the current value again";
    // The command produces exactly one message on the domain, with the domain itself as sender.
    ASSERT_EQ (domainSink.received.size(), 1u);
    EXPECT_EQ (domainSink.received[0].kind, 0x0A06);
    EXPECT_EQ (domainSink.received[0].sender, static_cast<void*> (p->getDomain()));

    // The sinks were registered by address, so they are removed before they go out of scope.
    p->removeSink (&parameterSink);
    p->getDomain()->removeSink (&domainSink);
}

TEST_F (ParamControlTest, StepButtonsMoveOneValueAndStopAtTheEnds)
{
    auto p = loneParameter (AlxDomainKind::combo, { "a", "b", "c" });
    auto combo = make<AlxParamCombo> (p.get());
    RecordingSink sink;
    p->addSink (&sink);

    // At index 0 a decrease changes nothing; the two increases then go from 0 to 1 to 2, which is
    // id 3.
    combo->buttonClicked (&combo->getDecreaseButton());
    EXPECT_EQ (p->getValueIndex(), 0);

    combo->buttonClicked (&combo->getIncreaseButton());
    combo->buttonClicked (&combo->getIncreaseButton());
    EXPECT_EQ (p->getValueIndex(), 2);
    EXPECT_EQ (combo->getComboBox().getSelectedId(), 3);

    // At the last index, 2, a further increase changes nothing.
    combo->buttonClicked (&combo->getIncreaseButton());
    EXPECT_EQ (p->getValueIndex(), 2);

    pumpMessages();
    // Two messages, one per real step of the two increases; the clicks at either end added none.
    EXPECT_EQ (sink.kinds(), (std::vector<int> { 0x0102, 0x0102 })) << "nothing is posted at either end";
    p->removeSink (&sink);
}

TEST_F (ParamControlTest, AChoiceBeyondARebuiltListChangesNothingAndIsLogged)
{
    // Each case names a control class, the domain kind that makes the panel build that class, and
    // how a user picks value index 1 in it.
    struct Case
    {
        const char* className;
        int kind;
        std::function<void (AlxParamControl&)> choose;
    };

    const Case cases[] = {
        { "AlxParamCombo", AlxDomainKind::combo, [] (AlxParamControl& c) { dynamic_cast<AlxParamCombo&> (c).getComboBox().setSelectedId (2, juce::sendNotificationSync); } },
        { "AlxParamRotary", AlxDomainKind::rotary, [] (AlxParamControl& c) { dynamic_cast<AlxParamRotary&> (c).getKnob().setValue (1.0, juce::sendNotificationSync); } },
        { "AlxParamRadio", AlxDomainKind::radio, [] (AlxParamControl& c)
          { auto& r = dynamic_cast<AlxParamRadio&> (c); r.buttonClicked (r.getButtons()[1]); } },
        { "AlxParamToggle", AlxDomainKind::toggle, [] (AlxParamControl& c)
          { auto& t = dynamic_cast<AlxParamToggle&> (c); t.getButton()->setToggleState (true, juce::dontSendNotification); t.buttonClicked (t.getButton()); } },
    };

    for (const auto& c : cases)
    {
        auto p = loneParameter (c.kind, { "Off", "On" });
        // The panel picks the control class from the domain kind, and addParameterControl must
        // return a control for each case.
        AlxParamPanel panel (editor.get(), "p", {}, 300);
        auto* control = panel.addParameterControl (p.get());
        ASSERT_NE (control, nullptr) << c.className;

        // The list is rebuilt (emptied here) and the control has not heard of it yet.
        p->getDomain()->clearValues();
        // The log is captured only from here, so only what the choice writes is examined.
        AlxLogCapture log;
        // Each choice refers to value index 1 of a list that is now empty; the control logs its
        // overflowText line and the parameter is left with no value.
        c.choose (*control);

        EXPECT_TRUE (log.contains (AlxParamControl::overflowText (c.className))) << c.className << ": " << log.getLines().joinIntoString ("|");
        EXPECT_EQ (p->getValue(), nullptr) << c.className;
    }

    // Pins the exact text overflowText builds from a class name.
    EXPECT_EQ (AlxParamControl::overflowText ("AlxParamCombo"), "AlxParamCombo parameter index overflow - change message too old?");
}

//==============================================================================
TEST_F (ParamControlTest, OnlyOneWheelButtonIsOnAtATime)
{
    // Two controls on two trigger parameters of the real processor, which holds a single wheel
    // target.
    auto combo = make<AlxParamCombo> (trigger().getIntervalParameter());
    auto rotary = make<AlxParamRotary> (trigger().getVelocityParameter());

    // The button state is set before buttonClicked, as a user's click would have toggled it, since
    // the handler reads that state.
    combo->getWheelButton().setToggleState (true, juce::dontSendNotification);
    combo->buttonClicked (&combo->getWheelButton());
    pumpMessages();
    EXPECT_EQ (filter->getWheelTarget(), trigger().getIntervalParameter());
    EXPECT_TRUE (combo->getWheelButton().getToggleState());

    rotary->getWheelButton().setToggleState (true, juce::dontSendNotification);
    rotary->buttonClicked (&rotary->getWheelButton());
    pumpMessages();
    EXPECT_EQ (filter->getWheelTarget(), trigger().getVelocityParameter());
    EXPECT_TRUE (rotary->getWheelButton().getToggleState());
    // Handing the single wheel target to velocity must leave the combo's button off.
    EXPECT_FALSE (combo->getWheelButton().getToggleState()) << "switched off through the focus controller";

    rotary->getWheelButton().setToggleState (false, juce::dontSendNotification);
    rotary->buttonClicked (&rotary->getWheelButton());
    pumpMessages();
    // Turning off the only active wheel button leaves the processor with no wheel target.
    EXPECT_EQ (filter->getWheelTarget(), nullptr);

    // A reopened control shows the flag the parameter still carries.
    combo->buttonClicked (&combo->getWheelButton());
    combo->getWheelButton().setToggleState (true, juce::sendNotificationSync);
    pumpMessages();
    // A new control on the same parameter reads its wheel button state from the parameter's
    // isWheelTarget flag, whatever the steps before left that flag at.
    auto reopened = make<AlxParamCombo> (trigger().getIntervalParameter());
    EXPECT_EQ (reopened->getWheelButton().getToggleState(), trigger().getIntervalParameter()->isWheelTarget());
}

TEST_F (ParamControlTest, AnLfoPartnerDisablesTheHandControlsAndLightsTheModulationButton)
{
    auto* interval = trigger().getIntervalParameter();
    auto* velocity = trigger().getVelocityParameter();
    // Both trigger parameters have an LFO partner, which is why both modulation buttons are
    // visible.
    auto combo = make<AlxParamCombo> (interval);
    auto rotary = make<AlxParamRotary> (velocity);

    EXPECT_EQ (combo->getWidth(), 240) << "with a partner";
    EXPECT_EQ (rotary->getWidth(), 109);
    EXPECT_EQ (rotary->getHeight(), 44);
    EXPECT_TRUE (combo->getModulationButton().isVisible());
    EXPECT_TRUE (rotary->getModulationButton().isVisible());

    // The combo's hand controls are enabled exactly when not modulated, while the modulation
    // button itself stays enabled so the partner can be changed back.
    const auto expectModulated = [&] (bool modulated, const char* where)
    {
        EXPECT_EQ (combo->getModulationButton().getToggleState(), modulated) << where;
        EXPECT_EQ (combo->getComboBox().isEnabled(), ! modulated) << where;
        EXPECT_EQ (combo->getIncreaseButton().isEnabled(), ! modulated) << where;
        EXPECT_EQ (combo->getDecreaseButton().isEnabled(), ! modulated) << where;
        EXPECT_EQ (combo->getWheelButton().isEnabled(), ! modulated) << where;
        EXPECT_TRUE (combo->getModulationButton().isEnabled()) << where;
    };

    expectModulated (false, "partner at None");

    auto* modStep = interval->getModulationParameter();
    ASSERT_NE (modStep, nullptr);
    // Setting the partner to value index 1, away from index 0, lights the modulation button and
    // disables the hand controls.
    modStep->setValue (modStep->getDomain()->getValueAt (1), AlxChangeSource::host, false, true);
    pumpMessages();
    expectModulated (true, "partner at LFO1");

    auto* modVelocity = velocity->getModulationParameter();
    // Index 2 on the velocity partner does the same for the knob, the value box and the wheel
    // button.
    modVelocity->setValue (modVelocity->getDomain()->getValueAt (2), AlxChangeSource::host, false, true);
    pumpMessages();
    EXPECT_TRUE (rotary->getModulationButton().getToggleState());
    EXPECT_FALSE (rotary->getKnob().isEnabled());
    EXPECT_FALSE (rotary->getValueBox().isEnabled());
    EXPECT_FALSE (rotary->getWheelButton().isEnabled());
}

TEST_F (ParamControlTest, ModulationStateFollowsTheCurrentProgramsPartner)
{
    auto combo = make<AlxParamCombo> (trigger().getIntervalParameter());
    // Index of the interval's modulation partner within each program's parameter set.
    const int modIndex = AlxTriggerModule::intervalModulationParameter;
    auto* modStep0 = programParameter (0, modIndex);
    auto* modStep1 = programParameter (1, modIndex);
    // Each program must hold its own partner instance for the switch below to mean anything.
    ASSERT_NE (modStep0, modStep1);

    // Program 0's partner is turned on and program 1's off, so switching programs shows a change.
    filter->setCurrentProgram (0);
    modStep0->setValue (modStep0->getDomain()->getValueAt (1), AlxChangeSource::host, false, true);
    modStep1->setValue (modStep1->getDomain()->getValueAt (0), AlxChangeSource::host, false, true);
    pumpMessages();
    EXPECT_TRUE (combo->getModulationButton().getToggleState());

    // Switching the program moves the combo's registration to program 1's partner, at index 0, so
    // the button goes off and the box is usable again.
    filter->setCurrentProgram (1);
    pumpMessages();
    EXPECT_EQ (combo->getModulationParameter(), modStep1) << "the registration moved to the current program's partner";
    EXPECT_FALSE (combo->getModulationButton().getToggleState());
    EXPECT_TRUE (combo->getComboBox().isEnabled());

    // The current program's partner is heard (host automation of its "Mod-" parameter).
    modStep1->setValue (modStep1->getDomain()->getValueAt (2), AlxChangeSource::host, false, true);
    pumpMessages();
    EXPECT_TRUE (combo->getModulationButton().getToggleState());

    // ... and the old one no longer is.
    modStep0->setValue (modStep0->getDomain()->getValueAt (0), AlxChangeSource::host, false, true);
    modStep1->setValue (modStep1->getDomain()->getValueAt (0), AlxChangeSource::host, false, true);
    pumpMessages();
    modStep0->setValue (modStep0->getDomain()->getValueAt (1), AlxChangeSource::host, false, true);
    pumpMessages();
    EXPECT_FALSE (combo->getModulationButton().getToggleState());

    // The menu shows and writes the current program's partner only.
    combo->buttonClicked (&combo->getModulationButton());
    ASSERT_EQ (services().menus.size(), 1u);
    const auto items = menuItems (services().menus[0].menu);
    ASSERT_EQ (items.size(), 3u);
    EXPECT_EQ (items[0].text, "None");
    EXPECT_TRUE (items[0].ticked);
    EXPECT_EQ (items[2].text, "LFO2");
    EXPECT_EQ (items[2].id, 3);

    // Id 3 is value index 2, written to program 1's partner only.
    ASSERT_TRUE (services().answerMenu (3));
    EXPECT_EQ (modStep1->getValueIndex(), 2);
    EXPECT_EQ (modStep0->getValueIndex(), 1) << "another program's partner is left alone";
    EXPECT_TRUE (combo->getModulationButton().getToggleState());
}

TEST_F (ParamControlTest, AMenuAnsweredAfterItsControlIsGoneDoesNothing)
{
    // The partner's index before any menu, to show that neither answer below writes to it.
    auto* velocity = trigger().getVelocityParameter();
    auto* partner = velocity->getModulationParameter();
    const int before = partner->getValueIndex();

    auto rotary = make<AlxParamRotary> (velocity);
    rotary->buttonClicked (&rotary->getModulationButton());
    ASSERT_EQ (services().menus.size(), 1u);

    // Destroying the control clears the pending menu's target, so the later answer has nothing to
    // write to, though answerMenu still reports that it answered.
    rotary.reset();
    EXPECT_EQ (services().menus[0].target, nullptr);
    EXPECT_TRUE (services().answerMenu (2));
    EXPECT_EQ (partner->getValueIndex(), before);

    // Dismissed menus change nothing either.
    auto again = make<AlxParamRotary> (velocity);
    again->buttonClicked (&again->getModulationButton());
    // Answer 0 stands for a dismissed menu: no item is chosen and nothing is written.
    EXPECT_TRUE (services().answerMenu (0));
    EXPECT_EQ (partner->getValueIndex(), before);
}

//==============================================================================
TEST_F (ParamControlTest, KnobRangeAndDragSensitivityFollowTheValueCount)
{
    struct Case
    {
        int n, sensitivity;
    };

    // The cases fit a drag sensitivity equal to the larger of 50 and n - 1: 161 gives 160, 21 and
    // 51 give 50, and 52 gives 51.
    for (const auto& c : { Case { 161, 160 }, Case { 21, 50 }, Case { 51, 50 }, Case { 52, 51 } })
    {
        // A CountDomain with n values gives the knob a range of 0 to n - 1 in steps of 1.
        LoneParameter p (std::make_unique<CountDomain> (AlxDomainKind::rotary, c.n));
        auto rotary = make<AlxParamRotary> (p.get());

        EXPECT_EQ (rotary->getKnob().getMinimum(), 0.0) << c.n;
        EXPECT_EQ (rotary->getKnob().getMaximum(), (double) (c.n - 1)) << c.n;
        EXPECT_EQ (rotary->getKnob().getInterval(), 1.0) << c.n;
        EXPECT_EQ (rotary->getKnob().getMouseDragSensitivity(), c.sensitivity) << c.n;
        EXPECT_EQ (rotary->getWidth(), 91) << c.n;
        EXPECT_EQ (rotary->getHeight(), 44) << c.n;
    }
}

TEST_F (ParamControlTest, AKnobDragIsAGestureAndRefreshLeavesADraggedKnobAlone)
{
    LoneParameter p (std::make_unique<CountDomain> (AlxDomainKind::rotary, 101), "Level");
    auto rotary = make<AlxParamRotary> (p.get());
    // The label lower-cases the given name "Level".
    EXPECT_EQ (rotary->getLabel().getText(), "level");
    EXPECT_EQ (rotary->getValueBox().getText(), "0");

    RecordingSink sink;
    p->addSink (&sink);

    // Starting a drag opens a gesture on the parameter before the knob moves.
    rotary->sliderDragStarted (&rotary->getKnob());
    EXPECT_TRUE (p->isGestureActive());
    rotary->getKnob().setValue (40.0, juce::sendNotificationSync);
    EXPECT_EQ (p->getValueIndex(), 40);

    // During the drag an outside change updates the value box but leaves the knob where the user
    // holds it.
    p.set (70); // the host moves it meanwhile
    pumpMessages();
    EXPECT_EQ (rotary->getKnob().getValue(), 40.0) << "not moved under the user's drag";
    EXPECT_EQ (rotary->getValueBox().getText(), "70");

    rotary->sliderDragEnded (&rotary->getKnob());
    EXPECT_FALSE (p->isGestureActive());
    pumpMessages();

    // Keeps only the messages whose event part matches the filter, one from the drag's start and
    // one from its end.
    std::vector<int> gestures;

    for (const auto& r : sink.received)
        if (AlxMessageKind::event (r.kind) == 0x04)
            gestures.push_back (r.kind);

    EXPECT_EQ (gestures, (std::vector<int> { 0x0405, 0x0405 }));

    // With the drag over, outside changes move the knob again.
    p.set (10);
    pumpMessages();
    EXPECT_EQ (rotary->getKnob().getValue(), 10.0);

    // A control destroyed in the middle of a drag ends the gesture.
    rotary->sliderDragStarted (&rotary->getKnob());
    EXPECT_TRUE (p->isGestureActive());
    // Destroying the control mid-drag must close the gesture it opened.
    rotary.reset();
    EXPECT_FALSE (p->isGestureActive());

    p->removeSink (&sink);
}

TEST_F (ParamControlTest, AKnobShowsTheHostsChangeOnceTheMouseReleasesIt)
{
    LoneParameter p (std::make_unique<CountDomain> (AlxDomainKind::rotary, 101), "Level");
    auto rotary = make<AlxParamRotary> (p.get());
    auto& knob = rotary->getKnob();
    // 101 values give a sensitivity of 100, so one pixel of drag moves one value.
    ASSERT_EQ (knob.getMouseDragSensitivity(), 100) << "one value per pixel";

    // A real drag of the knob: 30 pixels up from the first value.
    const auto mouseAt = [&knob] (float y)
    {
        // Builds a left-button mouse event at x 18 and the given y, with the mouse-down position
        // at y 40, aimed at the knob.
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 18.0f, y },
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &knob, &knob, now, { 18.0f, 40.0f }, now, 1, false);
    };

    // Down at y 40 and drag to y 10 is 30 pixels up, so index 0 becomes 30.
    knob.mouseDown (mouseAt (40.0f));
    knob.mouseDrag (mouseAt (10.0f));
    ASSERT_TRUE (rotary->isDragging());
    EXPECT_EQ (p->getValueIndex(), 30);

    p.set (91); // the host moves it meanwhile
    pumpMessages();
    EXPECT_EQ (knob.getValue(), 30.0) << "not moved under the user's drag";
    EXPECT_EQ (rotary->getValueBox().getText(), "91");

    // On release the knob takes the value the host set during the drag, 91, and does not write it
    // back.
    knob.mouseUp (mouseAt (10.0f));
    EXPECT_FALSE (rotary->isDragging());
    EXPECT_FALSE (p->isGestureActive());
    EXPECT_EQ (knob.getValue(), 91.0) << "the knob shows what the value box shows";
    EXPECT_EQ (rotary->getValueBox().getText(), "91");
    EXPECT_EQ (p->getValueIndex(), 91) << "and the release wrote nothing back";
}

TEST_F (ParamControlTest, ValueBoxAcceptsOnlyTextThatStartsWithANumber)
{
    // A local container and synth domain set supply the percentage and gain domains without the
    // processor.
    AlxModuleContainer container;
    AlxSynthDomainSet synthDomains;
    LoneParameter percentage (container.getGeneralDomainSet()->getDomain (AlxGeneralDomainSet::percentage), "Amount");
    LoneParameter gain (synthDomains.getGainDomain(), "Gain");

    struct Case
    {
        LoneParameter* p;
        int start;
        const char* typed;
        const char* shown;
    };

    // Text that does not start with a number, and "101" as a percentage, leave the starting
    // value's text; accepted text is shown in the domain's own format, so "+12" becomes "12 %" and
    // "-.5" becomes "-0.5 dB".
    const Case cases[] = {
        { &percentage, 30, "50", "50 %" },
        { &percentage, 30, "abc", "30 %" },
        { &percentage, 30, "  7 %", "7 %" },
        { &percentage, 30, "+12", "12 %" },
        { &percentage, 30, "0", "0 %" },
        { &percentage, 30, "101", "30 %" },
        { &percentage, 30, "", "30 %" },
        { &gain, 40, "0", "0.0 dB" },
        { &gain, 40, "-38", "-38.0 dB" },
        { &gain, 40, " -1.5 dB", "-1.5 dB" },
        { &gain, 40, "abc", "-18.5 dB" },
        { &gain, 40, "-oo", "-18.5 dB" },
        { &gain, 40, "-", "-18.5 dB" },
        { &gain, 40, "-.5", "-0.5 dB" },
    };

    for (const auto& c : cases)
    {
        // Both parameters are shared across cases, so each case first resets its parameter to the
        // start index.
        c.p->set (c.start);
        auto rotary = make<AlxParamRotary> (c.p->get());

        // The synchronous notification makes the value box parse the text at once.
        rotary->getValueBox().setText (c.typed, juce::sendNotificationSync);
        EXPECT_EQ (rotary->getValueBox().getText(), c.shown) << "typed '" << c.typed << "'";
        // The parameter's value text must match the box, so a rejected entry left the value as it
        // was.
        EXPECT_EQ ((*c.p)->getValue()->getText(), c.shown) << "typed '" << c.typed << "'";
    }

    // Leading spaces, then an optional sign, then a digit or a point followed by a digit count as
    // a number; a sign followed by a space, a lone point or sign, "-oo" and empty text do not.
    for (const auto& [text, starts] : std::vector<std::pair<const char*, bool>> {
             { "1", true }, { " 2", true }, { "-3 dB", true }, { "+.5", true }, { ".5", true },
             { "-oo dB", false }, { "abc", false }, { "", false }, { "- 3", false }, { ".", false }, { "+", false } })
        EXPECT_EQ (AlxParamRotary::startsWithNumber (text), starts) << text;

    pumpMessages();
}

//==============================================================================
TEST_F (ParamControlTest, RadioButtonsOneOnAndAClickSetsItsValue)
{
    // The LFO group module holds the selected-LFO parameter, whose two values give one radio
    // button each.
    auto* lfoGroup = dynamic_cast<AlxLFOGroupModule*> (filter->getModuleContainer()->findModule (AlxModuleId::lfoGroup));
    ASSERT_NE (lfoGroup, nullptr);
    auto* selected = lfoGroup->getSelectedLfoParameter();

    auto radio = make<AlxParamRadio> (selected);
    ASSERT_EQ (radio->getButtons().size(), 2u);
    EXPECT_EQ (radio->getWidth(), 38);
    EXPECT_EQ (radio->getHeight(), 38);
    // Unlike the combo and knob labels, the radio label keeps the short name's case.
    EXPECT_EQ (radio->getLabel()->getText(), selected->getShortName()) << "not lower-cased";
    // The buttons are 19 by 19 and side by side, the second at x 19, which makes the control 38
    // wide.
    EXPECT_EQ (radio->getButtons()[1]->getBounds(), juce::Rectangle<int> (19, 0, 19, 19));

    const auto onButtons = [&]
    {
        std::vector<bool> on;

        for (auto* b : radio->getButtons())
            on.push_back (b->getToggleState());

        return on;
    };

    EXPECT_EQ (onButtons(), (std::vector<bool> { true, false }));

    // A click on button 1 writes value index 1 and moves the single lit button.
    radio->buttonClicked (radio->getButtons()[1]);
    EXPECT_EQ (selected->getValueIndex(), 1);
    EXPECT_EQ (onButtons(), (std::vector<bool> { false, true }));

    // An outside write moves the lit button back once it is delivered.
    selected->setValue (selected->getDomain()->getValueAt (0), AlxChangeSource::host, false, true);
    pumpMessages();
    EXPECT_EQ (onButtons(), (std::vector<bool> { true, false }));
}

TEST_F (ParamControlTest, ToggleIsOnExactlyForValueOne)
{
    AlxModuleContainer container;
    // The onOff domain from the general domain set, with index 1 as on.
    LoneParameter p (container.getGeneralDomainSet()->getDomain (AlxGeneralDomainSet::onOff), "Hold Keys");
    auto toggle = make<AlxParamToggle> (p.get());

    ASSERT_NE (toggle->getButton(), nullptr);
    // The button text is the lower-cased name.
    EXPECT_EQ (toggle->getButton()->getButtonText(), "hold keys");
    EXPECT_FALSE (toggle->getButton()->getToggleState());

    p.set (1);
    pumpMessages();
    EXPECT_TRUE (toggle->getButton()->getToggleState());

    // buttonClicked writes the button's current state: off gives index 0, on gives index 1.
    toggle->getButton()->setToggleState (false, juce::dontSendNotification);
    toggle->buttonClicked (toggle->getButton());
    EXPECT_EQ (p->getValueIndex(), 0);

    toggle->getButton()->setToggleState (true, juce::dontSendNotification);
    toggle->buttonClicked (toggle->getButton());
    EXPECT_EQ (p->getValueIndex(), 1);
    pumpMessages();
}
