#include "ui/AlxLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct ColourRow
{
    int id;
    juce::uint32 argb;
};

// The scheme of background ff434343 and highlight ff6acdfe, by the framework's colour ids.
const ColourRow defaultScheme[] = {
    { 0x1001800, 0xff626262 }, // alert window background: B brighter(0.2)
    { 0x1001810, 0xffd3d3d3 }, // alert window text: light grey
    { 0x1001820, 0xff7c7c7c }, // alert window outline: row 1 brighter(0.2)
    { 0x1000280, 0x00000000 }, // label background
    { 0x1000281, 0xffd3d3d3 }, // label text
    { 0x1000282, 0x00000000 }, // label outline
    { 0x1000a00, 0xff6acdfe }, // combo text: H
    { 0x1000b00, 0xff434343 }, // combo background: B
    { 0x1000c00, 0x00000000 }, // combo outline
    { 0x1000d00, 0xff434343 }, // combo button
    { 0x1000100, 0xff434343 }, // text button
    { 0x1000101, 0x806acdfe }, // text button on: H at alpha 128
    { 0x1000103, 0xffd3d3d3 }, // text button text on
    { 0x1000102, 0xffd3d3d3 }, // text button text off
    { 0x1000200, 0xff434343 }, // text editor background
    { 0x1000201, 0xff6acdfe }, // text editor text
    { 0x1000202, 0xff6acdfe }, // text editor highlight
    { 0x1000203, 0xff434343 }, // text editor highlighted text
    { 0x1000205, 0x00000000 }, // text editor outline
    { 0x1000206, 0x00000000 }, // text editor focused outline
    { 0x1000207, 0x00000000 }, // text editor shadow
    { 0x1001200, 0x00000000 }, // slider background
    { 0x1001300, 0xff434343 }, // slider thumb
    { 0x1001310, 0xff3c3c3c }, // slider track: B darker(0.1)
    { 0x1001400, 0xff6acdfe }, // slider text box text
    { 0x1001500, 0xff434343 }, // slider text box background
    { 0x1001600, 0xff6acdfe }, // slider text box highlight
    { 0x1001700, 0x00000000 }, // slider text box outline
    { 0x1001311, 0xff6acdfe }, // rotary fill
    { 0x1001312, 0xffff0000 }, // rotary outline: red (never drawn)
    { 0x1002800, 0xff434343 }, // list box background
    { 0x1002810, 0x00000000 }, // list box outline
    { 0x1002820, 0xff6acdfe }, // list box text
    { 0x1000400, 0xff969696 }, // scrollbar thumb: B brighter(0.8)
    { 0x1000300, 0x00000000 }, // scrollbar background
    { 0x1000700, 0xfff5f5f5 }, // popup menu background: white smoke
    { 0x1000600, 0xff555555 }, // popup menu text: grey (not juce::Colours::grey)
    { 0x1000900, 0x33555555 }, // popup menu highlight: row 37 alpha x 0.2
    { 0x1000800, 0xff555555 }, // popup menu highlighted text
    { 0x1001c00, 0xff555555 }, // tooltip text
    { 0x1000540, 0xffd3d3d3 }, // file list highlight
    { 0x1000541, 0xffd3d3d3 }, // file list text
};

juce::String hex (juce::Colour c)
{
    return c.toDisplayString (true);
}

void expectNear (juce::Rectangle<float> actual, juce::Rectangle<float> expected)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), 1.0e-4f);
    EXPECT_NEAR (actual.getY(), expected.getY(), 1.0e-4f);
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 1.0e-4f);
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 1.0e-4f);
}
} // namespace

TEST (AlxLookAndFeel, DefaultSchemeSetsEveryRowOfTheColourTable)
{
    AlxQuorvantineLookAndFeel lf;

    for (const auto& row : defaultScheme)
        EXPECT_EQ (hex (lf.findColour (row.id)), hex (juce::Colour (row.argb))) << "colour id 0x" << juce::String::toHexString (row.id);

    EXPECT_EQ (std::size (defaultScheme), 42u);
}

TEST (AlxLookAndFeel, DerivedRowsFollowTheGivenScheme)
{
    AlxLookAndFeel lf;
    lf.setColourScheme (juce::Colour (0xff202020), juce::Colour (0xff00ff80));

    const ColourRow rows[] = {
        { 0x1001800, 0xff454545 }, // 255 - 223 / 1.2 = 69
        { 0x1001820, 0xff646464 }, // 255 - 186 / 1.2 = 100
        { 0x1001310, 0xff1d1d1d }, // 32 / 1.1 = 29
        { 0x1000400, 0xff838383 }, // 255 - 223 / 1.8 = 131
        { 0x1000101, 0x8000ff80 },
        { 0x1000d00, 0xff202020 },
        { 0x1002820, 0xff00ff80 },
    };

    for (const auto& row : rows)
        EXPECT_EQ (hex (lf.findColour (row.id)), hex (juce::Colour (row.argb))) << "colour id 0x" << juce::String::toHexString (row.id);
}

TEST (AlxLookAndFeel, IdsOutsideTheTableKeepTheFrameworkDefaults)
{
    AlxQuorvantineLookAndFeel lf;
    juce::LookAndFeel_V3 base;

    for (int id : { (int) juce::TooltipWindow::backgroundColourId, (int) juce::ComboBox::arrowColourId,
                    (int) juce::PopupMenu::headerTextColourId, (int) juce::TooltipWindow::outlineColourId })
        EXPECT_EQ (hex (lf.findColour (id)), hex (base.findColour (id))) << "colour id 0x" << juce::String::toHexString (id);

    EXPECT_EQ (hex (lf.findColour (juce::TooltipWindow::backgroundColourId)), hex (juce::Colour (0xffeeeebb)));
}

TEST (AlxLookAndFeel, EveryTextUsesTheOneSmallBoldFont)
{
    AlxQuorvantineLookAndFeel lf;
    const auto font = lf.getPopupMenuFont();

    EXPECT_TRUE (font.isBold());
    EXPECT_FLOAT_EQ (font.getHeight(), 11.7f);
    EXPECT_FLOAT_EQ (font.getHorizontalScale(), 0.85f);

    juce::Label label;
    juce::ComboBox box;
    juce::MenuBarComponent bar;

    EXPECT_EQ (lf.getLabelFont (label), font);
    EXPECT_EQ (lf.getComboBoxFont (box), font);
    EXPECT_EQ (lf.getMenuBarFont (bar, 0, "File"), font);
    EXPECT_EQ (lf.getAlertWindowFont(), font);
    EXPECT_EQ (lf.getAlertWindowMessageFont(), font);
}

TEST (AlxLookAndFeel, PopupMenuItemSizesFollowTheFont)
{
    AlxQuorvantineLookAndFeel lf;
    const auto font = lf.getPopupMenuFont();

    struct Case
    {
        const char* text;
        bool separator;
        int standard;
        int height; // expected; the width follows from the text
    };

    const Case cases[] = {
        { "", true, 0, 10 },         // separator without a standard height
        { "", true, 24, 12 },        // half the standard height
        { "LFO1", false, 0, 15 },    // round (11.7 x 1.3)
        { "None", false, 22, 22 },   // the standard height when it is larger
        { "A longer entry", false, 10, 15 },
    };

    for (const auto& c : cases)
    {
        int w = 0, h = 0;
        lf.getIdealPopupMenuItemSize (c.text, c.separator, c.standard, w, h);

        EXPECT_EQ (h, c.height) << c.text;
        EXPECT_EQ (w, c.separator ? 50 : (int) std::ceil (font.getStringWidthFloat (c.text)) + 2 * c.height) << c.text;
    }
}

TEST (AlxLookAndFeel, TooltipsOpenAwayFromTheCentreAndStayInsideTheArea)
{
    const juce::Rectangle<int> area (0, 0, 1000, 800);

    struct Case
    {
        juce::Point<int> pointer;
        juce::Rectangle<int> expected;
    };

    const Case cases[] = {
        { { 100, 100 }, { 124, 106, 80, 20 } },  // left and above the centre: right of and below the pointer
        { { 900, 100 }, { 808, 106, 80, 20 } },  // right: to the left
        { { 100, 700 }, { 124, 674, 80, 20 } },  // below: above the pointer
        { { 900, 700 }, { 808, 674, 80, 20 } },  // right and below: above and to the left
        { { 990, 5 }, { 898, 11, 80, 20 } },
        { { 980, 795 }, { 888, 769, 80, 20 } },
        { { 0, 0 }, { 24, 6, 80, 20 } },
        { { 960, 400 }, { 868, 406, 80, 20 } },   // on the centre line counts as above
        { { 500, 790 }, { 524, 764, 80, 20 } },
        { { 999, 10 }, { 907, 16, 80, 20 } },
        { { 980, 10 }, { 888, 16, 80, 20 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (AlxLookAndFeel::placeTooltip (80, 20, c.pointer, area), c.expected) << c.pointer.toString();

    // A tooltip that would leave the area is moved back inside it.
    EXPECT_EQ (AlxLookAndFeel::placeTooltip (400, 20, { 290, 10 }, { 0, 0, 600, 800 }), juce::Rectangle<int> (200, 16, 400, 20));
    EXPECT_EQ (AlxLookAndFeel::placeTooltip (80, 20, { 10, 50 }, { 0, 100, 1000, 800 }), juce::Rectangle<int> (34, 100, 80, 20));
}

TEST (AlxLookAndFeel, ButtonBodyOutlineAndEdgeIndents)
{
    struct ThicknessCase
    {
        bool down, enabled;
        float thickness;
    };

    for (const auto& c : { ThicknessCase { true, true, 1.2f }, ThicknessCase { false, true, 0.7f },
                           ThicknessCase { true, false, 0.4f }, ThicknessCase { false, false, 0.4f } })
        EXPECT_FLOAT_EQ (AlxLookAndFeel::getOutlineThickness (c.down, c.enabled), c.thickness) << c.down << c.enabled;

    // Connected edges are indented 0.5, free ones half the thickness.
    using B = juce::Button;
    expectNear (AlxLookAndFeel::getButtonBoxBounds (0, 0, 40, 20, 1.2f, 0), { 0.6f, 0.6f, 38.8f, 18.8f });
    expectNear (AlxLookAndFeel::getButtonBoxBounds (0, 0, 40, 20, 1.2f, B::ConnectedOnLeft | B::ConnectedOnTop),
                { 0.5f, 0.5f, 38.9f, 18.9f });
    expectNear (AlxLookAndFeel::getButtonBoxBounds (10, 5, 40, 20, 0.7f, B::ConnectedOnRight | B::ConnectedOnBottom),
                { 10.35f, 5.35f, 39.15f, 19.15f });
    expectNear (AlxLookAndFeel::getButtonBoxBounds (0, 0, 19, 19, 0.4f, B::ConnectedOnLeft | B::ConnectedOnRight | B::ConnectedOnTop | B::ConnectedOnBottom),
                { 0.5f, 0.5f, 18.0f, 18.0f });

    // No box when it is not larger than 1.1 x the outline.
    EXPECT_FALSE (AlxLookAndFeel::isBoxDrawable (1.32f, 20.0f, 1.2f));
    EXPECT_TRUE (AlxLookAndFeel::isBoxDrawable (1.33f, 20.0f, 1.2f));
    EXPECT_FALSE (AlxLookAndFeel::isBoxDrawable (20.0f, 0.44f, 0.4f));
}

TEST (AlxLookAndFeel, ButtonBodyColourFollowsFocusHoverPressAndEnabledState)
{
    const juce::Colour c (0xff436080);

    EXPECT_EQ (AlxLookAndFeel::createBaseColour (c, false, false, false, true), c.withMultipliedSaturation (0.9f));
    EXPECT_EQ (AlxLookAndFeel::createBaseColour (c, true, false, false, true), c.withMultipliedSaturation (1.3f));
    EXPECT_EQ (AlxLookAndFeel::createBaseColour (c, false, true, false, true), c.withMultipliedSaturation (0.9f).contrasting (0.1f));
    EXPECT_EQ (AlxLookAndFeel::createBaseColour (c, false, true, true, true), c.withMultipliedSaturation (0.9f).contrasting (0.2f));

    const auto disabled = AlxLookAndFeel::createBaseColour (c, false, false, false, false);
    EXPECT_EQ (disabled.getAlpha(), juce::Colour (c).withMultipliedAlpha (0.97f).getAlpha());
    EXPECT_EQ (disabled.getAlpha(), 247);
}

TEST (AlxLookAndFeel, ComboArrowSitsInTheRightHandSquare)
{
    const auto arrow = AlxLookAndFeel::getComboArrow (115.0f, 19.0f);

    EXPECT_FLOAT_EQ (arrow[0].x, 105.5f);
    EXPECT_FLOAT_EQ (arrow[0].y, 11.4f);
    EXPECT_FLOAT_EQ (arrow[1].x, 109.3f);
    EXPECT_FLOAT_EQ (arrow[1].y, 7.6f);
    EXPECT_FLOAT_EQ (arrow[2].x, 101.7f);
    EXPECT_FLOAT_EQ (arrow[2].y, 7.6f);
}

TEST (AlxLookAndFeel, RotaryGeometryOfTheParameterKnob)
{
    const auto r = AlxLookAndFeel::getRotaryGeometry (0, 0, 37, 31);

    EXPECT_FLOAT_EQ (r.radius, 15.0f); // integer halves: min (18, 15)
    EXPECT_FLOAT_EQ (r.centreX, 18.5f);
    EXPECT_FLOAT_EQ (r.centreY, 15.5f);
    EXPECT_NEAR (r.knobDiameter, 22.95f, 1.0e-4f);
    EXPECT_NEAR (r.knobRim, 1.1475f, 1.0e-4f);
    EXPECT_FLOAT_EQ (r.ringInner, 12.75f);
    EXPECT_FLOAT_EQ (r.ringOuter, 15.0f);
    EXPECT_NEAR (r.pointer.getX(), -0.9f, 1.0e-4f);
    EXPECT_NEAR (r.pointer.getY(), -0.5675f * 15.0f, 1.0e-4f);
    EXPECT_NEAR (r.pointer.getWidth(), 1.8f, 1.0e-4f);
    EXPECT_NEAR (r.pointer.getHeight(), 6.0f, 1.0e-4f);

    const auto odd = AlxLookAndFeel::getRotaryGeometry (10, 20, 31, 45);
    EXPECT_FLOAT_EQ (odd.radius, 15.0f);
    EXPECT_FLOAT_EQ (odd.centreX, 25.5f);
    EXPECT_FLOAT_EQ (odd.centreY, 42.5f);
}

TEST (AlxLookAndFeel, TooSmallBoxesAndKnobsDrawNothing)
{
    AlxQuorvantineLookAndFeel lf;

    const auto drawn = [] (const std::function<void (juce::Graphics&)>& draw)
    {
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        {
            juce::Graphics g (image);
            draw (g);
        }

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return true;

        return false;
    };

    EXPECT_FALSE (drawn ([&] (juce::Graphics& g) { lf.drawRoundedBox (g, 2, 2, 1.3f, 30, 0, juce::Colours::white, 1.2f, false, false, false, false); }));
    EXPECT_TRUE (drawn ([&] (juce::Graphics& g) { lf.drawRoundedBox (g, 2, 2, 30, 30, 0, juce::Colours::white, 1.2f, false, false, false, false); }));
    EXPECT_FALSE (drawn ([&] (juce::Graphics& g) { lf.drawKnob (g, 2, 2, 20, juce::Colours::white, 20); }));
    EXPECT_TRUE (drawn ([&] (juce::Graphics& g) { lf.drawKnob (g, 2, 2, 20, juce::Colours::white, 2); }));
}

TEST (AlxLookAndFeel, KnobRimIsTheBackgroundMuchDarkened)
{
    AlxQuorvantineLookAndFeel lf;
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (image);
        lf.drawKnob (g, 0, 0, 40, juce::Colours::white, 4);
    }

    // Just inside the rim at the left edge, level with the centre.
    EXPECT_EQ (hex (image.getPixelAt (1, 20)), hex (juce::Colour (0xff232323)));
}

TEST (AlxLookAndFeel, ScrollbarInsetsAndTickShape)
{
    EXPECT_EQ (AlxLookAndFeel::getScrollbarInsets (16, 200), std::make_pair (1, 2));
    EXPECT_EQ (AlxLookAndFeel::getScrollbarInsets (200, 16), std::make_pair (1, 2));
    EXPECT_EQ (AlxLookAndFeel::getScrollbarInsets (15, 200), std::make_pair (0, 1));
    EXPECT_EQ (AlxLookAndFeel::getScrollbarInsets (200, 8), std::make_pair (0, 1));

    AlxQuorvantineLookAndFeel lf;

    for (float h : { 1.0f, 10.0f, 17.5f })
    {
        const auto bounds = lf.getTickShape (h).getBounds();
        EXPECT_GE (bounds.getX(), -1.0e-3f);
        EXPECT_GE (bounds.getY(), -1.0e-3f);
        EXPECT_LE (bounds.getRight(), h + 1.0e-3f);
        EXPECT_LE (bounds.getBottom(), h + 1.0e-3f);
        EXPECT_NEAR (juce::jmax (bounds.getWidth(), bounds.getHeight()), h, 1.0e-3f * h);
    }
}

TEST (AlxLookAndFeel, DisabledButtonTextIsDrawnAtHalfAlpha)
{
    AlxQuorvantineLookAndFeel lf;
    juce::TextButton button ("b");
    button.setLookAndFeel (&lf);
    button.setButtonText ("WWWWWW");
    button.setBounds (0, 0, 80, 19);

    const auto darkestAlpha = [&]
    {
        juce::Image image (juce::Image::ARGB, 80, 19, true);
        {
            juce::Graphics g (image);
            lf.drawButtonText (g, button, false, false);
        }

        int maxAlpha = 0;

        for (int y = 0; y < 19; ++y)
            for (int x = 0; x < 80; ++x)
                maxAlpha = juce::jmax (maxAlpha, (int) image.getPixelAt (x, y).getAlpha());

        return maxAlpha;
    };

    const int enabled = darkestAlpha();
    button.setEnabled (false);
    const int disabled = darkestAlpha();
    button.setLookAndFeel (nullptr);

    EXPECT_EQ (enabled, 255);
    EXPECT_NEAR (disabled, 128, 1);
}
