/*
 * Implements the editor's small widgets as JUCE subclasses that each change one behaviour: a label
 * in the popup-menu font, a slider that hands wheel events to its parent, a combo box that takes
 * focus and repaints on hover, and an image button whose toggle state a timer flips while it
 * blinks.
 */
#include "ui/AlxWidgets.h"

//==============================================================================
AlxLabel::AlxLabel (const juce::String& name, const juce::String& text) : juce::Label (name, text)
{
    setFont (getLookAndFeel().getPopupMenuFont());
}

//==============================================================================
AlxSlider::AlxSlider (const juce::String& name) : juce::Slider (name) {}

// Bypassing juce::Slider's own handler means the wheel never changes this slider's value.
void AlxSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Component's own handler passes the event up to the parent.
    juce::Component::mouseWheelMove (e, wheel);
}

//==============================================================================
AlxComboBox::AlxComboBox (const juce::String& name) : juce::ComboBox (name)
{
    setWantsKeyboardFocus (true);
}

void AlxComboBox::mouseEnter (const juce::MouseEvent& e)
{
    juce::ComboBox::mouseEnter (e);
    repaint();
}

void AlxComboBox::mouseExit (const juce::MouseEvent& e)
{
    juce::ComboBox::mouseExit (e);
    repaint();
}

//==============================================================================
AlxDrawableButton::AlxDrawableButton (const juce::String& name)
    : juce::DrawableButton (name, juce::DrawableButton::ImageOnButtonBackground)
{
    // Both background colours are the button colour, so flipping the toggle state does not change
    // the background.
    const auto colour = findColour (juce::TextButton::buttonColourId);
    setColour (juce::DrawableButton::backgroundColourId, colour);
    setColour (juce::DrawableButton::backgroundOnColourId, colour);
}

AlxDrawableButton::~AlxDrawableButton()
{
    // Stops ticks first, so no timerCallback runs while the button is being torn down.
    stopTimer();
}

void AlxDrawableButton::setImage (const juce::Drawable* image)
{
    // A null image is ignored, leaving whatever images the button already has.
    if (image != nullptr)
        setImages (image);
}

bool AlxDrawableButton::isBlinking() const
{
    return blinking;
}

void AlxDrawableButton::setBlinking (bool on, int periodMs)
{
    // Example: setBlinking (true, 500) starts in the off phase, turns on at 500 ms and off at 1000
    // ms.
    if (on && ! blinking)
    {
        blinking = true;
        blinkPhase = false;
        startTimer (periodMs);
    }
    else if (! on && blinking)
    {
        blinking = false;
        stopTimer();
        setToggleState (false, juce::dontSendNotification);
    }
}

void AlxDrawableButton::timerCallback()
{
    blinkPhase = ! blinkPhase;
    setToggleState (blinkPhase, juce::dontSendNotification);
}
