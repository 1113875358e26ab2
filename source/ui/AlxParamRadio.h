#pragma once

#include "ui/AlxParamControl.h"

#include <vector>

/*  A row of image buttons, one per domain value ("radio1.svg" to "radio5.svg"), in one radio
    group, with the parameter's name under them (not lower-cased). Message thread only.
*/
class AlxParamRadio : public AlxParamControl, private juce::Button::Listener
{
public:
    static constexpr int numIcons = 5;

    explicit AlxParamRadio (AlxEditor* editor);
    ~AlxParamRadio() override;

    int getPreferredWidth() const override;
    int getPreferredHeight() const override;

    void rebuild (bool keepSelection) override;
    void refresh() override;

    /** Button k at (19 k, 0, 19, 19) and the label under them; the vertical arrangement (buttons
        22 apart, no room for the label) when vertical is set.
    */
    virtual void layoutButtons (int& width, int& height, bool measureOnly) const;

    void setVertical (bool shouldBeVertical) { vertical = shouldBeVertical; }

    void paint (juce::Graphics&) override {}
    void resized() override;

    //==============================================================================
    const std::vector<AlxDrawableButton*>& getButtons() const { return buttons; }
    AlxLabel* getLabel() const { return label; }

    /** Message thread: a button's click (public for tests). */
    void buttonClicked (juce::Button* button) override;

private:
    void removeButtons();

    std::vector<AlxDrawableButton*> buttons;        // owned as children of the panel
    std::vector<std::shared_ptr<juce::Drawable>> icons;
    bool vertical = false;
    AlxLabel* label = nullptr;                      // owned as a child of the panel
};
