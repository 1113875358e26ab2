/*
 * Checks the snapshot support behind the editor's picture tests. It covers image comparison with a
 * per-channel tolerance and a share of differing pixels, the PNG round trip and the pinned font.
 * It also covers a session that opens the editor, plays audio blocks and renders the whole editor
 * or one named child at a scale. Helper functions build flat images, nudge the first pixels of an
 * image, and walk a component tree for children of one type. The last two tests play blocks,
 * render, and hand the picture and a name to alxtest::expectMatchesReference.
 */
#include "AlxSnapshot.h"

#include "core/AlxModuleContainer.h"
#include "core/AlxModuleId.h"
#include "modules/AlxTransportModule.h"
#include "plugin/AlxFilter.h"
#include "support/AlxSnapshotTestSupport.h"
#include "ui/AlxStatusViews.h"

#include <gtest/gtest.h>

#include <vector>

#ifndef ALX_EDITOR_WIDTH
 #error "ALX_EDITOR_WIDTH and ALX_EDITOR_HEIGHT must give the editor's natural size"
#endif

namespace
{
// Builds an image of the given size with every pixel set to one colour, alpha included, so a
// colour with zero alpha gives a fully transparent image.
juce::Image filledImage (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    return image;
}

/** image with its first n pixels (row by row) changed by delta in every colour channel. */
juce::Image withChangedPixels (const juce::Image& image, int n, int delta)
{
    // Works on a copy, so the image passed in stays as it was and can still serve as the
    // reference.
    auto changed = image.createCopy();

    for (int i = 0; i < n; ++i)
    {
        // Pixels are counted row by row: with a width of 100, i = 150 gives x 50 and y 1.
        const int x = i % image.getWidth(), y = i / image.getWidth();
        const auto c = image.getPixelAt (x, y);
        // Each channel is clamped to 0..255, so a delta that would overflow stops at the limit;
        // alpha is kept, so only the colour differs.
        auto shift = [delta] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, (int) v + delta); };
        changed.setPixelAt (x, y, juce::Colour (shift (c.getRed()), shift (c.getGreen()), shift (c.getBlue()), c.getAlpha()));
    }

    return changed;
}

// Depth-first walk of the whole subtree below parent, appending each component of ComponentType in
// visiting order; parent itself is not tested, and the children of a match are still searched.
template <typename ComponentType>
void collect (juce::Component& parent, std::vector<ComponentType*>& found)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* c = dynamic_cast<ComponentType*> (child))
            found.push_back (c);

        collect (*child, found);
    }
}
} // namespace

TEST (AlxSnapshotComparison, MatchesWithinTheToleranceAndTheShareOfDifferingPixels)
{
    // 100 x 100 pixels, tolerance 12, at most 0.2 % (20 pixels) differing.
    const auto reference = filledImage (100, 100, juce::Colour (0xff434343));

    // One picture to compare, with the verdict and count of differing pixels the comparison must
    // report for it.
    struct Case
    {
        const char* what;
        juce::Image actual;
        bool matches;
        int differing;
    };

    // A change of exactly 12 per channel stays within the tolerance and 13 does not. 20 of 10000
    // pixels is exactly the 0.2 % share and still matches, while 21 exceeds it. A height of 99
    // leaves one row of 100 pixels that only the reference has. Zero alpha makes every pixel
    // differ, though the colour channels are equal.
    const std::vector<Case> cases {
        { "the same picture", reference.createCopy(), true, 0 },
        { "every pixel off by the tolerance", withChangedPixels (reference, 10000, 12), true, 0 },
        { "one pixel off by more", withChangedPixels (reference, 1, 13), true, 1 },
        { "twenty pixels off", withChangedPixels (reference, 20, 40), true, 20 },
        { "twenty-one pixels off", withChangedPixels (reference, 21, 40), false, 21 },
        { "another size", filledImage (100, 99, juce::Colour (0xff434343)), false, 100 },
        { "transparent where the reference is opaque", filledImage (100, 100, juce::Colour (0x00434343)), false, 10000 },
        { "no picture", juce::Image(), false, 0 },
    };

    for (const auto& c : cases)
    {
        // Arguments are the picture tested, the reference, the per-channel tolerance and the
        // largest share of differing pixels as a fraction.
        const auto result = alxCompareImages (c.actual, reference, 12, 0.002);
        EXPECT_EQ (result.matches, c.matches) << c.what;
        EXPECT_EQ (result.differingPixels, c.differing) << c.what;
    }

    // An invalid reference fails the comparison even when the picture tested is valid.
    EXPECT_FALSE (alxCompareImages (reference, juce::Image(), 12, 0.002).matches) << "no reference";
}

TEST (AlxSnapshotComparison, ThePictureOfDifferencesMarksTheDifferingPixelsInRed)
{
    const auto reference = filledImage (4, 3, juce::Colours::white);
    auto actual = reference.createCopy();
    actual.setPixelAt (2, 1, juce::Colours::black);

    // A share of 0.0 allows no differing pixel, so the single black pixel alone makes the
    // comparison fail.
    const auto result = alxCompareImages (actual, reference, 12, 0.0);
    EXPECT_FALSE (result.matches);
    // White against black differs by 255 in each channel, the largest difference possible.
    EXPECT_EQ (result.largestDifference, 255);
    ASSERT_EQ (result.differences.getBounds(), reference.getBounds());

    for (int y = 0; y < 3; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            const auto pixel = result.differences.getPixelAt (x, y);

            // The one differing pixel must be pure red; every other pixel must be a grey, with all
            // three channels equal.
            if (x == 2 && y == 1)
                EXPECT_EQ (pixel, juce::Colour (255, 0, 0));
            else
                EXPECT_TRUE (pixel.getRed() == pixel.getGreen() && pixel.getGreen() == pixel.getBlue()) << x << "," << y;
        }
    }

    // Pixels only one picture has count as differing; the picture covers both sizes.
    const auto wider = alxCompareImages (filledImage (5, 3, juce::Colours::white), reference, 12, 1.0);
    // Width 5 against 4 over 3 rows leaves 3 pixels that only the wider picture has; even a share
    // of 1.0 (3 of 15 is well below it) does not let pictures of different sizes match.
    EXPECT_FALSE (wider.matches);
    EXPECT_EQ (wider.differingPixels, 3);
    EXPECT_EQ (wider.differences.getWidth(), 5);
}

TEST (AlxSnapshotComparison, APictureSurvivesAPngRoundTrip)
{
    // The temporary path is not created here, and the picture goes two folders below it, so
    // alxWritePng must make the folders it lacks.
    const auto folder = juce::File::createTempFile ("snapshots");
    const auto file = folder.getChildFile ("deeper").getChildFile ("picture.png");

    // Opaque, as the editor's pictures are (the image's premultiplied alpha would round the
    // colours of a translucent pixel).
    auto picture = filledImage (7, 5, juce::Colour (0xff6acdfe));
    picture.setPixelAt (3, 2, juce::Colour (0xffd3d3d3));
    ASSERT_TRUE (alxWritePng (picture, file));

    const auto read = alxReadPng (file);
    ASSERT_TRUE (read.isValid());
    // Tolerance 0 and share 0.0 require every pixel to come back exactly.
    const auto result = alxCompareImages (read, picture, 0, 0.0);
    EXPECT_TRUE (result.matches) << result.differingPixels << " pixels differ";

    EXPECT_FALSE (alxReadPng (folder.getChildFile ("missing.png")).isValid());
    // An invalid image is not written, and the call reports failure.
    EXPECT_FALSE (alxWritePng (juce::Image(), folder.getChildFile ("empty.png")));
    folder.deleteRecursively();
}

TEST (AlxSnapshotFont, TheDefaultSansSerifFontIsDejaVuSans)
{
    // The font is pinned first, so the default sans-serif name resolves to the snapshot typeface
    // for both the plain and the bold style.
    alxPinSnapshotFont();

    for (const bool bold : { false, true })
    {
        const juce::Font font (juce::Font::getDefaultSansSerifFontName(), 13.0f, bold ? juce::Font::bold : juce::Font::plain);
        ASSERT_NE (font.getTypefacePtr(), nullptr);
        EXPECT_EQ (font.getTypefacePtr()->getName(), alxSnapshotTypefaceName);
    }
}

TEST (AlxSnapshotSession, RendersTheEditorAtItsNaturalSizeTimesTheScale)
{
    AlxSnapshotSession session;
    auto* editor = session.openEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), ALX_EDITOR_WIDTH);
    EXPECT_EQ (editor->getHeight(), ALX_EDITOR_HEIGHT);

    // Scale 0.5 halves both sides and 2.0 doubles them, rounded to whole pixels.
    for (const float scale : { 1.0f, 0.5f, 2.0f })
    {
        const auto image = session.render (scale);
        ASSERT_TRUE (image.isValid()) << scale;
        EXPECT_EQ (image.getWidth(), juce::roundToInt (ALX_EDITOR_WIDTH * scale)) << scale;
        EXPECT_EQ (image.getHeight(), juce::roundToInt (ALX_EDITOR_HEIGHT * scale)) << scale;
    }

    // An unknown component name and a zero scale both give an invalid image.
    EXPECT_FALSE (session.render (1.0f, "no such panel").isValid());
    EXPECT_FALSE (session.render (0.0f).isValid());
}

TEST (AlxSnapshotSession, RendersANamedComponentCutFromTheEditor)
{
    AlxSnapshotSession session;
    auto* editor = session.openEditor();
    ASSERT_NE (editor, nullptr);

    // A stand-in panel: the editor's own children are not there yet. It stays clear of the
    // maker logo, whose anti-aliased edges a cut does not reproduce to the last pixel.
    juce::Component panel ("Probe");
    // At scale 2, bounds at 18,1 of size 9 x 12 become 36,2 of size 18 x 24 in the whole picture,
    // which is the area cut from it below.
    panel.setBounds (18, 1, 9, 12);
    editor->addAndMakeVisible (panel);

    EXPECT_TRUE (session.getComponentNames().contains ("Probe"));

    const auto whole = session.render (2.0f);
    const auto cut = session.render (2.0f, "Probe");
    ASSERT_TRUE (cut.isValid());
    EXPECT_EQ (cut.getBounds(), juce::Rectangle<int> (18, 24));

    // The cut shows what the editor shows there, background included.
    const auto sameArea = whole.getClippedImage ({ 36, 2, 18, 24 }).createCopy();
    EXPECT_TRUE (alxCompareImages (cut, sameArea, 0, 0.0).matches);

    // Taken out of the editor before the local panel is destroyed, so the editor keeps no pointer
    // to it.
    editor->removeChildComponent (&panel);
}

TEST (AlxSnapshotSession, PlayingBlocksStartsTheTransportAndAdvancesIt)
{
    AlxSnapshotSession session;
    auto* filter = dynamic_cast<AlxFilter*> (&session.getProcessor());
    ASSERT_NE (filter, nullptr);
    auto* transport = dynamic_cast<AlxTransportModule*> (filter->getModuleContainer()->findModule (AlxModuleId::transport));
    ASSERT_NE (transport, nullptr);
    EXPECT_FALSE (transport->isPlaying());

    session.playBlocks (20);
    EXPECT_TRUE (transport->isPlaying());

    juce::AudioPlayHead::CurrentPositionInfo info;
    int bar = 0, beat = 0;
    bool hostSynced = false;
    transport->getPositionInfo (info, bar, beat, hostSynced);
    EXPECT_TRUE (hostSynced);
    // At two beats per second a beat lasts sampleRate / 2 samples, so 19 blocks of blockSize
    // samples divided by that gives the expected position in beats.
    EXPECT_NEAR (info.ppqPosition, 19 * AlxSnapshotSession::blockSize / (AlxSnapshotSession::sampleRate / 2.0), 1.0e-6)
        << "the last block starts 19 blocks in, at 120 beats per minute";
}

TEST (AlxSnapshotSession, RendersTheEditorAsTheTimersWouldHaveLeftIt)
{
    // The editor opens after the blocks: no message has reached its status views yet, unless
    // the transport's tick came in the meantime (which on a slow machine it does). The picture
    // is the same either way: the views show the values of the latest step.
    AlxSnapshotSession session;
    // Blocks are played before the editor opens, so its views must show state that already exists
    // when they are made.
    session.playBlocks (8);
    auto* editor = session.openEditor();
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (session.render (1.0f).isValid());

    std::vector<AlxStatusView*> views;
    collect (*editor, views);
    // Four status views are expected in the tree, counting the three kinds checked below.
    EXPECT_EQ (views.size(), 4u);

    // After a render, no view may still be waiting for a refresh.
    for (auto* view : views)
        EXPECT_FALSE (view->isRefreshPending()) << view->getName();

    std::vector<AlxTriggerView*> triggerViews;
    std::vector<AlxGrooveView*> grooveViews;
    std::vector<AlxArpView*> arpViews;
    collect (*editor, triggerViews);
    collect (*editor, grooveViews);
    collect (*editor, arpViews);
    ASSERT_EQ (triggerViews.size(), 1u);
    ASSERT_EQ (grooveViews.size(), 1u);
    ASSERT_EQ (arpViews.size(), 1u);

    // Each value component of the three views must exist for the picture to show its value.
    for (auto* shown : { triggerViews[0]->intervalValue, triggerViews[0]->velocityValue, triggerViews[0]->gateValue,
                         grooveViews[0]->amountValue, grooveViews[0]->widthValue, grooveViews[0]->patternValue,
                         arpViews[0]->doublingValue, arpViews[0]->arpeggioValue })
        EXPECT_NE (shown, nullptr);
}

TEST (AlxEditorSnapshot, TheEditorMatchesItsReferencePicture)
{
    AlxSnapshotSession session;
    // Played blocks give the views values to show, as in the reference picture.
    session.playBlocks (8);
    alxtest::expectMatchesReference (session.render (1.0f), "editor");
}

TEST (AlxEditorSnapshot, TheEditorWithItsHelpUnfoldedMatchesItsReferencePicture)
{
    AlxSnapshotSession session;
    session.playBlocks (8);
    // Unfolding help page 0 must succeed before the wider picture is taken.
    ASSERT_TRUE (session.showHelpPage (0));

    const auto image = session.render (1.0f);
    // The unfolded help widens the editor by 305 pixels and keeps its height.
    EXPECT_EQ (image.getWidth(), ALX_EDITOR_WIDTH + 305);
    EXPECT_EQ (image.getHeight(), ALX_EDITOR_HEIGHT);
    alxtest::expectMatchesReference (image, "editor-expanded");
}
