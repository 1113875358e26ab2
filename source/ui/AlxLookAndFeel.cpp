/*
 * Implements a LookAndFeel_V3 subclass: a colour table filled from two base colours, and custom
 * drawing for buttons, combo boxes, rotary knobs, tick boxes, scrollbars, popup menus, the menu
 * bar and tooltips. Each draw override gathers state from its component, hands the sizes to a
 * static geometry helper (box bounds, arrow points, rotary parts, tooltip placement, insets) and
 * then paints with colours looked up in the table. Popup-menu windows get a self-deleting listener
 * that repaints every other desktop window when the menu hides or is deleted. A reference-counted
 * Installation makes one shared instance the framework default while any holder exists.
 */
#include "ui/AlxLookAndFeel.h"

#include "core/AlxUtilities.h"

#include <cmath>

namespace
{
// Alpha is on the 0–255 byte scale, so 128 is about half opacity.
juce::Colour blackWithAlpha (int alpha)
{
    return juce::Colours::black.withAlpha ((juce::uint8) alpha);
}

juce::Colour whiteWithAlpha (int alpha)
{
    return juce::Colours::white.withAlpha ((juce::uint8) alpha);
}

/** grey as the scheme means it (not juce::Colours::grey, which is ff808080). */
const juce::Colour schemeGrey { 0xff555555 };
} // namespace

//==============================================================================
AlxLookAndFeel::AlxLookAndFeel()
{
    // setColourScheme is virtual, but from inside this constructor the call reaches only this
    // class's version.
    setColourScheme (juce::Colour (defaultBackground), juce::Colour (defaultHighlight));
    // Alert boxes then use the platform's own dialogs rather than drawn AlertWindows.
    setUsingNativeAlertWindows (true);
}

AlxQuorvantineLookAndFeel::AlxQuorvantineLookAndFeel()
{
    // The base constructor has already applied the same scheme. This second call runs once the
    // derived object exists, so it reaches any override of setColourScheme.
    setColourScheme (juce::Colour (defaultBackground), juce::Colour (defaultHighlight));
}

//==============================================================================
AlxSharedLookAndFeel::Installation::Installation()
{
    // SharedResourcePointer builds one Installation when the first holder appears, so this runs
    // once for a whole set of overlapping holders.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
}

AlxSharedLookAndFeel::Installation::~Installation()
{
    // The default is cleared only if it is still this instance, so a default installed elsewhere
    // in the meantime is left in place.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

//==============================================================================
juce::Font AlxLookAndFeel::createPopupMenuFont()
{
    // Every text font (buttons, labels, combo boxes, menus, alert windows) goes through
    // getPopupMenuFont, which returns this font.
    return juce::Font (11.7f, juce::Font::bold).withHorizontalScale (0.85f);
}

float AlxLookAndFeel::getOutlineThickness (bool isDown, bool isEnabled) noexcept
{
    if (! isEnabled)
        return 0.4f;

    return isDown ? 1.2f : 0.7f;
}

// The outline is stroked centred on the box edge, so free edges are inset by half the stroke to
// keep it inside the component. Connected edges use a fixed 0.5. Example: (0, 0, 40, 20) with
// thickness 0.7 and ConnectedOnLeft gives left 0.5 and 0.35 elsewhere, so the box is {0.5, 0.35,
// 39.15, 19.3}.
juce::Rectangle<float> AlxLookAndFeel::getButtonBoxBounds (float x, float y, float w, float h, float thickness, int flags) noexcept
{
    const float half = thickness * 0.5f;
    const float left = (flags & juce::Button::ConnectedOnLeft) != 0 ? 0.5f : half;
    const float right = (flags & juce::Button::ConnectedOnRight) != 0 ? 0.5f : half;
    const float top = (flags & juce::Button::ConnectedOnTop) != 0 ? 0.5f : half;
    const float bottom = (flags & juce::Button::ConnectedOnBottom) != 0 ? 0.5f : half;

    return { x + left, y + top, w - left - right, h - top - bottom };
}

bool AlxLookAndFeel::isBoxDrawable (float w, float h, float thickness) noexcept
{
    // Example: a pressed button (thickness 1.2) needs both sides above 1.32, or drawRoundedBox
    // draws nothing.
    return w > 1.1f * thickness && h > 1.1f * thickness;
}

std::array<juce::Point<float>, 3> AlxLookAndFeel::getComboArrow (float w, float h) noexcept
{
    // d is where the right-hand h x h square starts, so the arrow sits in that square. Example: w
    // 100, h 20 gives d 80, apex (90, 12) and base ends (94, 8) and (86, 8).
    const float d = w - h;
    return { { { d + 0.5f * h, 0.6f * h }, { d + 0.7f * h, 0.4f * h }, { d + 0.3f * h, 0.4f * h } } };
}

AlxLookAndFeel::RotaryGeometry AlxLookAndFeel::getRotaryGeometry (int x, int y, int w, int h) noexcept
{
    RotaryGeometry r;
    // Integer halves: w 61, h 80 gives 30, not 30.5.
    r.radius = (float) juce::jmin (w / 2, h / 2);
    r.centreX = (float) x + (float) w * 0.5f;
    r.centreY = (float) y + (float) h * 0.5f;

    // Example: radius 20 gives knobRadius 15.3, knobDiameter 30.6, knobRim 1.53 and ringInner 17.
    const float knobRadius = r.radius * 0.85f * 0.9f;
    r.knobDiameter = 2.0f * knobRadius;
    r.knobRim = knobRadius * 0.1f;
    r.ringOuter = r.radius;
    r.ringInner = r.radius * 0.85f;

    const float R = r.radius;
    // Unrotated, the pointer is a thin bar above the centre (negative y). For R 20 it is x -1.2, y
    // -11.35, 2.4 wide and 8 high. drawRotarySlider rotates it by the slider angle and moves it to
    // the centre.
    r.pointer = { -0.06f * R, -(R * 0.85f * 0.55f) - 0.1f * R, 0.12f * R, 0.4f * R };
    return r;
}

juce::Rectangle<int> AlxLookAndFeel::placeTooltip (int w, int h, juce::Point<int> screenPos, juce::Rectangle<int> parentArea) noexcept
{
    // The tooltip goes to the side of the pointer that faces the area's centre. Example: area (0,
    // 0, 1000, 800) with the pointer at (700, 100) and a 200 x 40 tip gives x 488 and y 106, then
    // the rectangle is clamped into the area.
    const int x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24;
    const int y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6;

    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

std::pair<int, int> AlxLookAndFeel::getScrollbarInsets (int w, int h) noexcept
{
    // The thickness is the smaller side. The default width of 18 gives slot inset 1 and thumb
    // inset 2; bars of 15 or less get 0 and 1.
    const int slotInset = juce::jmin (w, h) > 15 ? 1 : 0;
    return { slotInset, slotInset + 1 };
}

void AlxLookAndFeel::getPopupMenuItemSize (const juce::Font& font, const juce::String& text, bool isSeparator,
                                           int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        // Integer division: a standard height of 17 gives 8.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    // Example: font height 11.7 x 1.3 rounds to 15, so a standard height of 17 wins. The width is
    // then the text width rounded up plus 34.
    idealHeight = juce::jmax (standardMenuItemHeight, juce::roundToInt (font.getHeight() * 1.3f));
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 2 * idealHeight;
}

juce::Colour AlxLookAndFeel::createBaseColour (juce::Colour colour, bool hasKeyboardFocus, bool isMouseOver,
                                               bool isDown, bool isEnabled) noexcept
{
    // Saturation is scaled before contrasting, so the pressed or hovered shift applies to the
    // adjusted colour.
    auto c = colour.withMultipliedSaturation (hasKeyboardFocus ? 1.3f : 0.9f);

    if (isDown)
        c = c.contrasting (0.2f);
    else if (isMouseOver)
        c = c.contrasting (0.1f);

    return c.withMultipliedAlpha (isEnabled ? 1.0f : 0.97f);
}

//==============================================================================
void AlxLookAndFeel::setColourScheme (juce::Colour background, juce::Colour highlight)
{
    using namespace juce;
    // The colours for the two base values flow through the table: highlight drives combo, editor
    // and list text, text selection and the rotary fill; background drives combo, button, editor
    // and list backgrounds and the slider thumb.
    const Colour transparent (0x00000000);

    // Rows that copy another colour read the value just set, so the order matters.
    setColour (AlertWindow::backgroundColourId, background.brighter (0.2f));
    setColour (AlertWindow::textColourId, Colours::lightgrey);
    setColour (AlertWindow::outlineColourId, findColour (AlertWindow::backgroundColourId).brighter (0.2f));
    setColour (Label::backgroundColourId, transparent);
    setColour (Label::textColourId, findColour (AlertWindow::textColourId));
    setColour (Label::outlineColourId, transparent);
    setColour (ComboBox::textColourId, highlight);
    setColour (ComboBox::backgroundColourId, background);
    setColour (ComboBox::outlineColourId, transparent);
    setColour (ComboBox::buttonColourId, findColour (ComboBox::backgroundColourId));
    setColour (TextButton::buttonColourId, findColour (ComboBox::buttonColourId));
    setColour (TextButton::buttonOnColourId, findColour (ComboBox::textColourId).withAlpha ((uint8) 128));
    setColour (TextButton::textColourOnId, findColour (Label::textColourId));
    setColour (TextButton::textColourOffId, findColour (Label::textColourId));
    setColour (TextEditor::backgroundColourId, findColour (ComboBox::backgroundColourId));
    setColour (TextEditor::textColourId, findColour (ComboBox::textColourId));
    setColour (TextEditor::highlightColourId, findColour (ComboBox::textColourId));
    setColour (TextEditor::highlightedTextColourId, findColour (ComboBox::backgroundColourId));
    setColour (TextEditor::outlineColourId, findColour (ComboBox::outlineColourId));
    setColour (TextEditor::focusedOutlineColourId, findColour (ComboBox::outlineColourId));
    setColour (TextEditor::shadowColourId, transparent);
    setColour (Slider::backgroundColourId, transparent);
    setColour (Slider::thumbColourId, findColour (ComboBox::buttonColourId));
    setColour (Slider::trackColourId, background.darker (0.1f));
    setColour (Slider::textBoxTextColourId, findColour (TextEditor::textColourId));
    setColour (Slider::textBoxBackgroundColourId, findColour (TextEditor::backgroundColourId));
    setColour (Slider::textBoxHighlightColourId, findColour (TextEditor::highlightColourId));
    setColour (Slider::textBoxOutlineColourId, findColour (TextEditor::outlineColourId));
    setColour (Slider::rotarySliderFillColourId, findColour (ComboBox::textColourId));
    setColour (Slider::rotarySliderOutlineColourId, Colours::red); // set, but never drawn
    setColour (ListBox::backgroundColourId, findColour (ComboBox::backgroundColourId));
    setColour (ListBox::outlineColourId, findColour (ComboBox::outlineColourId));
    setColour (ListBox::textColourId, findColour (ComboBox::textColourId));
    setColour (ScrollBar::thumbColourId, background.brighter (0.8f));
    setColour (ScrollBar::backgroundColourId, transparent);
    setColour (PopupMenu::backgroundColourId, Colours::whitesmoke);
    setColour (PopupMenu::textColourId, schemeGrey);
    // Reads the grey just stored above, so the menu highlight is that grey at a fifth of its
    // alpha.
    setColour (PopupMenu::highlightedBackgroundColourId, findColour (PopupMenu::textColourId).withMultipliedAlpha (0.2f));
    setColour (PopupMenu::highlightedTextColourId, findColour (PopupMenu::textColourId));
    setColour (TooltipWindow::textColourId, schemeGrey);
    setColour (DirectoryContentsDisplayComponent::highlightColourId, findColour (AlertWindow::textColourId));
    setColour (DirectoryContentsDisplayComponent::textColourId, findColour (AlertWindow::textColourId));
}

void AlxLookAndFeel::drawRoundedBox (juce::Graphics& g, float x, float y, float w, float h, float cornerSize,
                                     juce::Colour colour, float outlineThickness,
                                     bool connectedLeft, bool connectedRight, bool connectedTop, bool connectedBottom)
{
    // The corner size and connection flags are accepted for the interface only; the shape below is
    // a plain rectangle.
    juce::ignoreUnused (cornerSize, connectedLeft, connectedRight, connectedTop, connectedBottom);

    if (! isBoxDrawable (w, h, outlineThickness))
        return;

    juce::Path outline;
    outline.addRectangle (x, y, w, h);

    // Both gradient points have x 0, so the colour changes only with y. The stops at 0.11 and 0.12
    // give a bright band near the top, and the two stops at 0.89 make a hard step to a faint white
    // wash at the bottom.
    juce::ColourGradient gradient (colour, 0.0f, y, colour, 0.0f, y + h, false);
    gradient.addColour (0.11, colour.overlaidWith (whiteWithAlpha (51)));
    gradient.addColour (0.12, colour.overlaidWith (whiteWithAlpha (18)));
    gradient.addColour (0.89, colour);
    gradient.addColour (0.89, colour.overlaidWith (whiteWithAlpha (18)));

    g.setGradientFill (gradient);
    g.fillPath (outline);

    g.setColour (blackWithAlpha (128));
    // Mitered joins and butt caps keep the rectangle's corners square.
    g.strokePath (outline, juce::PathStrokeType (outlineThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void AlxLookAndFeel::drawKnob (juce::Graphics& g, float x, float y, float diameter, juce::Colour colour, float rim)
{
    // With rim at least the diameter, the inner disc would have no positive size.
    if (rim >= diameter)
        return;

    // The dark outer disc is derived from the table's combo background, not from colour, so the
    // rim stays dark for every knob colour.
    g.setColour (findColour (juce::ComboBox::backgroundColourId).darker (0.9f));
    g.fillEllipse (x, y, diameter, diameter);

    // Brightest at the top edge, easing to the plain colour by the middle, so the knob looks lit
    // from above.
    juce::ColourGradient gradient (colour.brighter (1.0f), 0.0f, y, colour, 0.0f, y + diameter, false);
    gradient.addColour (0.1, colour.brighter (0.5f));
    gradient.addColour (0.5, colour);

    g.setGradientFill (gradient);
    g.fillEllipse (x + rim, y + rim, diameter - 2.0f * rim, diameter - 2.0f * rim);
}

void AlxLookAndFeel::drawButtonShape (juce::Graphics& g, float x, float y, float w, float h, juce::Colour colour,
                                      bool isMouseOver, bool isDown, bool hasKeyboardFocus, bool isEnabled,
                                      bool connectedLeft, bool connectedRight, bool connectedTop, bool connectedBottom)
{
    const float thickness = getOutlineThickness (isDown, isEnabled);
    // The bools are packed into juce::Button flags so getButtonBoxBounds can serve buttons and
    // combo boxes alike.
    const int flags = (connectedLeft ? juce::Button::ConnectedOnLeft : 0) | (connectedRight ? juce::Button::ConnectedOnRight : 0)
                      | (connectedTop ? juce::Button::ConnectedOnTop : 0) | (connectedBottom ? juce::Button::ConnectedOnBottom : 0);
    const auto box = getButtonBoxBounds (x, y, w, h, thickness, flags);
    const auto base = createBaseColour (colour, hasKeyboardFocus, isMouseOver, isDown, isEnabled);

    // The corner size passed here is ignored by drawRoundedBox.
    drawRoundedBox (g, box.getX(), box.getY(), box.getWidth(), box.getHeight(), 0.4f * h, base, thickness,
                    connectedLeft, connectedRight, connectedTop, connectedBottom);
}

juce::TextLayout AlxLookAndFeel::layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, juce::Font (12.0f, juce::Font::bold), colour);

    juce::TextLayout layout;
    // Both getTooltipBounds and drawTooltip lay out through this method, so the measured size
    // matches what is drawn; the colour does not change the size.
    layout.createLayoutWithBalancedLineLengths (s, 400.0f);
    return layout;
}

//==============================================================================
void AlxLookAndFeel::drawScrollbarButton (juce::Graphics& g, juce::ScrollBar& bar, int width, int height, int direction,
                                          bool, bool, bool isButtonDown)
{
    const float w = (float) width, h = (float) height;
    juce::Path p;

    // Directions follow juce::ScrollBar: 0 up, 1 right, 2 down, anything else left. Each triangle
    // is in proportions of the button, so it scales with it.
    switch (direction)
    {
        case 0: p.addTriangle (0.5f * w, 0.2f * h, 0.1f * w, 0.7f * h, 0.9f * w, 0.7f * h); break;
        case 1: p.addTriangle (0.8f * w, 0.5f * h, 0.3f * w, 0.1f * h, 0.3f * w, 0.9f * h); break;
        case 2: p.addTriangle (0.5f * w, 0.8f * h, 0.1f * w, 0.3f * h, 0.9f * w, 0.3f * h); break;
        default: p.addTriangle (0.2f * w, 0.5f * h, 0.7f * w, 0.1f * h, 0.7f * w, 0.9f * h); break;
    }

    const auto thumb = bar.findColour (juce::ScrollBar::thumbColourId);
    // The pressed arrow is shifted away from the thumb colour so the press shows.
    g.setColour (isButtonDown ? thumb.contrasting (0.2f) : thumb);
    g.fillPath (p);

    g.setColour (blackWithAlpha (128));
    g.strokePath (p, juce::PathStrokeType (0.5f));
}

void AlxLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                    bool isScrollbarVertical, int thumbStart, int thumbSize, bool, bool)
{
    // The scheme sets this background transparent, so by default the fill lets the parent show
    // through.
    g.fillAll (bar.findColour (juce::ScrollBar::backgroundColourId));

    const auto [si, ti] = getScrollbarInsets (width, height);
    const float fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;

    juce::Path slot, thumb;
    juce::Point<float> gloss1, gloss2, shade1, shade2;
    juce::Rectangle<float> farHalf;

    if (isScrollbarVertical)
    {
        // The corner radius is half the slot's thickness, which makes a capsule. The horizontal
        // branch mirrors this with width and height swapped.
        slot.addRoundedRectangle (fx + (float) si, fy + (float) si, fw - 2.0f * (float) si, fh - 2.0f * (float) si,
                                  (fw - 2.0f * (float) si) / 2.0f);

        // With thumbSize 0 the thumb path stays empty, and the thumb fills and stroke below then
        // draw nothing.
        if (thumbSize > 0)
            thumb.addRoundedRectangle (fx + (float) ti, (float) (thumbStart + ti), fw - 2.0f * (float) ti,
                                       (float) (thumbSize - 2 * ti), (fw - 2.0f * (float) ti) / 2.0f);

        // Only the coordinate across the bar matters for these gradient points, so the gloss and
        // shade run across the thickness, not along it.
        gloss1 = { fx, 0.0f };
        gloss2 = { fx + 0.7f * fw, 0.0f };
        shade1 = { fx + 0.6f * fw, 0.0f };
        shade2 = { fx + fw, 0.0f };
        farHalf = { fx + fw / 2.0f, fy, fw / 2.0f, fh };
    }
    else
    {
        slot.addRoundedRectangle (fx + (float) si, fy + (float) si, fw - 2.0f * (float) si, fh - 2.0f * (float) si,
                                  (fh - 2.0f * (float) si) / 2.0f);

        if (thumbSize > 0)
            thumb.addRoundedRectangle ((float) (thumbStart + ti), fy + (float) ti, (float) (thumbSize - 2 * ti),
                                       fh - 2.0f * (float) ti, (fh - 2.0f * (float) ti) / 2.0f);

        gloss1 = { 0.0f, fy };
        gloss2 = { 0.0f, fy + 0.7f * fh };
        shade1 = { 0.0f, fy + 0.6f * fh };
        shade2 = { 0.0f, fy + fh };
        farHalf = { fx, fy + fh / 2.0f, fw, fh / 2.0f };
    }

    const auto thumbColour = bar.findColour (juce::ScrollBar::thumbColourId);

    // The slot gets a dark-to-lighter gloss of the thumb colour, then a shade darkening its far 40
    // percent.
    g.setGradientFill (juce::ColourGradient (thumbColour.overlaidWith (blackWithAlpha (69)), gloss1,
                                             thumbColour.overlaidWith (blackWithAlpha (26)), gloss2, false));
    g.fillPath (slot);

    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, shade1, blackWithAlpha (26), shade2, false));
    g.fillPath (slot);

    g.setColour (thumbColour);
    g.fillPath (thumb);

    {
        // The saved state restores the clip when the block ends, so the far-half clip limits only
        // the thumb's shading and not the outline stroked after.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (farHalf.toNearestInt());
        g.setGradientFill (juce::ColourGradient (blackWithAlpha (13), shade1, juce::Colours::transparentBlack, shade2, false));
        g.fillPath (thumb);
    }

    g.setColour (blackWithAlpha (76));
    g.strokePath (thumb, juce::PathStrokeType (0.4f));
}

// At 18 the bar is thicker than 15, so getScrollbarInsets returns insets of 1 and 2 for bars of
// this width.
int AlxLookAndFeel::getDefaultScrollbarWidth() { return 18; }

juce::Path AlxLookAndFeel::getTickShape (float height)
{
    juce::Path p;
    // The outline is drawn in arbitrary units; the scale-to-fit below maps its bounds into a
    // height x height square, keeping proportions and centred.
    p.startNewSubPath (280.0f, 288.0f);
    p.lineTo (304.0f, 328.0f);
    p.lineTo (352.0f, 256.0f);
    p.lineTo (368.0f, 272.0f);
    p.lineTo (304.0f, 368.0f);
    p.lineTo (264.0f, 304.0f);
    p.closeSubPath();

    p.applyTransform (p.getTransformToScaleToFit (0.0f, 0.0f, height, height, true, juce::Justification::centred));
    return p;
}

void AlxLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                           bool isMouseOverButton, bool isButtonDown)
{
    // hasKeyboardFocus(true) counts focus held by a child component as well.
    drawButtonShape (g, 0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight(), backgroundColour,
                     isMouseOverButton, isButtonDown, button.hasKeyboardFocus (true), button.isEnabled(),
                     button.isConnectedOnLeft(), button.isConnectedOnRight(),
                     button.isConnectedOnTop(), button.isConnectedOnBottom());
}

void AlxLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getPopupMenuFont();
    g.setFont (font);
    // Only the "on" colour is read for both toggle states; setColourScheme sets on and off to the
    // same value.
    g.setColour (button.findColour (juce::TextButton::textColourOnId).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    const int w = button.getWidth(), h = button.getHeight();
    // Example: an 80 x 20 button gives yIndent 4 and cornerSize 10, and font height 11.7 x 0.6
    // rounds to 7. leftIndent is then min(7, 2 + 5) = 7, or 4 when connected on the left.
    const int yIndent = juce::jmin (4, juce::roundToInt ((float) h * 0.3f));
    const int cornerSize = juce::jmin (w, h) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));

    // The last argument lets the text wrap onto at most two lines before it is squeezed.
    g.drawFittedText (button.getButtonText(), leftIndent, yIndent, w - leftIndent - rightIndent, h - 2 * yIndent,
                      juce::Justification::centred, 2);
}

void AlxLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                  bool ticked, bool isEnabled, bool, bool)
{
    const auto textColour = findColour (juce::ComboBox::textColourId);

    juce::Path box;
    box.addRectangle (0.0f, 2.0f, 6.0f, 6.0f);
    // Scale-to-fit works on the path's bounds, so the square fills the largest centred square of
    // the reduced area.
    box.applyTransform (box.getTransformToScaleToFit (x, y + 2.0f, w - 5.0f, h - 5.0f, true, juce::Justification::centred));

    g.setColour (textColour.withAlpha ((juce::uint8) 153));
    g.strokePath (box, juce::PathStrokeType (1.5f));

    if (ticked)
    {
        auto tick = getTickShape (1.0f);
        // The tick is fitted separately, into an area shifted up and larger than the box, so it
        // can overhang the box's outline.
        tick.applyTransform (tick.getTransformToScaleToFit (x, y - 2.0f, w - 2.0f, h - 2.0f, true, juce::Justification::centred));
        // Disabled boxes show their outline but the tick is painted fully transparent.
        g.setColour (isEnabled ? textColour : juce::Colours::transparentBlack);
        g.fillPath (tick);
    }
}

juce::Font AlxLookAndFeel::getAlertWindowMessageFont() { return getPopupMenuFont(); }
juce::Font AlxLookAndFeel::getAlertWindowFont() { return getPopupMenuFont(); }

void AlxLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The colour is the scheme's whitesmoke menu background.
    alxPaintScanlines (g, findColour (juce::PopupMenu::backgroundColourId), width, height);

    g.setColour (schemeGrey.withAlpha ((juce::uint8) 153));
    // A 1-pixel border in the scheme grey at alpha 153, drawn over the fill.
    g.drawRect (0, 0, width, height, 1);
}

namespace
{
/** Watches one popup-menu window and repaints the other desktop windows when it hides or is
    deleted; deletes itself with the window.
*/
class PopupMenuCloseWatcher : private juce::ComponentListener
{
public:
    // The new object is owned by nobody but itself; componentBeingDeleted removes it as a listener
    // and deletes it.
    static void watch (juce::Component& window) { new PopupMenuCloseWatcher (window); }

private:
    explicit PopupMenuCloseWatcher (juce::Component& window) { window.addComponentListener (this); }

    void componentVisibilityChanged (juce::Component& window) override
    {
        // Only the change to hidden matters; a menu becoming visible repaints nothing.
        if (! window.isVisible())
            repaintOtherWindows (window);
    }

    void componentBeingDeleted (juce::Component& window) override
    {
        // The listener is removed before delete this, so the window holds no pointer to freed
        // memory.
        window.removeComponentListener (this);

        // A chosen item leaves the menu visible until the menu is deleted.
        if (window.isVisible())
            repaintOtherWindows (window);

        delete this;
    }

    /** The whole of each window, not only the menu's rectangle: the menu's drop shadow lies
        outside it, and an embedded window's screen position is only as good as its host's.
        The paint itself happens later, on the same display connection that has just taken the
        menu's window away, so it lands on the uncovered area.
    */
    static void repaintOtherWindows (juce::Component& menuWindow)
    {
        auto& desktop = juce::Desktop::getInstance();

        // A window that is not showing is skipped, because a repaint there would paint nothing.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); window != &menuWindow && window->isShowing())
                window->repaint();
    }
};
} // namespace

void AlxLookAndFeel::preparePopupMenuWindow (juce::Component& newWindow)
{
    // The base preparation runs first, so the window is fully set up before the listener is
    // attached.
    juce::LookAndFeel_V3::preparePopupMenuWindow (newWindow);
    PopupMenuCloseWatcher::watch (newWindow);
}

juce::Font AlxLookAndFeel::getPopupMenuFont() { return createPopupMenuFont(); }

void AlxLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                int& idealWidth, int& idealHeight)
{
    // The size goes through the virtual getPopupMenuFont, so a subclass that changes the font also
    // changes the item sizes.
    getPopupMenuItemSize (getPopupMenuFont(), text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
}

void AlxLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool isMouseOverBar, juce::MenuBarComponent& bar)
{
    // While the mouse is over the bar it takes the light popup-menu background; otherwise the dark
    // combo background.
    const int baseId = isMouseOverBar ? (int) juce::PopupMenu::backgroundColourId : (int) juce::ComboBox::backgroundColourId;
    const auto base = findColour (baseId)
                          .withMultipliedSaturation (0.9f);

    if (! bar.isEnabled())
    {
        g.fillAll (base);
        return;
    }

    // The box runs 4 pixels past each side, so its left and right outline falls outside the
    // component. Only the top and bottom lines and the gloss show.
    drawRoundedBox (g, -4.0f, 0.0f, (float) width + 8.0f, (float) height, 0.0f, base, 0.4f, true, true, true, true);
}

int AlxLookAndFeel::getDefaultMenuBarHeight() { return 20; }

juce::Font AlxLookAndFeel::getMenuBarFont (juce::MenuBarComponent&, int, const juce::String&) { return getPopupMenuFont(); }

void AlxLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex, const juce::String& itemText,
                                      bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar, juce::MenuBarComponent& bar)
{
    juce::Colour colour;

    // A disabled bar shows all item text at half alpha with no highlight, whatever the mouse does.
    if (! bar.isEnabled())
    {
        colour = bar.findColour (juce::AlertWindow::textColourId).withMultipliedAlpha (0.5f);
    }
    else if (isMenuOpen || isMouseOverItem)
    {
        g.fillAll (bar.findColour (juce::PopupMenu::highlightedBackgroundColourId));
        colour = bar.findColour (juce::PopupMenu::highlightedTextColourId);
    }
    else
    {
        // The text colour follows the bar background chosen in drawMenuBarBackground: grey on the
        // light background under the mouse, light grey on the dark one.
        colour = bar.findColour (isMouseOverBar ? (int) juce::PopupMenu::textColourId : (int) juce::AlertWindow::textColourId);
    }

    g.setColour (colour);
    g.setFont (getMenuBarFont (bar, itemIndex, itemText));
    g.drawFittedText (itemText, 0, 0, width, height, juce::Justification::centred, 1);
}

void AlxLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                   int, int, int, int, juce::ComboBox& box)
{
    const bool enabled = box.isEnabled();
    // The first child (in a juce::ComboBox, normally its label) can take the mouse, so hovering it
    // also counts as hovering the box.
    auto* first = box.getNumChildComponents() > 0 ? box.getChildComponent (0) : nullptr;
    const bool over = (box.isMouseOver() || (first != nullptr && first->isMouseOver())) && enabled;

    drawButtonShape (g, 0.0f, 0.0f, (float) width, (float) height, box.findColour (juce::ComboBox::buttonColourId),
                     over, isButtonDown, box.hasKeyboardFocus (true), enabled, true, true, true, true);

    const auto arrow = getComboArrow ((float) width, (float) height);
    juce::Path p;
    p.addTriangle (arrow[0], arrow[1], arrow[2]);

    g.setColour (box.findColour (juce::TextButton::textColourOnId).withAlpha (enabled ? 1.0f : 0.5f));
    g.fillPath (p);
}

juce::Font AlxLookAndFeel::getComboBoxFont (juce::ComboBox&) { return getPopupMenuFont(); }

juce::Font AlxLookAndFeel::getLabelFont (juce::Label&) { return getPopupMenuFont(); }

void AlxLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                       float startAngle, float endAngle, juce::Slider& slider)
{
    const auto geometry = getRotaryGeometry (x, y, width, height);
    const float R = geometry.radius;
    const float cx = geometry.centreX, cy = geometry.centreY;
    // Example: start -2.4, end 2.4 and position 0.5 give angle 0, straight up; position 0 gives
    // -2.4.
    const float angle = startAngle + position * (endAngle - startAngle);
    const bool enabled = slider.isEnabled();
    const bool over = (slider.isMouseOverOrDragging()) && enabled;

    // The knob takes the look and feel's own button colour, not the slider's.
    auto knobColour = findColour (juce::ComboBox::buttonColourId).withMultipliedSaturation (0.9f);

    if (over)
        knobColour = knobColour.contrasting (0.1f);

    if (! enabled)
        knobColour = knobColour.withMultipliedAlpha (0.5f);

    const float knobRadius = geometry.knobDiameter * 0.5f;
    drawKnob (g, cx - knobRadius, cy - knobRadius, geometry.knobDiameter, knobColour, geometry.knobRim);

    // Unlike the knob, the ring and pointer read the slider's colours, so a per-slider colour
    // changes them. The fill is at 0.7 alpha except while hovered or dragged.
    auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId).withAlpha (over ? 1.0f : 0.7f);

    if (! enabled)
        fill = fill.withAlpha ((juce::uint8) 76);

    juce::Path ring;
    // The filled arc runs only from the start angle to the current one. Proportion 0.85 matches
    // ringInner, so the ring lies outside the knob's diameter of 0.765 R.
    ring.addPieSegment (cx - R, cy - R, 2.0f * R, 2.0f * R, startAngle, angle, 0.85f);
    g.setColour (fill);
    g.fillPath (ring);

    juce::Path pointer;
    pointer.addRectangle (geometry.pointer);
    // Rotation comes before translation because the pointer rectangle is defined about the origin.
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));

    auto pointerColour = slider.findColour (juce::AlertWindow::textColourId);

    if (! enabled)
        pointerColour = pointerColour.withAlpha ((juce::uint8) 128);

    g.setColour (pointerColour);
    g.fillPath (pointer);
}

juce::Rectangle<int> AlxLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                       juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    // The casts truncate. Example: a layout of 120.4 x 15.2 gives a 134 x 21 tip, 7 and 3 pixels
    // of padding on each side.
    const int w = (int) (layout.getWidth() + 14.0f);
    const int h = (int) (layout.getHeight() + 6.0f);

    return placeTooltip (w, h, screenPos, parentArea);
}

void AlxLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // setColourScheme does not set this id, so the background comes from the base look and feel's
    // table.
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));

    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, juce::Rectangle<float> ((float) width, (float) height));
}
