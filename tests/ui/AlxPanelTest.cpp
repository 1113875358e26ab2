/*
 * Tests that AlxParamPanel wraps its children into rows, measures its height and picks a control
 * type per parameter domain kind. Also tests that AlxPanel paints and places content, takes its
 * colour from the look and feel and deletes its children. Most cases build a panel with no editor,
 * add children through addPanel or addParameterControl and then check bounds, preferred sizes or
 * parents. Layout is checked twice, first measuring and then placing, so each case shows that only
 * the second pass moves children.
 */
#include "plugin/AlxFilter.h"
#include "support/AlxGuiTestSupport.h"
#include "ui/AlxLookAndFeel.h"
#include "ui/AlxPanel.h"
#include "ui/AlxParamCombo.h"
#include "ui/AlxParamRadio.h"
#include "ui/AlxParamRotary.h"
#include "ui/AlxParamToggle.h"
#include "ui/AlxUiTestDomains.h"

#include <gtest/gtest.h>

using namespace alxtest;

namespace
{
/** A child with chosen preferred size, spacing and indent that counts its deletion. */
struct Block : public AlxPanel
{
    // The panel gets a null editor and no icon, and w and h become its preferred size; spacing and
    // indent are held here and served by the overrides below.
    Block (int w, int h, int spacingToUse = 0, int indentToUse = 0, bool breakAfterToUse = false, int* deletionsToUse = nullptr)
        : AlxPanel (nullptr, "block", {}, w, h, breakAfterToUse), spacing (spacingToUse), indent (indentToUse), deletions (deletionsToUse)
    {
    }

    ~Block() override
    {
        // A null counter means the block is not tracked; tests that count deletions pass the
        // address of a local int that outlives the block.
        if (deletions != nullptr)
            ++*deletions;
    }

    int getSpacing() const override { return spacing; }
    int getIndent() const override { return indent; }

    int spacing, indent;
    int* deletions;
};

struct BlockShape
{
    int w, h, spacing, indent;
    bool breakAfter;
};

// One row of the layout table: the children to add in order, the panel width to lay out at, each
// child's expected bounds and the height layoutControls must return.
struct LayoutCase
{
    const char* name;
    int width;
    std::vector<BlockShape> blocks;
    std::vector<juce::Rectangle<int>> expected;
    // Every non-empty expectation equals the last child's y plus its height plus 10, for example 0
    // + 19 + 10 = 29; with no child the height is 20.
    int height;
};

/** A parameter panel whose children are added by the test. */
struct OpenParamPanel : public AlxParamPanel
{
    // The preferred width of 300 is what getPreferredHeight lays out against until
    // setPreferredWidth changes it.
    explicit OpenParamPanel (AlxEditor* e = nullptr) : AlxParamPanel (e, "panel", {}, 300) {}
};
} // namespace

TEST (AlxParamPanel, LayoutControlsWrapsRowsAsTheTableSays)
{
    // Each row starts at x 42 plus the row-start child's indent. A child wraps when its right edge
    // would pass the width: 192 + 150 = 342 fits a 342-wide panel but not a 300-wide one.
    const std::vector<LayoutCase> cases = {
        { "no child", 300, {}, {}, 20 },
        { "one 19-high child", 300, { { 100, 19, 0, 0, false } }, { { 42, 0, 100, 19 } }, 29 },
        { "wraps when it would end beyond the width", 300,
          { { 150, 19, 0, 0, false }, { 150, 19, 0, 7, false } },
          { { 42, 0, 150, 19 }, { 49, 19, 150, 19 } }, 48 },
        { "fits exactly", 342, { { 150, 19, 0, 0, false }, { 150, 19, 0, 0, false } }, { { 42, 0, 150, 19 }, { 192, 0, 150, 19 } }, 29 },
        { "breakAfter starts a new row even when the next fits", 1000,
          { { 50, 30, 0, 0, true }, { 50, 19, 0, 0, false } },
          { { 42, 0, 50, 30 }, { 42, 30, 50, 19 } }, 59 },
        { "spacing -2: first row at -2, each new row adds height - 4", 250,
          { { 100, 19, -2, 0, false }, { 100, 19, -2, 0, false }, { 100, 19, -2, 0, false }, { 100, 19, -2, 0, false }, { 100, 19, -2, 0, false } },
          { { 42, -2, 100, 19 }, { 140, -2, 100, 19 }, { 42, 13, 100, 19 }, { 140, 13, 100, 19 }, { 42, 28, 100, 19 } }, 57 },
        { "only the last child's height counts", 1000,
          { { 50, 60, 0, 0, false }, { 50, 19, 0, 0, false } },
          { { 42, 0, 50, 60 }, { 92, 0, 50, 19 } }, 29 },
        { "a row start takes its own indent, a first child too", 200,
          { { 100, 19, 0, 3, false }, { 100, 19, 4, 5, false }, { 10, 10, 0, 0, false } },
          { { 45, 0, 100, 19 }, { 47, 23, 100, 19 }, { 151, 23, 10, 10 } }, 43 },
    };

    for (const auto& c : cases)
    {
        OpenParamPanel panel;
        std::vector<AlxPanel*> added;

        // Children are added in table order, and that order decides the row packing, so expected
        // bounds are indexed the same way.
        for (const auto& b : c.blocks)
            added.push_back (panel.addPanel (std::make_unique<Block> (b.w, b.h, b.spacing, b.indent, b.breakAfter)));

        // Measuring moves nothing.
        EXPECT_EQ (panel.layoutControls (c.width, true), c.height) << c.name;

        // Passing true only measures, so every child must still have the default empty bounds it
        // had when constructed.
        for (auto* child : added)
            EXPECT_EQ (child->getBounds(), juce::Rectangle<int>()) << c.name;

        // The placing pass must give the same height as the measuring pass, or the panel would be
        // sized for a layout it does not use.
        EXPECT_EQ (panel.layoutControls (c.width, false), c.height) << c.name;

        for (size_t i = 0; i < added.size(); ++i)
            EXPECT_EQ (added[i]->getBounds(), c.expected[i]) << c.name << " child " << i;
    }
}

TEST (AlxParamPanel, PreferredHeightFollowsThePreferredWidthAndResizedLaysOut)
{
    OpenParamPanel panel;
    EXPECT_EQ (panel.getPreferredHeight(), 20);

    auto* a = panel.addPanel (std::make_unique<Block> (200, 19));
    auto* b = panel.addPanel (std::make_unique<Block> (200, 19));
    // At width 300, 42 + 200 = 242 and 242 + 200 = 442 passes 300, so the second block wraps: 19 +
    // 19 + 10 = 48.
    EXPECT_EQ (panel.getPreferredHeight(), 48) << "300 wide: two rows";

    panel.setPreferredWidth (500);
    // At 500 the second block ends at 442 and fits, so there is one row: 19 + 10 = 29.
    EXPECT_EQ (panel.getPreferredHeight(), 29);

    // resized lays out at the real width of 300, not at the preferred 500, so the blocks land on
    // two rows again.
    panel.setBounds (0, 0, 300, 100);
    EXPECT_EQ (a->getBounds(), juce::Rectangle<int> (42, 0, 200, 19));
    EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (42, 19, 200, 19));
}

TEST (AlxParamPanel, AddParameterControlChoosesTheControlByDomainKind)
{
    struct Case
    {
        int kind;
        int width1, width2;
        const char* control; // null: no control
        int w, h;
    };

    // Combo, rotary, radio and toggle each give their own control class; number and an unlisted
    // kind of 7 give none. The two extra widths change the combo's preferred width, and a toggle
    // with width1 of 30 takes 30 as its width.
    const Case cases[] = {
        { AlxDomainKind::combo, 0, 0, "combo", 241, 19 },
        { AlxDomainKind::combo, 50, 90, "combo", 201, 19 },
        { AlxDomainKind::rotary, 0, 0, "rotary", 91, 44 },
        { AlxDomainKind::radio, 0, 0, "radio", 38, 38 },
        { AlxDomainKind::toggle, 0, 0, "toggle", 65, 19 },
        { AlxDomainKind::toggle, 30, 0, "toggle", 30, 19 },
        { AlxDomainKind::number, 0, 0, nullptr, 0, 0 },
        { 7, 0, 0, nullptr, 0, 0 },
    };

    for (const auto& c : cases)
    {
        auto p = loneParameter (c.kind, { "Off", "On" });
        OpenParamPanel panel;
        auto* control = panel.addParameterControl (p.get(), c.width1, c.width2);

        // A refused parameter must leave no trace: nothing is returned, nothing is listed as a
        // control and nothing becomes a child component.
        if (c.control == nullptr)
        {
            EXPECT_EQ (control, nullptr) << c.kind;
            EXPECT_TRUE (panel.getControls().empty()) << c.kind;
            EXPECT_EQ (panel.getNumChildComponents(), 0) << c.kind;
            continue;
        }

        ASSERT_NE (control, nullptr) << c.kind;
        const juce::String name (c.control);
        EXPECT_EQ (dynamic_cast<AlxParamCombo*> (control) != nullptr, name == "combo") << c.kind;
        EXPECT_EQ (dynamic_cast<AlxParamRotary*> (control) != nullptr, name == "rotary") << c.kind;
        EXPECT_EQ (dynamic_cast<AlxParamRadio*> (control) != nullptr, name == "radio") << c.kind;
        EXPECT_EQ (dynamic_cast<AlxParamToggle*> (control) != nullptr, name == "toggle") << c.kind;
        EXPECT_EQ (control->getParameter(), p.get());
        EXPECT_EQ (control->getPreferredWidth(), c.w) << c.kind;
        EXPECT_EQ (control->getPreferredHeight(), c.h) << c.kind;
        EXPECT_EQ (panel.getControls(), std::vector<AlxPanel*> { control });
        EXPECT_TRUE (control->isVisible());
        EXPECT_EQ (control->getParentComponent(), &panel);
    }

    OpenParamPanel panel;
    // A null parameter and a null panel are both refused with a null return and leave the panel as
    // it was.
    EXPECT_EQ (panel.addParameterControl (nullptr), nullptr);
    EXPECT_EQ (panel.addPanel (nullptr), nullptr);
    EXPECT_TRUE (panel.getControls().empty()) << "a null panel is never appended";
}

TEST (AlxParamPanel, EveryParameterGetsTheControlItsDomainChooses)
{
    // Uses the full filter's parameter map so that every real domain is run through
    // addParameterControl once.
    auto filter = makeQuorvantineFilter();
    auto* map = filter->getModuleContainer()->getParameterMap();
    ASSERT_EQ (map->getNumParameters(), 33);

    OpenParamPanel panel;
    int combos = 0, rotaries = 0, radios = 0, seen = 0;

    // The host parameters (0 and up) and the global ones (below 0).
    for (int id = -map->getNumEntries(); id < map->getNumParameters(); ++id)
    {
        // Ids below 0 hold the global parameters. Some of them return null, and the assertion
        // checks that host ids never do.
        auto* parameter = map->getParameter (id);

        if (parameter == nullptr)
        {
            EXPECT_LT (id, 0);
            continue;
        }

        ++seen;

        const int kind = parameter->getDomain()->getKind();
        auto* control = panel.addParameterControl (parameter);

        switch (kind)
        {
            case AlxDomainKind::combo: EXPECT_NE (dynamic_cast<AlxParamCombo*> (control), nullptr) << id; ++combos; break;
            case AlxDomainKind::rotary: EXPECT_NE (dynamic_cast<AlxParamRotary*> (control), nullptr) << id; ++rotaries; break;
            case AlxDomainKind::radio: EXPECT_NE (dynamic_cast<AlxParamRadio*> (control), nullptr) << id; ++radios; break;
            case AlxDomainKind::toggle: EXPECT_NE (dynamic_cast<AlxParamToggle*> (control), nullptr) << id; break;
            default: EXPECT_EQ (control, nullptr) << id; break;
        }

        if (control != nullptr)
        {
            EXPECT_EQ (control->getParameter(), parameter) << id;
        }
    }

    // Lists, knobs and the LFO selector.
    EXPECT_EQ (seen, map->getNumEntries());
    EXPECT_GT (combos, 0);
    EXPECT_GT (rotaries, 0);
    // Exactly one parameter in this map uses the radio domain.
    EXPECT_EQ (radios, 1);

    // Painting the filled panel at its own preferred height checks only that drawing every kind of
    // control runs without failing.
    panel.setBounds (0, 0, 345, panel.getPreferredHeight());
    juce::ignoreUnused (paintToImage (panel));
}

TEST (AlxParamPanel, AttachParameterAtReachesOnlyControls)
{
    auto first = loneParameter (AlxDomainKind::combo, { "a", "b" });
    auto second = loneParameter (AlxDomainKind::combo, { "x", "y", "z" });

    OpenParamPanel panel;
    auto* control = panel.addParameterControl (first.get());
    panel.addPanel (std::make_unique<AlxSpacer> (10, 10));

    // An index names a slot in getControls, which also holds the spacer. A spacer slot, a slot
    // past the end and a negative index must each be ignored without changing the control.
    panel.attachParameterAt (second.get(), 1); // a spacer
    panel.attachParameterAt (second.get(), 2); // out of range
    panel.attachParameterAt (second.get(), -1);
    EXPECT_EQ (control->getParameter(), first.get());

    panel.attachParameterAt (second.get(), 0);
    EXPECT_EQ (control->getParameter(), second.get());
    // Reattaching moves the control from the old parameter's sinks to the new one's, so the old
    // parameter stops driving it.
    EXPECT_FALSE (first->getNumSinks() > 0) << "the old parameter lost the control";
    EXPECT_TRUE (second->hasSink (control));
}

TEST (AlxPanel, ColoursComeFromTheLookAndFeelFoundAtConstruction)
{
    EXPECT_EQ (AlxPanel::derivePanelColour (juce::Colour (0xff434343)), juce::Colour ((juce::uint8) 129, 129, 129, (juce::uint8) 128));
    EXPECT_EQ (AlxPanel::derivePanelColour (juce::Colour (0xff000000)), juce::Colour ((juce::uint8) 85, 85, 85, (juce::uint8) 128));
    EXPECT_EQ (AlxPanel::deriveDividerColour (juce::Colour (0xffd3d3d3)), juce::Colour ((juce::uint8) 175, 175, 175, (juce::uint8) 255));
    EXPECT_EQ (AlxPanel::deriveDividerColour (juce::Colour (0x80ffffff)), juce::Colour ((juce::uint8) 212, 212, 212, (juce::uint8) 128));

    // The default look and feel is set only while the panel is built and cleared right after. The
    // colour still matches afterwards, so the panel keeps the colour it read at construction.
    AlxQuorvantineLookAndFeel lf;
    juce::LookAndFeel::setDefaultLookAndFeel (&lf);
    AlxPanel panel (nullptr, "p", {}, 10, 10);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    EXPECT_EQ (panel.getPanelColour(), juce::Colour ((juce::uint8) 129, 129, 129, (juce::uint8) 128));
}

TEST (AlxPanel, IconAndDividerAreDrawnOnlyWithAnIcon)
{
    const auto paintOver = [] (AlxPanel& panel)
    {
        // The image starts fully transparent, so any pixel with alpha marks something
        // paintOverChildren drew.
        juce::Image image (juce::Image::ARGB, 60, 60, true);
        juce::Graphics g (image);
        panel.paintOverChildren (g);
        return image;
    };

    AlxPanel bare (nullptr, "p", {}, 60, 60);
    bare.setBounds (0, 0, 60, 60);
    const auto none = paintOver (bare);

    // With no icon, every one of the 3600 pixels stays clear, so neither the icon nor the divider
    // is drawn.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ (none.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;

    auto icon = std::make_shared<juce::DrawableRectangle>();
    icon->setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0, 0, 100, 100)));
    icon->setFill (juce::Colours::red);

    AlxPanel withIcon (nullptr, "p", icon, 60, 60);
    withIcon.setBounds (0, 0, 60, 60);
    const auto drawn = paintOver (withIcon);

    // The red pixel at (10, 10) and the clear one at (20, 20) show the icon is drawn small near
    // the top-left corner, not stretched over the panel.
    EXPECT_EQ (drawn.getPixelAt (10, 10), juce::Colours::red) << "the icon at 9 % from (6, 6)";
    EXPECT_EQ (drawn.getPixelAt (20, 20).getAlpha(), 0);
    // The divider covers (33, 30) but not (33, 2), so it does not run up to the top edge.
    EXPECT_GT (drawn.getPixelAt (33, 30).getAlpha(), 0) << "the divider at x 33";
    EXPECT_EQ (drawn.getPixelAt (33, 2).getAlpha(), 0);
}

TEST (AlxPanel, WithoutAnEditorThereIsNoContainer)
{
    AlxSpacer spacer (10, 10, true);
    EXPECT_EQ (spacer.getEditor(), nullptr);
    EXPECT_EQ (spacer.getModuleContainer(), nullptr);
    EXPECT_TRUE (spacer.isBreakAfter());
    EXPECT_EQ (spacer.getPreferredWidth(), 10);
}

TEST (AlxPanel, ContentFillsTheInsetAreaOrIsCentredInAViewport)
{
    AlxPanel panel (nullptr, "p", {}, 100, 80);
    panel.setBounds (0, 0, 100, 80);

    auto* filled = new juce::Component();
    // Filling insets the content by 6 on each side: 100 - 12 = 88 wide and 80 - 12 = 68 high. With
    // no content before, nothing is handed back.
    EXPECT_EQ (panel.setContent (std::unique_ptr<juce::Component> (filled), true), nullptr);
    EXPECT_EQ (filled->getBounds(), juce::Rectangle<int> (6, 6, 88, 68));
    EXPECT_EQ (filled->getParentComponent(), &panel);

    auto viewport = std::make_unique<juce::Viewport>();
    auto* viewed = new juce::Component();
    viewed->setSize (50, 200);
    viewport->setViewedComponent (viewed, true);
    auto* rawViewport = viewport.get();

    // The previous content comes back as an owning pointer and is detached, so the caller decides
    // when it is deleted.
    auto previous = panel.setContent (std::move (viewport), false);
    EXPECT_EQ (previous.get(), filled);
    EXPECT_EQ (filled->getParentComponent(), nullptr) << "the previous content is no child any more";
    // The viewport keeps the viewed width of 50 and is centred at x = (100 - 50) / 2 = 25. Its
    // height is held to 74 and centred at y 3, not the viewed 200.
    EXPECT_EQ (rawViewport->getBounds(), juce::Rectangle<int> (25, 3, 50, 74));
}

TEST (AlxPanel, EveryChildIsDeletedExactlyOnce)
{
    int deletions = 0;

    {
        /** A module-panel-like subclass that adopts a child of its own besides the controls. */
        struct Subpanel : public AlxParamPanel
        {
            explicit Subpanel (int& deletions) : AlxParamPanel (nullptr, "sub", {}, 300)
            {
                // A child adopted with addOwnedChild is deleted with the panel but is not added to
                // the controls list.
                own = addOwnedChild (std::make_unique<Block> (5, 5, 0, 0, false, &deletions));
            }

            Block* own = nullptr;
        };

        auto p = loneParameter (AlxDomainKind::combo, { "a" }); // outlives the panel, as modules do
        Subpanel panel (deletions);
        panel.addPanel (std::make_unique<Block> (10, 10, 0, 0, false, &deletions));
        panel.addPanel (std::make_unique<Block> (10, 10, 0, 0, false, &deletions));
        panel.addParameterControl (p.get());
        // The four children are the own block, the two added blocks and the combo control.
        EXPECT_EQ (panel.getNumChildComponents(), 4);
    }

    // Only the three blocks count deletions; a count above 3 would mean a block was deleted twice.
    EXPECT_EQ (deletions, 3);
}
