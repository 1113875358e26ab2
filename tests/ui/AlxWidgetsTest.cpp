/*
 * Tests the small widgets and resource helpers of the UI. They cover the blinking and background
 * colour of AlxDrawableButton, the font of AlxLabel and focus of AlxComboBox, wheel forwarding in
 * AlxSlider, the cache of named drawables, the SVG page cache over an embedded archive, archive
 * lookup by name and the filter's single wheel target. Tests that depend on colours or fonts
 * install a look and feel as the framework default for their scope, and the wheel-target test
 * reads the target only after pumping messages.
 */
#include "modules/AlxTriggerModule.h"
#include "core/AlxModuleId.h"
#include "support/AlxGuiTestSupport.h"
#include "core/AlxFocusController.h"
#include "ui/AlxLookAndFeel.h"
#include "ui/AlxUiResources.h"
#include "ui/AlxWidgets.h"

#include "AlxTestArchives.h"

#include <gtest/gtest.h>

using alxtest::pumpMessages;

namespace
{
/** Installs a look and feel as the framework default for the scope of a test. */
struct ScopedDefaultLookAndFeel
{
    // Sets the given look and feel as the default and clears it on destruction. The look and feel
    // must outlive this object, and no later test is left with it.
    explicit ScopedDefaultLookAndFeel (juce::LookAndFeel& lf) { juce::LookAndFeel::setDefaultLookAndFeel (&lf); }
    ~ScopedDefaultLookAndFeel() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
};

/** Records the wheel events that reach it. */
struct WheelRecorder : public juce::Component
{
    // Keeps the vertical delta of each wheel event in order, so a test can compare the whole list.
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel) override { deltas.push_back (wheel.deltaY); }
    std::vector<float> deltas;
};

/** A holder that reports its deletion. */
struct CountedHolder : public AlxCachedDrawable
{
    // Holds a reference to the caller's counter, which must outlive the holder. Each destruction
    // adds one, so the test sees how many holders the cache deleted.
    explicit CountedHolder (int& deletionsToUse) : deletions (deletionsToUse) {}
    ~CountedHolder() override { ++deletions; }
    int& deletions;
};
} // namespace

//==============================================================================
TEST (AlxDrawableButton, BlinkStartsOffTurnsOnAfterOnePeriodAndStopsOff)
{
    AlxDrawableButton button ("b");
    EXPECT_FALSE (button.isBlinking());

    button.setBlinking (true, 500);
    EXPECT_TRUE (button.isBlinking());
    EXPECT_FALSE (button.getToggleState());

    // timerCallback is called directly, so the test steps through the blink phases without a
    // running timer.
    button.timerCallback();
    EXPECT_TRUE (button.getToggleState()) << "the first tick switches it on";
    button.timerCallback();
    EXPECT_FALSE (button.getToggleState());
    button.timerCallback();
    EXPECT_TRUE (button.getToggleState());

    button.setBlinking (true, 100); // a running blink carries on in its phase
    EXPECT_TRUE (button.getToggleState());

    button.setBlinking (false, 0);
    EXPECT_FALSE (button.isBlinking());
    EXPECT_FALSE (button.getToggleState()) << "stopping leaves it off";

    button.setToggleState (true, juce::dontSendNotification);
    button.setBlinking (false, 0); // not blinking: nothing changes
    EXPECT_TRUE (button.getToggleState());

    // The toggle is on here, yet a new blink starts again in the off phase, so the first tick
    // turns it on.
    button.setBlinking (true, 500); // a new blink begins with the off phase again
    button.timerCallback();
    EXPECT_TRUE (button.getToggleState());
}

TEST (AlxDrawableButton, BackgroundIsTheButtonColourFoundAtConstruction)
{
    AlxQuorvantineLookAndFeel lf;
    // The colour is set before the button exists, since the button reads it when constructed; both
    // its off and on backgrounds take it.
    lf.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff102030));
    ScopedDefaultLookAndFeel installed (lf);

    AlxDrawableButton button ("b");
    EXPECT_EQ (button.findColour (juce::DrawableButton::backgroundColourId), juce::Colour (0xff102030));
    EXPECT_EQ (button.findColour (juce::DrawableButton::backgroundOnColourId), juce::Colour (0xff102030));
    EXPECT_EQ (button.getStyle(), juce::DrawableButton::ImageOnButtonBackground);
}

TEST (AlxWidgets, LabelTakesTheMenuFontAndComboWantsFocus)
{
    AlxQuorvantineLookAndFeel lf;
    ScopedDefaultLookAndFeel installed (lf);

    AlxLabel label ("name", "text");
    EXPECT_EQ (label.getFont(), lf.getPopupMenuFont());
    EXPECT_EQ (label.getText(), "text");

    AlxComboBox combo ("combo");
    EXPECT_TRUE (combo.getWantsKeyboardFocus());
}

TEST (AlxSlider, WheelGoesToTheParentAndLeavesTheSliderAlone)
{
    WheelRecorder parent;
    AlxSlider slider ("knob");
    slider.setRange (0.0, 100.0, 1.0);
    slider.setValue (40.0, juce::dontSendNotification);
    parent.addAndMakeVisible (slider);
    parent.setBounds (0, 0, 100, 100);
    slider.setBounds (10, 10, 40, 40);

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    // The event goes to the slider directly. The parent must record the same 0.5 delta while the
    // slider's value stays at 40.
    slider.mouseWheelMove (alxtest::mouseEventOver (slider), wheel);

    EXPECT_EQ (parent.deltas, std::vector<float> { 0.5f });
    EXPECT_EQ (slider.getValue(), 40.0);
}

//==============================================================================
TEST (AlxCachedDrawables, ASecondHolderUnderAKnownNameIsDeletedAndTheFirstStays)
{
    int deletions = 0;
    AlxCachedDrawables cache;

    // The second add under the same name deletes the holder it was given and returns the first
    // one, so exactly one deletion is counted.
    auto* first = cache.add ("quorvantine/help1.svg", std::make_unique<CountedHolder> (deletions));
    auto* again = cache.add ("quorvantine/help1.svg", std::make_unique<CountedHolder> (deletions));

    EXPECT_EQ (again, first);
    EXPECT_EQ (deletions, 1);
    EXPECT_EQ (cache.size(), 1);
    EXPECT_EQ (cache.find ("quorvantine/help1.svg"), first);
    EXPECT_EQ (cache.find ("quorvantine/HELP1.svg"), nullptr) << "names compare exactly";
    // A null holder is not stored, and add returns null for it.
    EXPECT_EQ (cache.add ("nothing", nullptr), nullptr);
    EXPECT_EQ (cache.find ("nothing"), nullptr);

    // A name with non-ASCII UTF-8 characters is stored and found like any other.
    cache.add (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9t\xc3\xa9")), std::make_unique<CountedHolder> (deletions));
    EXPECT_NE (cache.find (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9t\xc3\xa9"))), nullptr);

    cache.clear();
    // clear deletes the two stored holders; with the duplicate deleted earlier, that makes 3.
    EXPECT_EQ (deletions, 3);
    EXPECT_EQ (cache.size(), 0);
    EXPECT_EQ (cache.find ("quorvantine/help1.svg"), nullptr);
}

TEST (AlxCachedSVG, APageIsParsedOnceAndAMissingOneIsTriedAgainEachTime)
{
    const auto archive = AlxTestArchives::testarchive();

    AlxCachedSVG page (archive, "lfo.svg");
    // The first getDrawable call parses the page, and the second returns the same pointer.
    const auto first = page.getDrawable();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (page.getDrawable(), first) << "kept, shared by pointer";

    // A missing entry, one that fails to parse and an empty name all give null on every call. The
    // base getDrawable shows that nothing was kept, so each later call tries again.
    for (const char* entry : { "missing.svg", "broken.svg", "" })
    {
        AlxCachedSVG missing (archive, entry);
        EXPECT_EQ (missing.getDrawable(), nullptr) << entry;
        EXPECT_EQ (missing.getDrawable(), nullptr) << entry;
        EXPECT_EQ (missing.AlxCachedDrawable::getDrawable(), nullptr) << "nothing broken stored: " << entry;
    }

    AlxCachedSVG noArchive (AlxEmbeddedArchive(), "lfo.svg");
    EXPECT_EQ (noArchive.getDrawable(), nullptr);

    AlxCachedSVG held (archive, "lfo.svg");
    // Once setLoadable is given false, getDrawable returns null even for an entry that loads;
    // setting it back to true loads it.
    held.setLoadable (false);
    EXPECT_EQ (held.getDrawable(), nullptr);
    held.setLoadable (true);
    EXPECT_NE (held.getDrawable(), nullptr);
}

TEST (AlxUiResources, ArchivesAreFoundByTheirBuildNamesAndAMissingOneIsEmpty)
{
    // Archives are looked up by their build names. An unknown name gives an empty archive, and
    // loading a drawable from it, or loading an unknown icon, gives null.
    EXPECT_FALSE (AlxUiResources::findArchive ("soundbank").isEmpty());
    EXPECT_TRUE (AlxUiResources::findArchive ("no-such-archive").isEmpty());
    EXPECT_EQ (AlxUiResources::loadDrawable ("no-such-archive", "x.svg"), nullptr);
    EXPECT_EQ (AlxUiResources::loadIcon ("no-such-icon.svg"), nullptr);
}

//==============================================================================
TEST (AlxFocusController, TheWheelTargetIsTheParameterSwitchedOnLast)
{
    auto filter = alxtest::makeQuorvantineFilter();
    auto* trigger = dynamic_cast<AlxTriggerModule*> (filter->getModuleContainer()->findModule (AlxModuleId::trigger));
    ASSERT_NE (trigger, nullptr);

    auto* interval = trigger->getIntervalParameter();
    auto* velocity = trigger->getVelocityParameter();

    // Each switch is checked only after pumpMessages, once the messages it caused have been
    // delivered to the filter.
    interval->setWheelTarget (true);
    pumpMessages();
    EXPECT_EQ (filter->getWheelTarget(), interval);

    velocity->setWheelTarget (true);
    pumpMessages();
    EXPECT_EQ (filter->getWheelTarget(), velocity);
    EXPECT_FALSE (interval->isWheelTarget()) << "the previous target is switched off";
    EXPECT_TRUE (velocity->isWheelTarget());

    interval->setWheelTarget (false); // not the target: nothing changes
    pumpMessages();
    EXPECT_EQ (filter->getWheelTarget(), velocity);

    velocity->setWheelTarget (false);
    pumpMessages();
    EXPECT_EQ (filter->getWheelTarget(), nullptr);

    // A controller of its own, not the filter's, so only the message below could set its target.
    AlxFocusController controller;
    controller.messageReceived (interval, AlxMessageKind::valueChanged + 2, 0);
    EXPECT_EQ (controller.getTarget(), nullptr) << "other kinds are ignored";
}
