#pragma once

#include "ui/AlxParamControl.h"

/*  A combo box control for list domains: label, wheel button, modulation button (only while the
    parameter has a partner), combo box, then decrease and increase buttons, each 19 high and
    overlapping its left neighbour by a pixel. The domain's commands ("Configure...") follow the
    values after a separator. Message thread only.
*/
class AlxParamCombo : public AlxParamControl,
                      private juce::ComboBox::Listener,
                      private juce::Button::Listener
{
public:
    static constexpr int defaultLabelWidth = 65;
    static constexpr int defaultComboWidth = 115;

    /** Widths of 0 take the defaults. */
    AlxParamCombo (AlxEditor* editor, int labelWidth = 0, int comboWidth = 0);
    ~AlxParamCombo() override;

    //==============================================================================
    /** L + W + 61 without a partner, L + W + 60 with one (the combo box makes room for the
        modulation button).
    */
    int getPreferredWidth() const override;
    int getPreferredHeight() const override;
    int getSpacing() const override;

    void rebuild (bool keepSelection) override;
    void refresh() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    //==============================================================================
    // The widgets (tests)
    AlxLabel& getLabel() const { return *label; }
    AlxComboBox& getComboBox() const { return *combo; }
    AlxDrawableButton& getWheelButton() const { return *wheelButton; }
    AlxDrawableButton& getModulationButton() const { return *modulationButton; }
    AlxDrawableButton& getDecreaseButton() const { return *decreaseButton; }
    AlxDrawableButton& getIncreaseButton() const { return *increaseButton; }

    /** Message thread: the combo box's choice (public for tests). */
    void comboBoxChanged (juce::ComboBox* box) override;

    /** Message thread: a button's click (public for tests). */
    void buttonClicked (juce::Button* button) override;

private:
    /** The domain's commands that are listed (those with text), in order. */
    std::vector<AlxDomainCommand*> listedCommands() const;

    void step (bool forward);

    std::unique_ptr<AlxLabel> label;
    std::unique_ptr<AlxDrawableButton> wheelButton, modulationButton, increaseButton, decreaseButton;
    std::unique_ptr<AlxComboBox> combo;
    int labelWidth = defaultLabelWidth;
    int comboWidth = defaultComboWidth;
};
