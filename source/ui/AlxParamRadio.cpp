/*
 * Shows a list-domain parameter as image radio buttons, one per domain value, with a label under
 * them. rebuild recreates the buttons and label as owned children in domain order, so a button's
 * position equals its value index: refresh selects by that index, and clicks pass it to
 * setValueAtIndex. The icons are loaded once and shared by every rebuild.
 */
#include "ui/AlxParamRadio.h"

#include "ui/AlxUiResources.h"

#include <algorithm>

AlxParamRadio::AlxParamRadio (AlxEditor* editorToUse) : AlxParamControl (editorToUse)
{
    // Icon k-1 goes to the button of value k-1; rebuild gives any value past the fifth a button
    // without an image.
    for (int k = 1; k <= numIcons; ++k)
        icons.push_back (AlxUiResources::loadIcon ("radio" + juce::String (k) + ".svg"));
}

AlxParamRadio::~AlxParamRadio()
{
    removeButtons();
}

void AlxParamRadio::removeButtons()
{
    // Listeners are removed before the owned children are deleted, and the label pointer is
    // cleared because deleteOwnedChildren frees it. Both rebuild and the destructor rely on this.
    for (auto* b : buttons)
        b->removeListener (this);

    buttons.clear();
    label = nullptr;
    deleteOwnedChildren();
}

int AlxParamRadio::getPreferredWidth() const
{
    int w = 0, h = 0;
    // A measure only, nothing moves: three buttons give 57 x 38 in a row and 19 x 66 in a column.
    layoutButtons (w, h, true);
    return w;
}

int AlxParamRadio::getPreferredHeight() const
{
    int w = 0, h = 0;
    layoutButtons (w, h, true);
    return h;
}

void AlxParamRadio::layoutButtons (int& width, int& height, bool measureOnly) const
{
    const int n = (int) buttons.size();

    if (vertical)
    {
        width = 19;
        height = 22 * n;
    }
    else
    {
        width = 19 * n;
        height = 38;
    }

    if (measureOnly)
        return;

    for (int k = 0; k < n; ++k)
    {
        if (vertical)
            buttons[(size_t) k]->setBounds (0, 22 * k, 19, 22);
        else
            buttons[(size_t) k]->setBounds (19 * k, 0, 19, 19);
    }

    if (label != nullptr)
    {
        // The label spans the whole row under the buttons. It is hidden in the column arrangement,
        // whose height leaves it no room.
        label->setBounds (0, 19, 19 * n, 19);
        label->setVisible (! vertical);
    }
}

void AlxParamRadio::resized()
{
    int w = 0, h = 0;
    layoutButtons (w, h, false);
}

void AlxParamRadio::rebuild (bool)
{
    if (parameter == nullptr)
        return;

    const juce::ScopedLock sl (parameter->getLock());

    // keepSelection is ignored: the buttons are always recreated, and refresh selects again
    // afterwards.
    removeButtons();

    auto newLabel = std::make_unique<AlxLabel> ("label", parameter->getShortName());
    newLabel->setJustificationType (juce::Justification::centred);
    newLabel->setTooltip (parameter->getHelpText());
    label = addOwnedChild (std::move (newLabel));

    if (auto* domain = parameter->getDomain())
    {
        int k = 0;

        for (auto* value : domain->getValues())
        {
            auto button = std::make_unique<AlxDrawableButton> (value->getText());

            if (k < (int) icons.size())
                button->setImage (icons[(size_t) k].get());

            button->setTooltip (value->getDescription());
            button->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                                       | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
            button->addListener (this);
            // Every button of this control shares group 1, so toggling one on releases the others.
            button->setRadioGroupId (1);
            buttons.push_back (addOwnedChild (std::move (button)));
            ++k;
        }
    }

    resized();
}

void AlxParamRadio::refresh()
{
    if (parameter == nullptr)
        return;

    int index = 0;
    bool enabled = true;
    {
        const juce::ScopedLock sl (parameter->getLock());
        index = parameter->getValueIndex();
        enabled = parameter->isEnabled();
    }

    // The radio group switches the other buttons off.
    if (index >= 0 && index < (int) buttons.size())
        buttons[(size_t) index]->setToggleState (true, juce::dontSendNotification);

    setEnabled (enabled);
}

void AlxParamRadio::buttonClicked (juce::Button* button)
{
    // Only the control's own buttons count; the position found is the domain value index because
    // the buttons were created in domain order.
    const auto it = std::find (buttons.begin(), buttons.end(), button);

    if (it != buttons.end())
        setValueAtIndex ((int) (it - buttons.begin()), "AlxParamRadio");
}
