/*
 * Wraps a two-state parameter in one toggling text button. rebuild, under the parameter's lock,
 * replaces the button with a fresh one labelled with the lower-case short name and set from the
 * value index. refresh later copies the index and the enabled state onto it without notifying. A
 * click writes index 1 or 0 back through setValueAtIndex. One layoutButton call both measures and
 * places the single 19-pixel-high strip.
 */
#include "ui/AlxParamToggle.h"

AlxParamToggle::AlxParamToggle (AlxEditor* editorToUse, int buttonWidthToUse)
    : AlxParamControl (editorToUse), buttonWidth (buttonWidthToUse != 0 ? buttonWidthToUse : defaultButtonWidth)
{
}

AlxParamToggle::~AlxParamToggle()
{
    if (button != nullptr)
        button->removeListener (this);
}

int AlxParamToggle::getPreferredWidth() const
{
    int w = 0, h = 0;
    layoutButton (w, h, true);
    return w;
}

int AlxParamToggle::getPreferredHeight() const
{
    int w = 0, h = 0;
    layoutButton (w, h, true);
    return h;
}

void AlxParamToggle::layoutButton (int& width, int& height, bool measureOnly) const
{
    // Without a button the width is 0, so an unbuilt control takes no room while its height stays
    // 19.
    width = button != nullptr ? buttonWidth : 0;
    height = 19;

    if (! measureOnly && button != nullptr)
        button->setBounds (0, 0, buttonWidth, 19);
}

void AlxParamToggle::resized()
{
    int w = 0, h = 0;
    layoutButton (w, h, false);
}

void AlxParamToggle::rebuild (bool)
{
    if (parameter == nullptr)
        return;

    const juce::ScopedLock sl (parameter->getLock());

    // The old button stops reporting to this before deleteOwnedChildren destroys it, and button is
    // cleared first so no pointer into the deleted child remains.
    if (button != nullptr)
        button->removeListener (this);

    button = nullptr;
    deleteOwnedChildren();

    auto newButton = std::make_unique<AlxTextButton>();
    newButton->addListener (this);
    newButton->setButtonText (parameter->getShortName().toLowerCase());
    newButton->setClickingTogglesState (true);
    newButton->setTooltip (parameter->getHelpText());
    // dontSendNotification keeps this initial state from reaching buttonClicked and writing the
    // parameter back.
    newButton->setToggleState (parameter->getValueIndex() == 1, juce::dontSendNotification);
    newButton->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                                  | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    button = addOwnedChild (std::move (newButton));

    resized();
}

void AlxParamToggle::refresh()
{
    if (parameter == nullptr || button == nullptr)
        return;

    // Index and enabled state are read together under the lock, and the widgets are only touched
    // after it is released.
    int index = 0;
    bool enabled = true;
    {
        const juce::ScopedLock sl (parameter->getLock());
        index = parameter->getValueIndex();
        enabled = parameter->isEnabled();
    }

    button->setToggleState (index == 1, juce::dontSendNotification);
    button->setEnabled (enabled);
}

void AlxParamToggle::buttonClicked (juce::Button* clicked)
{
    if (clicked != button || button == nullptr)
        return;

    setValueAtIndex (button->getToggleState() ? 1 : 0, "AlxParamToggle");
}
