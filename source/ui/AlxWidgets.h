#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  Thin widgets with the few behaviours the editor needs. They live as child components of
    panels and controls; message thread only.
*/

//==============================================================================
/** A label in the popup-menu font of the look and feel it finds at construction (its own, else
    the framework's default, since it has no parent yet).
*/
class AlxLabel : public juce::Label
{
public:
    AlxLabel (const juce::String& name, const juce::String& text);
    ~AlxLabel() override = default;
};

//==============================================================================
/** A slider that leaves the mouse wheel to its parent (the editor steps the wheel target). */
class AlxSlider : public juce::Slider
{
public:
    explicit AlxSlider (const juce::String& name);
    ~AlxSlider() override = default;

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
};

//==============================================================================
/** A combo box that wants keyboard focus and repaints when the mouse enters or leaves it. */
class AlxComboBox : public juce::ComboBox
{
public:
    explicit AlxComboBox (const juce::String& name);
    ~AlxComboBox() override = default;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
};

//==============================================================================
class AlxTextButton : public juce::TextButton
{
public:
    explicit AlxTextButton (const juce::String& name = {}) : juce::TextButton (name) {}
    ~AlxTextButton() override = default;
};

//==============================================================================
/** An image button drawn on the button background, which can blink: while blinking its toggle
    state flips at every timer tick (the first tick switches it on).
*/
class AlxDrawableButton : public juce::DrawableButton, private juce::Timer
{
public:
    explicit AlxDrawableButton (const juce::String& name);
    ~AlxDrawableButton() override;

    /** Message thread. Shows image (copied) on the button; a missing image leaves it without one. */
    void setImage (const juce::Drawable* image);

    /** Message thread. */
    virtual bool isBlinking() const;

    /** Message thread. Starting a stopped blink begins with the off phase and switches on after
        periodMs; stopping a blink leaves the button off; anything else changes nothing (a
        running blink keeps its period).
    */
    virtual void setBlinking (bool on, int periodMs);

    /** Message thread: one blink phase (public for tests). */
    void timerCallback() override;

private:
    bool blinking = false;
    bool blinkPhase = false;

    JUCE_DECLARE_NON_COPYABLE (AlxDrawableButton)
};
