#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/*  The editor's appearance: a colour scheme derived from a background and a highlight colour,
    one small bold font for nearly all text, and our own drawing of buttons, combo boxes, rotary
    knobs, tick boxes, scrollbars, popup menus, the menu bar and tooltips. Everything else is
    drawn by juce::LookAndFeel_V3 with the scheme's colours.

    The geometry of the drawings is computed by the small static helpers below (pure functions),
    which the drawing operations use and the tests check.

    Box corners: drawButtonShape hands drawRoundedBox a corner size of 0.4 x the button height and
    the connected-edge flags, but the box is drawn with square corners (a plain rectangle); the
    buttons are small and sit in rows of connected neighbours, where rounding only some corners
    looks uneven.

    Threads: message thread (all drawing and colour lookups). The colour table is written only by
    the constructors.
*/
class AlxLookAndFeel : public juce::LookAndFeel_V3
{
public:
    /** The default scheme: a dark grey background and a light blue highlight. */
    static constexpr juce::uint32 defaultBackground = 0xff434343;
    static constexpr juce::uint32 defaultHighlight = 0xff6acdfe;

    /** Message thread. Sets the default scheme and switches native alert windows on. */
    AlxLookAndFeel();
    ~AlxLookAndFeel() override = default;

    //==============================================================================
    // Pure geometry of the drawings (any thread)

    /** The popup-menu font (and with it every text font): bold, 11.7 high, horizontal scale 0.85. */
    static juce::Font createPopupMenuFont();

    /** Outline thickness of a button body: 1.2 pressed, 0.7 otherwise, 0.4 when disabled. */
    static float getOutlineThickness (bool isDown, bool isEnabled) noexcept;

    /** The box of a button body inside (x, y, w, h): connected edges (juce::Button::ConnectedOn*
        flags) are indented by 0.5, free edges by half the outline thickness.
    */
    static juce::Rectangle<float> getButtonBoxBounds (float x, float y, float w, float h, float thickness, int connectedEdgeFlags) noexcept;

    /** False when a box is too small for its outline: width or height at most 1.1 x thickness. */
    static bool isBoxDrawable (float w, float h, float thickness) noexcept;

    /** The down-pointing arrow of a combo box of w x h, in its right-hand square: apex first,
        then the right and the left end of the base.
    */
    static std::array<juce::Point<float>, 3> getComboArrow (float w, float h) noexcept;

    struct RotaryGeometry
    {
        float radius = 0;              // R: the smaller half of width and height (integer halves)
        float centreX = 0, centreY = 0;
        float knobDiameter = 0;        // 2 x R x 0.85 x 0.9
        float knobRim = 0;             // a tenth of the knob's radius
        float ringInner = 0, ringOuter = 0;
        juce::Rectangle<float> pointer; // before rotation, about the centre
    };

    /** The parts of a rotary slider drawn in (x, y, w, h). */
    static RotaryGeometry getRotaryGeometry (int x, int y, int w, int h) noexcept;

    /** Where a tooltip of w x h goes for the pointer at screenPos: left of it when the pointer is
        right of the area's centre, else right of it; above it when below the centre, else below
        it; then kept inside the area.
    */
    static juce::Rectangle<int> placeTooltip (int w, int h, juce::Point<int> screenPos, juce::Rectangle<int> parentArea) noexcept;

    /** Insets of a scrollbar's slot and thumb: 1 and 2 when its thickness is over 15, else 0 and 1. */
    static std::pair<int, int> getScrollbarInsets (int w, int h) noexcept;

    /** The size of a popup-menu item: separators 50 wide and half the standard height (10 without
        one); items max (standard height, the font height x 1.3 rounded) high and the text's
        width rounded up plus twice that height wide.
    */
    static void getPopupMenuItemSize (const juce::Font& font, const juce::String& text, bool isSeparator,
                                      int standardMenuItemHeight, int& idealWidth, int& idealHeight);

    /** A button body's colour: saturation x1.3 with keyboard focus, else x0.9; contrasting(0.2)
        when down, else contrasting(0.1) when the mouse is over it; alpha x0.97 when disabled.
    */
    static juce::Colour createBaseColour (juce::Colour colour, bool hasKeyboardFocus, bool isMouseOver,
                                          bool isDown, bool isEnabled) noexcept;

    //==============================================================================
    /** Message thread. Fills the colour table from the two base colours, in table order. */
    virtual void setColourScheme (juce::Colour background, juce::Colour highlight);

    /** Message thread. A box with a vertical gloss gradient and a black outline of the given
        thickness; nothing when it is too small for its outline. Square corners (see above).
    */
    virtual void drawRoundedBox (juce::Graphics& g, float x, float y, float w, float h, float cornerSize,
                                 juce::Colour colour, float outlineThickness,
                                 bool connectedLeft, bool connectedRight, bool connectedTop, bool connectedBottom);

    /** Message thread. A knob: a dark disc with an inner gradient disc inset by rim; nothing
        when rim >= diameter.
    */
    virtual void drawKnob (juce::Graphics& g, float x, float y, float diameter, juce::Colour colour, float rim);

    /** Message thread. The body of a button or combo box in (x, y, w, h). */
    virtual void drawButtonShape (juce::Graphics& g, float x, float y, float w, float h, juce::Colour colour,
                                  bool isMouseOver, bool isDown, bool hasKeyboardFocus, bool isEnabled,
                                  bool connectedLeft, bool connectedRight, bool connectedTop, bool connectedBottom);

    /** Message thread. The tooltip text laid out centred, at most 400 wide, in a bold 12 font. */
    virtual juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);

    //==============================================================================
    // juce::LookAndFeel overrides
    void drawScrollbarButton (juce::Graphics&, juce::ScrollBar&, int width, int height, int buttonDirection,
                              bool isScrollbarVertical, bool isMouseOverButton, bool isButtonDown) override;
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;

    juce::Path getTickShape (float height) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOverButton, bool isButtonDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool isMouseOverButton, bool isButtonDown) override;

    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;

    /** Message thread, for every popup-menu window (combo-box lists included) as it is made:
        when the window hides or goes, every other window of the process on the desktop repaints
        in full. On X11 the area a closed menu uncovers is repainted only when the editor's
        window handles the server's expose events, and in a plug-in the framework reads its X
        connection only when the host idles the editor and the connection's socket has data: an
        expose event that another call has already taken off the socket (the framework's own
        paint bookkeeping does) waits unhandled until other input arrives, seconds later or
        never. Until then the area keeps the menu's picture, or black.
    */
    void preparePopupMenuWindow (juce::Component& newWindow) override;

    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar, juce::MenuBarComponent&) override;
    int getDefaultMenuBarHeight() override;
    juce::Font getMenuBarFont (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar, juce::MenuBarComponent&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    juce::Font getLabelFont (juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

private:
    JUCE_DECLARE_NON_COPYABLE (AlxLookAndFeel)
};

//==============================================================================
/** The look and feel the editor installs: the default scheme. */
class AlxQuorvantineLookAndFeel : public AlxLookAndFeel
{
public:
    AlxQuorvantineLookAndFeel();
    ~AlxQuorvantineLookAndFeel() override = default;
};

//==============================================================================
/*  One AlxQuorvantineLookAndFeel shared by every editor of the process. Each open editor holds
    one AlxSharedLookAndFeel; while at least one is held the look and feel is the framework's
    default, and the last one released resets the default and deletes it. Message thread.
*/
class AlxSharedLookAndFeel
{
public:
    AlxSharedLookAndFeel() = default;

    AlxQuorvantineLookAndFeel& get() const { return holder->lookAndFeel; }

private:
    struct Installation
    {
        Installation();
        ~Installation();

        AlxQuorvantineLookAndFeel lookAndFeel;
    };

    juce::SharedResourcePointer<Installation> holder;
};
