#include "core/AlxArchive.h"

#include "AlxEmbeddedArchives.h"

#include <gtest/gtest.h>

#include <vector>

/*  The pictures the editor draws: the SVG archives compiled into the library. Each must hold its
    entries under the names and in the order the editor asks for, every entry must parse as a
    drawing with something in it, and the logos and help pages must leave room for what the editor
    draws over or beside them (the version texts, the link button of the About page).
*/

namespace
{
struct ArchiveContent
{
    AlxEmbeddedArchive archive;
    std::vector<juce::String> entries;
};

std::vector<ArchiveContent> editorArchives()
{
    return {
        { AlxEmbeddedArchives::icons(),
          { "collapse.svg", "decrease.svg", "expand.svg", "increase.svg", "modulate.svg", "mousewheel.svg",
            "radio1.svg", "radio2.svg", "radio3.svg", "radio4.svg", "radio5.svg", "vendorlogo.svg" } },
        { AlxEmbeddedArchives::helppages(), { "aboutvstasio.svg", "applogo.svg", "help1.svg", "help2.svg", "help3.svg" } },
        { AlxEmbeddedArchives::lfoicon(), { "lfo.svg" } },
        { AlxEmbeddedArchives::chordicon(), { "chord.svg" } },
        { AlxEmbeddedArchives::grooveicon(), { "groove.svg" } },
        { AlxEmbeddedArchives::synthicon(), { "synth.svg" } },
        { AlxEmbeddedArchives::midiicon(), { "midi.svg" } },
        { AlxEmbeddedArchives::triggericon(), { "trigger.svg" } },
        { AlxEmbeddedArchives::headerbuttons(), { "disk.svg", "info.svg", "start.svg", "stop.svg" } },
    };
}

/** The drawing painted with a transform into a transparent image of the given size. */
juce::Image paint (const juce::Drawable& drawing, juce::AffineTransform transform, int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    drawing.draw (g, 1.0f, transform);
    return image;
}

/** How many pixels of the area carry any paint. */
int paintedPixelsIn (const juce::Image& image, juce::Rectangle<int> area)
{
    int painted = 0;
    const auto clipped = area.getIntersection (image.getBounds());

    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                ++painted;

    return painted;
}

// Where the help panel paints a page: scaled by 0.4 across and 0.39 down, then 20 pixels down,
// into the 320 x 449 panel of the editor's natural size.
const auto pageTransform = juce::AffineTransform::scale (0.4f, 0.39f).translated (0.0f, 20.0f);
constexpr int helpPanelWidth = 320;
constexpr int helpPanelHeight = 449;
} // namespace

TEST (AlxEditorPictures, EveryArchiveHoldsItsDrawingsInOrderAndEachParsesWithContent)
{
    for (const auto& content : editorArchives())
    {
        SCOPED_TRACE (content.archive.getName());
        ASSERT_FALSE (content.archive.isEmpty());

        juce::StringArray expected;

        for (const auto& name : content.entries)
            expected.add (name);

        EXPECT_EQ (content.archive.getEntryNames(), expected);

        for (const auto& name : content.entries)
        {
            const auto drawing = content.archive.loadDrawable (name);
            ASSERT_NE (drawing, nullptr) << name;
            EXPECT_FALSE (drawing->getDrawableBounds().isEmpty()) << name;

            // Something actually shows when the drawing is painted at its own size.
            const auto bounds = drawing->getDrawableBounds().getSmallestIntegerContainer();
            const auto image = paint (*drawing, juce::AffineTransform::translation ((float) -bounds.getX(), (float) -bounds.getY()),
                                      juce::jmax (1, bounds.getWidth()), juce::jmax (1, bounds.getHeight()));
            EXPECT_GT (paintedPixelsIn (image, image.getBounds()), 0) << name;
        }
    }
}

TEST (AlxEditorPictures, HelpPagesStayInsideThePanelAndLeaveItsButtonsAndVersionTextClear)
{
    const auto pages = AlxEmbeddedArchives::helppages();

    for (const auto* name : { "aboutvstasio.svg", "help1.svg", "help2.svg", "help3.svg" })
    {
        SCOPED_TRACE (name);
        const auto page = pages.loadDrawable (name);
        ASSERT_NE (page, nullptr);

        const auto image = paint (*page, pageTransform, helpPanelWidth + 40, helpPanelHeight + 40);
        const juce::Rectangle<int> panel (0, 0, helpPanelWidth, helpPanelHeight);
        EXPECT_EQ (paintedPixelsIn (image, image.getBounds()), paintedPixelsIn (image, panel)) << "paint outside the panel";

        // The tabs and the expand button sit in the top 20 pixels, above the page.
        EXPECT_EQ (paintedPixelsIn (image, { 0, 0, helpPanelWidth, 20 }), 0);
    }

    const auto about = pages.loadDrawable ("aboutvstasio.svg");
    ASSERT_NE (about, nullptr);
    const auto image = paint (*about, pageTransform, helpPanelWidth, helpPanelHeight);

    // The link button "here" is painted under the page; the panel writes the version over it.
    EXPECT_EQ (paintedPixelsIn (image, { 109, 135, 21, 13 }), 0);
    EXPECT_EQ (paintedPixelsIn (image, { 200, 75, 120, 20 }), 0);
}

TEST (AlxEditorPictures, LogosFitTheirCornersOfTheEditor)
{
    // The product's logo is painted at (15, 15) scaled by 0.3 across and 0.29 down into the
    // 147 x 50 corner left of the header, where the version text starts at x 116.
    const auto appLogo = AlxEmbeddedArchives::helppages().loadDrawable ("applogo.svg");
    ASSERT_NE (appLogo, nullptr);
    const auto corner = paint (*appLogo, juce::AffineTransform::scale (0.3f, 0.29f).translated (15.0f, 15.0f), 200, 80);
    EXPECT_GT (paintedPixelsIn (corner, { 15, 15, 101, 30 }), 0);
    EXPECT_EQ (paintedPixelsIn (corner, corner.getBounds()), paintedPixelsIn (corner, { 15, 7, 101, 43 }));

    // The maker's logo is painted at 0.22 from 100 pixels left of and 35 above the bottom-right
    // corner; it must end inside the editor's 7-pixel margin.
    const auto makerLogo = AlxEmbeddedArchives::icons().loadDrawable ("vendorlogo.svg");
    ASSERT_NE (makerLogo, nullptr);
    const auto bottomRight = paint (*makerLogo, juce::AffineTransform::scale (0.22f).translated (100.0f, 100.0f), 300, 200);
    EXPECT_GT (paintedPixelsIn (bottomRight, { 100, 100, 93, 28 }), 0);
    EXPECT_EQ (paintedPixelsIn (bottomRight, bottomRight.getBounds()), paintedPixelsIn (bottomRight, { 100, 100, 93, 28 }));
}
