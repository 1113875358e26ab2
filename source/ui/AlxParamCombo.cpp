/*
 * A combo-box parameter control: a right-aligned label, a wheel button, a modulation button shown
 * only when currentPartner is set, the combo, and decrease/increase step buttons. rebuild fills
 * the list from the domain's values, then the commands that have text after a separator. refresh
 * selects the current value and copies its tooltip and enabled state. Choosing an item either sets
 * the value by index or, for a command, resets the box and posts the command to the domain. The
 * step buttons move to the domain's next or previous value.
 */
#include "ui/AlxParamCombo.h"

#include "ui/AlxUiResources.h"

namespace
{
// Marks every edge as connected, which JUCE look-and-feels draw with square corners.
constexpr int allEdges = juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                         | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom;

std::unique_ptr<AlxDrawableButton> createStepButton (const juce::String& name, const juce::String& image, juce::Button::Listener* listener)
{
    auto button = std::make_unique<AlxDrawableButton> (name);
    const auto drawable = AlxUiResources::loadIcon (image);
    button->setImage (drawable.get());
    button->setConnectedEdges (allEdges);
    button->addListener (listener);
    return button;
}
} // namespace

AlxParamCombo::AlxParamCombo (AlxEditor* editorToUse, int labelWidthToUse, int comboWidthToUse)
    : AlxParamControl (editorToUse),
      labelWidth (labelWidthToUse != 0 ? labelWidthToUse : defaultLabelWidth),
      comboWidth (comboWidthToUse != 0 ? comboWidthToUse : defaultComboWidth)
{
    label = std::make_unique<AlxLabel> ("label", juce::String());
    label->setJustificationType (juce::Justification::right);
    addAndMakeVisible (*label);

    wheelButton = createWheelButton (this);
    addAndMakeVisible (*wheelButton);

    modulationButton = createModulationButton ("Select LFO for modulation of this parameter", this);
    // Added hidden; resized shows it only when currentPartner returns something.
    addChildComponent (*modulationButton);

    combo = std::make_unique<AlxComboBox> ("combo");
    combo->addListener (this);
    addAndMakeVisible (*combo);

    decreaseButton = createStepButton ("decreaseButton", "decrease.svg", this);
    addAndMakeVisible (*decreaseButton);

    increaseButton = createStepButton ("increaseButton", "increase.svg", this);
    addAndMakeVisible (*increaseButton);

    setModulationWidgets (wheelButton.get(), modulationButton.get(),
                          { combo.get(), increaseButton.get(), decreaseButton.get(), wheelButton.get() });
    resized();
    // Sizes the children first, then sets the initial modulation state.
    updateModulationState();
}

AlxParamCombo::~AlxParamCombo()
{
    combo->removeListener (this);

    for (auto* b : { wheelButton.get(), modulationButton.get(), increaseButton.get(), decreaseButton.get() })
        b->removeListener (this);
}

//==============================================================================
int AlxParamCombo::getPreferredWidth() const
{
    // The extra 60 or 61 pixels cover the wheel button and both step buttons. For example, with
    // label 45 and combo 140 and no partner, the increase button ends at 245, so the width is 246;
    // with a partner the combo loses 19 and the buttons end at 244, giving 245.
    return labelWidth + comboWidth + (currentPartner() != nullptr ? 60 : 61);
}

int AlxParamCombo::getPreferredHeight() const { return 19; }
int AlxParamCombo::getSpacing() const { return -2; }

void AlxParamCombo::resized()
{
    const int L = labelWidth, W = comboWidth;

    label->setBounds (0, 0, L, 19);
    wheelButton->setBounds (L + 6, 0, 19, 19);

    if (currentPartner() != nullptr)
    {
        modulationButton->setBounds (L + 24, 0, 19, 19);
        modulationButton->setVisible (true);
        // With a partner, the combo moves right by 18 and shrinks by 19 to make room for the
        // modulation button.
        combo->setBounds (L + 42, 0, W - 19, 19);
    }
    else
    {
        modulationButton->setVisible (false);
        combo->setBounds (L + 24, 0, W, 19);
    }

    // The decrease button overlaps the combo's right edge by one pixel, and the increase button
    // overlaps the decrease button by one.
    decreaseButton->setBounds (combo->getRight() - 1, 0, 19, 19);
    increaseButton->setBounds (combo->getRight() + 17, 0, 19, 19);
}

//==============================================================================
std::vector<AlxDomainCommand*> AlxParamCombo::listedCommands() const
{
    std::vector<AlxDomainCommand*> listed;

    if (parameter != nullptr)
        if (auto* domain = parameter->getDomain())
            for (auto* command : domain->getCommands())
                if (command != nullptr && command->text.isNotEmpty())
                    listed.push_back (command);

    return listed;
}

void AlxParamCombo::rebuild (bool keepSelection)
{
    if (parameter == nullptr)
        return;

    // Read before the clear, so keepSelection can restore it.
    const int selectedId = combo->getSelectedId();
    const juce::ScopedLock sl (parameter->getLock());
    auto* domain = parameter->getDomain();

    label->setText ({}, juce::dontSendNotification);

    // Cleared without a notification: a queued one could write the old choice back after the
    // host changed the value; refresh selects the current value anyway.
    combo->clear (juce::dontSendNotification);

    label->setText (parameter->getShortName().toLowerCase(), juce::dontSendNotification);
    label->setTooltip (parameter->getHelpText());

    if (domain == nullptr)
        return;

    for (auto* value : domain->getValues())
        if (value->getListText().isNotEmpty())
            combo->addItem (value->getListText(), domain->getIndexOf (value, false) + 1);

    const auto commands = listedCommands();

    if (! commands.empty())
    {
        combo->addSeparator();

        for (auto* command : commands)
            combo->addItem (command->text, combo->getNumItems() + 1);
    }

    if (keepSelection)
        combo->setSelectedId (selectedId, juce::dontSendNotification);
}

void AlxParamCombo::refresh()
{
    if (parameter == nullptr)
        return;

    // Copied under the lock, shown after it: the host's audio thread takes it to set the value.
    juce::String description;
    int index = 0;
    bool enabled = true;
    {
        const juce::ScopedLock sl (parameter->getLock());
        index = parameter->getValueIndex();

        if (auto* value = parameter->getValue())
            description = value->getDescription();

        enabled = parameter->isEnabled();
    }

    // Selects the item at the list position equal to the value index, not the item whose id is
    // index + 1.
    combo->setSelectedId (combo->getItemId (index), juce::dontSendNotification);
    combo->setTooltip (description);
    setEnabled (enabled);
    updateModulationState();
}

//==============================================================================
void AlxParamCombo::comboBoxChanged (juce::ComboBox*)
{
    if (parameter == nullptr)
        return;

    const int id = combo->getSelectedId();

    // An id of 0 or less means nothing is selected.
    if (id <= 0)
        return;

    const auto commands = listedCommands();
    // k is the number of value items. With 4 values and 2 commands, k = 6 - 2 = 4, and id 6 maps
    // to command index 1.
    const int k = combo->getNumItems() - (int) commands.size();

    if (id > k)
    {
        // A command: the box goes back to the current value, the domain announces the command.
        int index = 0;
        {
            const juce::ScopedLock sl (parameter->getLock());
            index = parameter->getValueIndex();
        }

        // Puts the box back on the current value without a notification, so choosing a command
        // never changes the value.
        combo->setSelectedId (combo->getItemId (index), juce::dontSendNotification);

        const auto commandIndex = (size_t) (id - k - 1);

        if (auto* domain = parameter->getDomain(); domain != nullptr && commandIndex < commands.size())
            domain->postCommand (commands[commandIndex]);

        return;
    }

    // The id minus 1 gives back the domain index from rebuild.
    setValueAtIndex (id - 1, "AlxParamCombo");
}

void AlxParamCombo::step (bool forward)
{
    if (parameter == nullptr)
        return;

    {
        const AlxScopedParameterLock sl (parameter->getLock());
        auto* domain = parameter->getDomain();
        auto* current = parameter->getValue();

        if (domain == nullptr || current == nullptr)
            return;

        auto* next = forward ? domain->getNext (current, 1) : domain->getPrevious (current, 1);

        // When the domain has no further value in that direction, nothing changes.
        if (next == nullptr)
            return;

        parameter->setValue (next, AlxChangeSource::userInterface, false, true);
    }

    // Runs after the scoped lock is released; refresh takes the parameter lock itself.
    refresh();
}

void AlxParamCombo::buttonClicked (juce::Button* button)
{
    if (button == wheelButton.get())
        wheelButtonClicked (wheelButton->getToggleState());
    else if (button == modulationButton.get())
        showModulationMenu (*modulationButton);
    else if (button == decreaseButton.get())
        step (false);
    else if (button == increaseButton.get())
        step (true);
}
