/*
 * Shows a list-domain parameter as a knob whose position is the value index, next to an editable
 * value box, a label, a wheel button and a modulation button that appears only while a partner
 * exists. Turning the knob writes through setValueAtIndex, and typed text is matched with
 * findByNumericText. A drag sets the parameter's gesture flag on and off again, and while it lasts
 * refresh leaves the knob where the mouse put it. layoutStyle 2 puts the label on the left;
 * otherwise the label sits under the parts.
 */
#include "ui/AlxParamRotary.h"

#include "core/AlxDiagnostics.h"

AlxParamRotary::AlxParamRotary (AlxEditor* editorToUse) : AlxParamControl (editorToUse)
{
    label = std::make_unique<AlxLabel> ("label", juce::String());
    label->setJustificationType (juce::Justification::centred);
    addAndMakeVisible (*label);

    wheelButton = createWheelButton (this);
    addAndMakeVisible (*wheelButton);

    modulationButton = createModulationButton ("Assign a modulation source to this parameter", this);
    // Added hidden; layoutParts shows it only while a partner exists.
    addChildComponent (*modulationButton);

    valueBox = std::make_unique<AlxLabel> ("valueBox", "000.0");
    valueBox->setJustificationType (juce::Justification::centred);
    // Edits start on a single click, and losing focus keeps the typed text, which then reaches
    // labelTextChanged.
    valueBox->setEditable (true, false, false);
    valueBox->setColour (juce::Label::backgroundColourId, findColour (juce::ComboBox::backgroundColourId));
    valueBox->setColour (juce::Label::textColourId, findColour (juce::ComboBox::textColourId));
    valueBox->setColour (juce::TextEditor::textColourId, findColour (juce::ComboBox::textColourId));
    valueBox->setColour (juce::Label::outlineColourId, findColour (juce::ComboBox::outlineColourId));
    valueBox->addListener (this);
    addAndMakeVisible (*valueBox);

    knob = std::make_unique<AlxSlider> ("knob");
    knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // Placeholder range; rebuild replaces it with the domain's index range.
    knob->setRange (0.0, 100.0, 1.0);
    knob->addListener (this);
    addAndMakeVisible (*knob);

    // layoutStyle is set before the first resized so that this first layout already uses it.
    setModulationWidgets (wheelButton.get(), modulationButton.get(), { wheelButton.get(), valueBox.get(), knob.get() });
    layoutStyle = 1;
    resized();
    updateModulationState();
}

AlxParamRotary::~AlxParamRotary()
{
    // A control destroyed mid-drag ends the gesture, so the parameter is not left with the gesture
    // active.
    if (dragging && parameter != nullptr)
    {
        dragging = false;
        parameter->setGestureActive (false);
    }

    knob->removeListener (this);
    valueBox->removeListener (this);
    wheelButton->removeListener (this);
    modulationButton->removeListener (this);
}

//==============================================================================
int AlxParamRotary::getPreferredWidth() const
{
    // All rotary sizes come from layoutParts in measure mode.
    int w = 0, h = 0;
    layoutParts (w, h, true);
    return w;
}

int AlxParamRotary::getPreferredHeight() const
{
    int w = 0, h = 0;
    layoutParts (w, h, true);
    return h;
}

void AlxParamRotary::layoutParts (int& width, int& height, bool measureOnly) const
{
    const bool labelLeft = layoutStyle == 2;
    const int x0 = labelLeft ? 71 : 0;
    const bool hasPartner = currentPartner() != nullptr;
    // Worked example: with layoutStyle 2 and a partner, x0 = 71 and d = 108, giving a box at (108,
    // 7, 40, 19), width 180 and height 44. Without either, x0 = 0, d = 19 and the width is 91.
    const int d = hasPartner ? x0 + 37 : x0 + 19;
    const juce::Rectangle<int> box (d, 7, 40, 19);

    width = d + 72;
    height = box.getY() + 37;

    if (measureOnly)
        return;

    if (labelLeft)
    {
        label->setBounds (0, 7, 65, 19);
        label->setJustificationType (juce::Justification::right);
    }
    else
    {
        label->setBounds (-5, 26, 65, 19);
        label->setJustificationType (juce::Justification::centred);
    }

    wheelButton->setBounds (x0, 7, 19, 19);
    modulationButton->setBounds (x0 + 19, 7, 19, 19);
    modulationButton->setVisible (hasPartner);
    valueBox->setBounds (box);
    // The knob starts at d + 35, 5 pixels before the box's right edge, so it overlaps the box.
    knob->setBounds (d + 35, box.getY() + 2, 37, 31);
}

void AlxParamRotary::resized()
{
    int w = 0, h = 0;
    layoutParts (w, h, false);

    // A disc 46 x 44 whose top-left quarter is a square corner: the knob's backdrop.
    outline.clear();
    // Drawn in local units; paint scales it by 0.8 to about 36.8 x 35.2 and puts its corner at the
    // box's right edge minus 5 and the box's top, which is where the knob starts.
    outline.startNewSubPath (23.0f, 0.0f);
    outline.cubicTo (36.0f, 0.0f, 46.0f, 10.0f, 46.0f, 22.0f);
    outline.cubicTo (46.0f, 34.0f, 36.0f, 44.0f, 23.0f, 44.0f);
    outline.cubicTo (10.0f, 44.0f, 0.0f, 34.0f, 0.0f, 22.0f);
    outline.lineTo (0.0f, 0.0f);
    outline.closeSubPath();
}

void AlxParamRotary::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::ComboBox::backgroundColourId));
    g.fillPath (outline, juce::AffineTransform (0.8f, 0.0f, (float) valueBox->getRight() - 5.0f,
                                                0.0f, 0.8f, (float) valueBox->getY()));
}

//==============================================================================
void AlxParamRotary::rebuild (bool)
{
    if (parameter == nullptr)
        return;

    const juce::ScopedLock sl (parameter->getLock());

    // The old texts are cleared first; the value box gets its text back in the refresh that
    // follows every rebuild.
    label->setText ({}, juce::dontSendNotification);
    valueBox->setText ({}, juce::dontSendNotification);
    label->setText (parameter->getShortName().toLowerCase(), juce::dontSendNotification);

    const auto help = parameter->getHelpText();
    setTooltip (help);
    knob->setTooltip (help);
    label->setTooltip (help);
    valueBox->setTooltip (help);

    const int n = parameter->getDomain() != nullptr ? parameter->getDomain()->getNumValues() : 0;

    // A one-value list still gets a valid (if short) range.
    knob->setRange (0.0, (double) juce::jmax (1, n - 1), 1.0);
    knob->setMouseDragSensitivity (juce::jmax (n - 1, 50));
}

void AlxParamRotary::refresh()
{
    if (parameter == nullptr)
        return;

    // Copied under the lock, shown after it: the host's audio thread takes it to set the value.
    juce::String text, description;
    int index = 0;
    bool enabled = true;
    {
        const juce::ScopedLock sl (parameter->getLock());

        if (auto* value = parameter->getValue())
        {
            text = value->getText();
            description = value->getDescription();
        }

        index = parameter->getValueIndex();
        enabled = parameter->isEnabled();
    }

    valueBox->setText (text, juce::dontSendNotification);

    // The knob and the tooltips are touched only when the index has changed, and a description is
    // shown only if it is not empty.
    if (index != (int) knob->getValue())
    {
        if (! dragging)
            knob->setValue ((double) index, juce::dontSendNotification);

        if (description.isNotEmpty())
        {
            valueBox->setTooltip (description);
            knob->setTooltip (description);
        }
    }

    setEnabled (enabled);
    // Run on every refresh, including those caused by partner value messages, so the modulation
    // button and the manual widgets follow the partner.
    updateModulationState();
}

//==============================================================================
void AlxParamRotary::buttonClicked (juce::Button* button)
{
    // The wheel button has already toggled itself, so its state is the requested one.
    if (button == wheelButton.get())
        wheelButtonClicked (wheelButton->getToggleState());
    else if (button == modulationButton.get())
        showModulationMenu (*modulationButton);
}

void AlxParamRotary::sliderValueChanged (juce::Slider*)
{
    // The range step is 1, so the cast only drops a fractional part that the knob does not
    // produce.
    setValueAtIndex ((int) knob->getValue(), "AlxParamRotary");
}

void AlxParamRotary::sliderDragStarted (juce::Slider*)
{
    dragging = true;

    if (parameter != nullptr)
        parameter->setGestureActive (true);
}

void AlxParamRotary::sliderDragEnded (juce::Slider*)
{
    dragging = false;

    // The knob was left where the mouse put it: show what the parameter holds now (the host
    // may have moved it meanwhile).
    refresh();

    // The gesture ends only after refresh has shown the parameter's current value.
    if (parameter != nullptr)
        parameter->setGestureActive (false);
}

void AlxParamRotary::labelTextChanged (juce::Label* changed)
{
    if (changed != valueBox.get() || parameter == nullptr)
        return;

    {
        const AlxScopedParameterLock sl (parameter->getLock());
        const auto text = valueBox->getText();
        auto* domain = parameter->getDomain();

        // Only an entry that starts with a number is read; anything else just restores the text.
        if (domain != nullptr && startsWithNumber (text))
            if (auto* value = domain->findByNumericText (alxParseNumber (text)))
                parameter->setValue (value, AlxChangeSource::userInterface, false, true);
    }

    refresh();
}
