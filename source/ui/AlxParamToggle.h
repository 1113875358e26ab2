#pragma once

#include "ui/AlxParamControl.h"

/*  One text button for the on/off domain: on is value 1, off value 0. Message thread only. */
class AlxParamToggle : public AlxParamControl, private juce::Button::Listener
{
public:
    static constexpr int defaultButtonWidth = 65;

    /** A width of 0 takes the default. */
    AlxParamToggle (AlxEditor* editor, int buttonWidth = 0);
    ~AlxParamToggle() override;

    int getPreferredWidth() const override;
    int getPreferredHeight() const override;

    void rebuild (bool keepSelection) override;
    void refresh() override;

    /** The button at (0, 0, buttonWidth, 19); the width is 0 while there is no button. */
    virtual void layoutButton (int& width, int& height, bool measureOnly) const;

    void paint (juce::Graphics&) override {}
    void resized() override;

    AlxTextButton* getButton() const { return button; }

    /** Message thread: the button's click (public for tests). */
    void buttonClicked (juce::Button* clicked) override;

private:
    AlxTextButton* button = nullptr; // owned as a child of the panel
    int buttonWidth = defaultButtonWidth;
};
