/*
 * Tests for the help panel and the help module it attaches to: building web addresses, page tabs
 * and links, folding and unfolding the editor, drawing while folded, command handling and
 * attachment across editors. Each test opens an editor through the fixture and gets the panel from
 * the editor's help slot and the module from the processor's module container. Commands are posted
 * to the module's command parameter and only take effect once pending messages are pumped.
 * Addresses the panel opens are collected in services().urls and checked there.
 */
#include "core/AlxModuleId.h"
#include "plugin/AlxHelpModule.h"
#include "support/AlxGuiTestSupport.h"
#include "ui/AlxHelpPanel.h"

#include <gtest/gtest.h>

using namespace alxtest;
using Editor = AlxQuorvantineEditor;

namespace
{
// Every address built from the fixture editor's panel starts with this prefix, as the first test
// checks through getBaseUrl.
constexpr const char* base = "https://www.orbelin.example/quorvantine";

class HelpTest : public OpenEditorTest
{
protected:
    void SetUp() override
    {
        OpenEditorTest::SetUp();
        // dynamic_cast gives null if the slot holds some other panel type; the assertions below
        // then end SetUp, so no test body dereferences a null panel or module.
        panel = dynamic_cast<AlxHelpPanel*> (editor->getPanel (Editor::helpSlot));
        module = dynamic_cast<AlxHelpModule*> (filter->getModuleContainer()->findModule (AlxModuleId::help));
        ASSERT_NE (panel, nullptr);
        ASSERT_NE (module, nullptr);
    }


    /** The module panels' sizes in the slots that have no panel of their own yet, so that the
        editor has its full natural size.
    */
    void fillModuleSlotsWithStandIns()
    {
        const std::pair<int, juce::Point<int>> sizes[] = { { Editor::midiSlot, { 305, 107 } }, { Editor::triggerSlot, { 305, 119 } },
                                                           { Editor::grooveSlot, { 305, 123 } }, { Editor::arpSlot, { 305, 88 } },
                                                           { Editor::lfoSlot, { 345, 360 } }, { Editor::synthSlot, { 345, 77 } } };

        for (const auto& [slot, size] : sizes)
            if (editor->getPanel (slot) == nullptr)
                editor->setPanel (slot, std::make_unique<AlxPanel> (editor.get(), "standIn", nullptr, size.x, size.y));

        // Must follow the filling, or the editor keeps the size it had with empty slots.
        editor->fitToNaturalSize();
    }

    /** The texts of the panel's buttons, with "*" after those toggled on. */
    juce::StringArray buttonTexts() const
    {
        juce::StringArray texts;

        for (auto& button : panel->getTabButtons())
            texts.add (button->getButtonText() + (button->getToggleState() ? "*" : ""));

        return texts;
    }

    // The default of -99 is neither a page nor the -1 used for "no page", so a missing property
    // fails any comparison with a real page.
    int rememberedPage() const { return module->getProperties()->getIntValue (AlxHelpModule::currentPageProperty, -99); }

    void postCommand (int kind)
    {
        module->getCommandParameter()->postMessage (kind);
        // The posted command only reaches the module through the message loop, so the checks after
        // this call would otherwise see the old state.
        pumpMessages();
    }

    AlxHelpPanel* panel = nullptr;
    AlxHelpModule* module = nullptr;
};
} // namespace

//==============================================================================
TEST_F (HelpTest, BuildsWebAddressesFromBaseVersionAndPath)
{
    EXPECT_EQ (panel->getBaseUrl(), base);
    // The version segment is "v" followed by two two-digit fields; setVersion (12, 3, ...) below
    // gives "v1203", the 3 padded to "03", and its third argument does not appear.
    EXPECT_EQ (panel->getVersionSegment(), "v0109");

    struct Case
    {
        const char* path;
        bool withVersion;
        const char* expected;
    };

    const Case cases[] = {
        { "manual", true, "https://www.orbelin.example/quorvantine/v0109/manual" },
        { "", true, "https://www.orbelin.example/quorvantine/v0109/" },
        { "license", false, "https://www.orbelin.example/quorvantine/license" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (panel->buildUrl (c.path, c.withVersion), c.expected) << c.path;

    // A panel with no editor and no version: with no segment, withVersion has no effect on the
    // address.
    AlxHelpPanel bare (nullptr);
    bare.setBaseUrl ("B");
    EXPECT_EQ (bare.buildUrl ("license", true), "B/license") << "no version segment";
    bare.setVersion (12, 3, "ignored");
    EXPECT_EQ (bare.buildUrl ("license", true), "B/v1203/license");
}

TEST_F (HelpTest, TheWebCommandsAndTheAboutLinkOpenTheirAddresses)
{
    postCommand (AlxMessageKind::openProductHome);
    postCommand (AlxMessageKind::openOnlineManual);
    postCommand (AlxMessageKind::openLatestUpdates);

    // One address per posted command, in posting order; the home address is the empty-path case,
    // ending in "/".
    const juce::StringArray expected { juce::String (base) + "/v0109/", juce::String (base) + "/v0109/manual",
                                       juce::String (base) + "/v0109/updates/?version=1.9.20220726.1" };
    EXPECT_EQ (services().urls, expected);

    // The About page's "here" opens its stored address as it is.
    panel->showPage (0);
    // Link targets are stored when the page is built, so the target at index 2 is the About page's
    // "here" link.
    ASSERT_EQ (panel->getLinkTargets()[2], juce::String (base) + "/v0109/license");
    services().urls.clear();
    // Changing the base after the page was built must not change the address the link opens.
    panel->setBaseUrl ("changed since");
    panel->buttonClicked (panel->getTabButtons()[2].get());
    EXPECT_EQ (services().urls, juce::StringArray (juce::String (base) + "/v0109/license"));
}

TEST_F (HelpTest, EachPageHasItsTabsAndLinks)
{
    struct Case
    {
        int page;
        int numNames;
        juce::StringArray texts;
    };

    // With four names, page 0 is About, pages 1 to 3 get the tabs "1" to "3" and Help stays
    // toggled with the current one; page 9 keeps the tabs but toggles none, and pages 10 and -1
    // show no buttons; with two names there is only one help page and no numbered tabs.
    const Case cases[] = {
        { 0, 4, { "About*", "Help", "here" } },
        { 1, 4, { "About", "Help*", "1*", "2", "3" } },
        { 2, 4, { "About", "Help", "1", "2*", "3" } },
        { 9, 4, { "About", "Help", "1", "2", "3" } },
        { 10, 4, {} },
        { -1, 4, {} },
        { 1, 2, { "About", "Help*" } },
    };

    const auto allNames = juce::StringArray { "a", "b", "c", "d" };

    for (const auto& c : cases)
    {
        juce::StringArray names;

        for (int i = 0; i < c.numNames; ++i)
            names.add (allNames[i]);

        panel->setPageNames (names);
        panel->showPage (c.page);
        EXPECT_EQ (buttonTexts(), c.texts) << "page " << c.page << " of " << c.numNames;
        // Even an out-of-range page becomes the current page and is stored in the module's
        // properties.
        EXPECT_EQ (panel->getCurrentPage(), c.page);
        EXPECT_EQ (rememberedPage(), c.page);
    }

    panel->setPageNames (allNames);
    panel->showPage (1);
    // About and Help are 40 wide with 5 between them (35 to 75, 80 to 120); the numbered tabs are
    // 20 wide and abut at 125, 145 and 165.
    const std::vector<juce::Rectangle<int>> bounds { { 35, 5, 40, 15 }, { 80, 5, 40, 15 }, { 125, 5, 20, 15 }, { 145, 5, 20, 15 }, { 165, 5, 20, 15 } };

    for (size_t i = 0; i < bounds.size(); ++i)
        EXPECT_EQ (panel->getTabButtons()[i]->getBounds(), bounds[i]) << i;

    // getTabPages maps each button to its page, so Help and "1" both lead to page 1.
    EXPECT_EQ (panel->getTabPages(), (std::vector<int> { 0, 1, 1, 2, 3 }));

    panel->showPage (0);
    // On the About page the third button is the "here" link placed in the text, not a tab, so it
    // maps to page -1.
    EXPECT_EQ (panel->getTabButtons()[2]->getBounds(), juce::Rectangle<int> (109, 135, 21, 13));
    EXPECT_EQ (panel->getTabPages()[2], -1);

    // The online guide link, only when the module asks for it.
    module->setOnlineHelpShown (true);
    // The guide link is added after the tabs, so its target is at index 5.
    panel->showPage (2);
    EXPECT_EQ (buttonTexts().joinIntoString ("|"), "About|Help|1|2*|3|See online user guide for more information...");
    EXPECT_EQ (panel->getLinkTargets()[5], juce::String (base) + "/v0109/manual");
}

TEST_F (HelpTest, ATabClickedRebuildsTheTabsFromInsideItsOwnClick)
{
    panel->showPage (0);

    // The click runs through the button's own code, which goes on after the panel deleted it.
    panel->getTabButtons()[1]->triggerClick();
    pumpMessages();
    EXPECT_EQ (panel->getCurrentPage(), 1);
    EXPECT_EQ (rememberedPage(), 1);
    EXPECT_EQ (buttonTexts().joinIntoString ("|"), "About|Help*|1*|2|3");

    // Button 4 is tab "3", so the current page becomes 3, and a tab click opens no address.
    panel->getTabButtons()[4]->triggerClick();
    pumpMessages();
    EXPECT_EQ (panel->getCurrentPage(), 3);
    EXPECT_TRUE (services().urls.isEmpty());
}

TEST_F (HelpTest, FoldingChangesTheEditorsWidthBy305AndIsRemembered)
{
    // With a global scale of 1.5 the editor's width and height stay in unscaled units, so the
    // numbers below do not change with the scale.
    juce::Desktop::getInstance().setGlobalScaleFactor (1.5f); // folding also works when scaled
    fillModuleSlotsWithStandIns();

    ASSERT_FALSE (panel->isExpanded());
    EXPECT_EQ (panel->getPreferredWidth(), 15);
    // Folded, the help panel is 15 wide; unfolded it is 320, so the editor grows from 693 to 998,
    // a change of 305.
    EXPECT_EQ (editor->getWidth(), 693);
    EXPECT_EQ (editor->getHeight(), 499);
    // The folded panel colour has alpha 128; unfolded it takes the alpha of the ComboBox text
    // colour.
    EXPECT_EQ (panel->getPanelColour().getAlpha(), 128);

    panel->buttonClicked (&panel->getExpandButton());
    EXPECT_TRUE (panel->isExpanded());
    EXPECT_EQ (panel->getPreferredWidth(), 320);
    EXPECT_EQ (editor->getWidth(), 998);
    EXPECT_EQ (editor->getHeight(), 499);
    EXPECT_EQ (panel->getWidth(), 320);
    EXPECT_EQ (panel->getPanelColour().getAlpha(), panel->findColour (juce::ComboBox::textColourId).getAlpha());
    // Unfolding writes the expanded flag into the module's properties, and folding again clears
    // it.
    EXPECT_TRUE (module->getProperties()->getBoolValue (AlxHelpModule::expandedProperty, false));
    EXPECT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.5f);

    panel->setExpanded (false);
    EXPECT_EQ (editor->getWidth(), 693);
    EXPECT_FALSE (module->getProperties()->getBoolValue (AlxHelpModule::expandedProperty, true));
}

TEST_F (HelpTest, APanelThatCannotFoldDrawsItsPageWhileFolded)
{
    // A full-size bounds gives the page room to be drawn even though the panel stays folded.
    panel->setBounds (0, 0, 320, 470);
    panel->showPage (0);
    ASSERT_FALSE (panel->isExpanded());

    const auto pixelsOfPage = [this]
    {
        const auto image = paintToImage (*panel);
        // The pixel at (160, 300) is taken as the background; every second pixel in rows 30 to 128
        // and columns 20 to 298 is counted when it differs from it.
        const auto background = image.getPixelAt (160, 300);
        int differing = 0;

        for (int y = 30; y < 130; y += 2) // above the "here" link
            for (int x = 20; x < 300; x += 2)
                differing += image.getPixelAt (x, y) != background ? 1 : 0;

        return differing;
    };

    EXPECT_EQ (pixelsOfPage(), 0) << "folded: no page";
    EXPECT_TRUE (panel->getExpandButton().isVisible());

    // A panel that cannot fold hides its expand button, takes the full 320 width and draws its
    // page.
    panel->setCollapsible (false);
    EXPECT_FALSE (panel->getExpandButton().isVisible());
    EXPECT_EQ (panel->getPreferredWidth(), 320);
    EXPECT_GT (pixelsOfPage(), 100) << "the page is drawn";

    // A page without a name draws nothing.
    panel->setPageNames ({ "", "x" });
    EXPECT_EQ (pixelsOfPage(), 0);
}

TEST_F (HelpTest, TheModuleHandlesOnlyItsOwnCommandsWhileAPanelIsAttached)
{
    EXPECT_EQ (module->getHelpPanel(), static_cast<AlxHelpView*> (panel));

    postCommand (AlxMessageKind::showAbout);
    EXPECT_TRUE (panel->isExpanded());
    EXPECT_EQ (panel->getCurrentPage(), 0);

    panel->setExpanded (false);
    postCommand (AlxMessageKind::showHelp);
    EXPECT_TRUE (panel->isExpanded());
    EXPECT_EQ (panel->getCurrentPage(), 1);

    // Other senders, other low bytes and other kinds are not help commands.
    auto* program = filter->getModuleContainer()->findModule (AlxModuleId::program);
    // These three posts are pumped together once; none of them may change the page or open an
    // address.
    program->getCommandParameter()->postMessage (AlxMessageKind::showAbout);
    module->getCommandParameter()->postMessage (0x0B05);
    module->getCommandParameter()->postMessage (AlxMessageKind::reservedHelpCommand);
    pumpMessages();
    EXPECT_EQ (panel->getCurrentPage(), 1);
    EXPECT_TRUE (services().urls.isEmpty());

    // The reset broadcast still reaches the module base.
    module->setResetPending (false);
    filter->getModuleContainer()->getBroadcastParameter()->postMessage (AlxMessageKind::reset);
    pumpMessages();
    EXPECT_TRUE (module->isResetPending());

    // With no panel attached, the module ignores both page and web commands.
    module->setHelpPanel (nullptr);
    postCommand (AlxMessageKind::showAbout);
    postCommand (AlxMessageKind::openOnlineManual);
    EXPECT_EQ (panel->getCurrentPage(), 1);
    EXPECT_TRUE (services().urls.isEmpty());
    // The fixture's panel is attached again, so the module ends the test as it began.
    module->setHelpPanel (panel);
}

TEST_F (HelpTest, AnEditorOpensFoldedOnTheAboutPageAndDetachesItsOwnPanelOnly)
{
    EXPECT_FALSE (panel->isExpanded());
    EXPECT_EQ (panel->getCurrentPage(), 0);
    EXPECT_EQ (rememberedPage(), 0);
    EXPECT_FALSE (module->isOnlineHelpShown());

    // Opening a second editor of the same processor must not add to the container's cached
    // drawables.
    const int holders = filter->getModuleContainer()->getCachedDrawables()->size();

    // A second editor of the same processor takes the module over; closing the first leaves it.
    auto second = openEditor (*filter);
    auto* secondPanel = dynamic_cast<AlxHelpPanel*> (second->getPanel (Editor::helpSlot));
    EXPECT_EQ (module->getHelpPanel(), static_cast<AlxHelpView*> (secondPanel));
    EXPECT_EQ (filter->getModuleContainer()->getCachedDrawables()->size(), holders);

    // Closing the first editor leaves the second editor's panel attached; only closing the second
    // detaches the module.
    editor.reset();
    EXPECT_EQ (module->getHelpPanel(), static_cast<AlxHelpView*> (secondPanel));

    second.reset();
    EXPECT_EQ (module->getHelpPanel(), nullptr);

    // Commands with no editor open do nothing.
    postCommand (AlxMessageKind::showAbout);
}
